// The storage modules, exposed on the test page as `window.sarn`.
import * as db from '../../../../web/store/db';
import * as envelope from '../../../../web/store/envelope';
import * as backup from '../../../../web/store/backup';
import { createLocalBackend } from '../../../../web/store/backend';
import { currentStorageProvider } from '../../../../web/store/provider';
import { VaultKeeper, readEarly, type KeeperHooks } from '../../../../web/store/keeper.svelte';
import { createTestEngine, rules } from './test-engine';

/** Keeper hooks that record what they were asked. */
function recordingHooks(flush: () => Promise<void> = async () => {}) {
  const log = {
    prompts: [] as string[],
    answers: [] as (string | null)[],
    reloads: 0,
    notices: [] as string[],
    downloads: [] as { text: string; name: string }[],
    hidden: false,
    /** Runs while the prompt is open, before it answers. */
    onPrompt: null as null | (() => Promise<void>),
  };
  const hooks: KeeperHooks = {
    flush: () => flush(),
    prompt: async (title) => {
      log.prompts.push(title);
      await log.onPrompt?.();
      return log.answers.length > 0 ? (log.answers.shift() ?? null) : null;
    },
    reload: () => {
      log.reloads += 1;
    },
    hidden: () => log.hidden,
    notice: (text) => log.notices.push(text),
    download: (text, name) => log.downloads.push({ text, name }),
  };
  return { hooks, log };
}

interface Workspace {
  database: IDBDatabase;
  keeper: VaultKeeper;
  log: ReturnType<typeof recordingHooks>['log'];
  local: ReturnType<typeof createLocalBackend> | null;
  engine: ReturnType<typeof createTestEngine>;
}

let workspace: Workspace | null = null;

/**
 * Opens the vault as the root would (automatically, or with a passphrase)
 * and, when it opened, mounts a local backend over it. `early` hands the
 * automatic open what `readEarly` read, as start-up does; `beforeOpen` runs
 * between that read and the open.
 */
async function openWorkspace(
  request: { passphrase?: string; repeat?: string; early?: boolean; beforeOpen?: () => Promise<unknown> } = {},
) {
  const database = await db.openVaultDb('time');
  const engine = createTestEngine();
  let local: Workspace['local'] = null;
  const { hooks, log } = recordingHooks(async () => {
    await local?.idle();
  });
  const keeper = new VaultKeeper(database, rules, hooks);
  workspace = { database, keeper, log, local: null, engine };
  const early = request.early ? await readEarly(database, 'time') : null;
  await request.beforeOpen?.();
  await keeper.probe();
  const document = await keeper.open({ passphrase: request.passphrase, repeat: request.repeat, early });
  if (document) {
    local = createLocalBackend(document, keeper.saveVault, { engine });
    workspace.local = local;
    await local.backend.init();
  }
  return { opened: document !== null, protected: keeper.protected, version: document?.version ?? null };
}

function current(): Workspace {
  if (!workspace) throw new Error('no workspace open');
  return workspace;
}

/** The raw values of the store. */
async function stored() {
  const database = await db.openVaultDb('time');
  const read = (key: string) =>
    new Promise<unknown>((resolve, reject) => {
      const request = database.transaction('vault').objectStore('vault').get(key);
      request.onsuccess = () => resolve(request.result ?? null);
      request.onerror = () => reject(request.error);
    });
  const raw = (await read(db.CURRENT_KEY)) as db.SealedValue | null;
  const legacy = (await read(db.LEGACY_KEY)) as db.SealedValue | null;
  // Both stored forms are compared as the envelope's text; `form` tells which is stored.
  const asText = (value: db.SealedValue | null) =>
    value === null || typeof value === 'string' ? value : envelope.envelopeText(value);
  const result = {
    current: asText(raw),
    form: raw === null ? null : typeof raw === 'string' ? 'text' : 'bytes',
    raw,
    access: (await read(db.DEVICE_ACCESS_KEY)) as db.DeviceAccess | null,
    legacy: asText(legacy),
  };
  database.close();
  return result;
}

/** Opens a sealed text with a passphrase or, by default, with the stored device access. */
async function unsealStored(text: string, passphrase?: string) {
  const parsed = envelope.parseEnvelope(text, 'time');
  const key =
    passphrase === undefined
      ? (await stored()).access!.key
      : await envelope.deriveVaultKey(passphrase, parsed.salt);
  return envelope.unsealVault(parsed, key, rules);
}

let keys = 0;
/** Submits `test.put` through the open backend. */
async function put(id: string, title: string) {
  const outcome = await current().local!.backend.submit({
    opId: `op${String(++keys).padStart(8, '0')}`,
    op: 'test.put',
    args: { id, title },
    at: '2026-10-19T09:00:00',
    actor: { who: 'ollen' },
  });
  return outcome.status === 'rejected'
    ? { status: outcome.status, code: outcome.error.code, message: outcome.error.message }
    : { status: outcome.status };
}

/** The message of a rejection, or "resolved". */
async function failure(work: Promise<unknown>): Promise<string> {
  try {
    await work;
    return 'resolved';
  } catch (error) {
    return error instanceof Error ? `${error.name === 'SyntaxError' ? 'SyntaxError: ' : ''}${error.message}` : String(error);
  }
}

const sarn = {
  openWorkspace,
  current,
  stored,
  unsealStored,
  put,
  failure,
  db,
  envelope,
  backup,
  createLocalBackend,
  currentStorageProvider,
  VaultKeeper,
  createTestEngine,
  rules,
  recordingHooks,
  /** Scratch space for objects that live across evaluations. */
  scratch: {} as Record<string, unknown>,
};

declare global {
  interface Window {
    sarn: typeof sarn;
  }
}

window.sarn = sarn;
document.body.dataset.ready = 'true';
