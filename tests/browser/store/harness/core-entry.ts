// The store over the real WebAssembly core: the root's open, the local
// backend and the submission pipeline, exposed on the test page as
// `window.sarnCore`.
import { callCore, loadCore } from '../../../../web/engine/core';
import { createCoreEngine } from '../../../../web/engine/core-engine';
import type { VaultEngine } from '../../../../web/engine/engine';
import { AppState } from '../../../../web/app/app-state.svelte';
import { createAppClock } from '../../../../web/app/clock';
import { createPipeline, type Pipeline } from '../../../../web/app/pipeline';
import { ToastQueue } from '../../../../web/app/toasts.svelte';
import { UndoStack } from '../../../../web/app/undo-stack';
import { createLocalBackend, type LocalBackend } from '../../../../web/store/backend';
import * as db from '../../../../web/store/db';
import * as envelope from '../../../../web/store/envelope';
import { VaultKeeper } from '../../../../web/store/keeper.svelte';
import { currentStorageProvider } from '../../../../web/store/provider';
import { VolumeReader } from '../../../../web/store/volume-reader.svelte';

interface Open {
  engine: VaultEngine;
  keeper: VaultKeeper;
  local: LocalBackend;
  pipeline: Pipeline;
  app: AppState;
  toasts: ToastQueue;
  stack: UndoStack;
}

let open: Open | null = null;
/** What the password prompt answers next, and the files offered for download. */
const answers: string[] = [];
const downloads: { text: string; name: string }[] = [];

async function functions(): Promise<string[]> {
  await loadCore();
  return callCore<string[]>('functions');
}

async function openWorkspace(request: { passphrase?: string; repeat?: string } = {}) {
  await loadCore();
  const engine = createCoreEngine();
  let local: LocalBackend | null = null;
  const keeper = new VaultKeeper(await db.openVaultDb('time'), engine, {
    flush: async () => {
      await local?.idle();
    },
    prompt: async () => answers.shift() ?? null,
    reload: () => {},
    hidden: () => false,
    notice: () => {},
    download: (text, name) => {
      downloads.push({ text, name });
    },
  });
  await keeper.probe();
  const document = await keeper.open(request);
  if (!document) throw new Error('not opened');
  local = createLocalBackend(document, keeper.saveVault, { engine, currentYear: () => 2026 });
  const app = new AppState();
  const toasts = new ToastQueue();
  const stack = new UndoStack();
  const clock = createAppClock('test', { now: '2026-10-19T09:00', freeze: true });
  const pipeline = createPipeline({
    engine,
    clock,
    app,
    toasts,
    undoStack: stack,
    routes: { recordRoute: () => undefined, parentLocation: () => '#/time', current: () => '#/time', navigate: () => {} },
    record: () => undefined,
  });
  const { state } = await local.backend.init();
  app.publish(state);
  pipeline.setBackend(local.backend);
  open = { engine, keeper, local, pipeline, app, toasts, stack };
  return { version: document.version, recs: document.recs?.length ?? 0 };
}

function current(): Open {
  if (!open) throw new Error('no workspace open');
  return open;
}

/** The stored vault, opened with the stored device access. */
async function storedDocument() {
  const database = await db.openVaultDb('time');
  const sealed = await db.readCurrent(database);
  const access = await db.readDeviceAccess(database);
  database.close();
  if (!sealed || !access) return null;
  return envelope.unsealVault(envelope.readStoredEnvelope(sealed, 'time'), access.key, current().engine);
}

/**
 * Stores `document` as the sealed vault with the device access, as if an
 * earlier session had written it (no op could make a vault this large in a
 * test's time).
 */
async function seedStored(document: Record<string, unknown>) {
  await loadCore();
  const engine = createCoreEngine();
  const database = await db.openVaultDb('time');
  const { key, salt } = await envelope.newPassphraseKey('a passphrase for the seeded vault');
  const sealed = await envelope.sealVault(document as never, key, salt, 'time', engine);
  await db.writeCurrent(database, null, sealed, null, { key, salt });
  database.close();
}

/** The seed document with `entries` time entries spread over `years`, each with a project. */
async function vaultWith(years: number[], perYear: number, descLength = 40) {
  await loadCore();
  const live = callCore<{ recs: Record<string, unknown>[] }>('seedVault');
  const stamp = { aliases: [], archived: null, created: '2015-01-01T00:00:00', createdBy: 'import', updated: '2015-01-01T00:00:00', updatedBy: 'import' };
  live.recs.push({ id: 'project:acme', type: 'project', slug: 'acme', title: 'Acme', folder: 'folder:wiki-projects', tag: 'acme', status: 'Active', color: 'blue', rate: 5000, ...stamp });
  const pad = (n: number) => String(n).padStart(2, '0');
  let n = 0;
  for (const year of years) {
    for (let i = 0; i < perYear; i++) {
      const month = 1 + (i % 12);
      const day = 1 + (Math.floor(i / 12) % 28);
      const date = `${year}-${pad(month)}-${pad(day)}`;
      const hour = 8 + (Math.floor(i / 336) % 10);
      const minute = (Math.floor(i / 3360) * 5) % 55;
      const offset = month >= 4 && month <= 10 ? '+02:00' : '+01:00';
      const key = `g${n++}`;
      live.recs.push({
        id: `timeentry:${key}`, type: 'timeentry', slug: key, title: null, desc: `entry ${key} `.padEnd(descLength, 'x'), date,
        start: `${date}T${pad(hour)}:${pad(minute)}:00${offset}`, end: `${date}T${pad(hour)}:${pad(minute + 4)}:00${offset}`,
        tags: [], billable: true, project: 'project:acme', ...stamp,
      });
    }
  }
  return live;
}

/** The stored keys of volumes and every stored volume opened with the device access. */
async function storedVolumes(key?: CryptoKey) {
  const database = await db.openVaultDb('time');
  const keys = await db.readVolumeKeys(database);
  const access = key ? { key } : await db.readDeviceAccess(database);
  const out: Record<string, { count: number; years: string[] }> = {};
  for (const key of keys) {
    const stored = await db.readVolume(database, key);
    const { document } = await envelope.decryptVault(envelope.readStoredEnvelope(stored!.sealed, 'time'), access!.key);
    const recs = (document.recs ?? []) as { date: string }[];
    out[key] = { count: recs.length, years: [...new Set(recs.map((r) => r.date.slice(0, 4)))] };
  }
  database.close();
  return out;
}

const sarnCore = {
  callCore,
  VolumeReader,
  functions,
  openWorkspace,
  current,
  storedDocument,
  storedVolumes,
  seedStored,
  answers,
  downloads,
  vaultWith,
  currentStorageProvider,
  db,
  envelope,
};

declare global {
  interface Window {
    sarnCore: typeof sarnCore;
  }
}
window.sarnCore = sarnCore;
document.body.dataset.ready = 'true';
