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
    prompt: async () => null,
    reload: () => {},
    hidden: () => false,
    notice: () => {},
    download: () => {},
  });
  await keeper.probe();
  const document = await keeper.open(request);
  if (!document) throw new Error('not opened');
  local = createLocalBackend(document, keeper.saveVault, { engine });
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

const sarnCore = { functions, openWorkspace, current, storedDocument, currentStorageProvider, db, envelope };

declare global {
  interface Window {
    sarnCore: typeof sarnCore;
  }
}
window.sarnCore = sarnCore;
document.body.dataset.ready = 'true';
