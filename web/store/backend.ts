// The local backend: the in-memory object through which the interface reads
// the open vault, submits operations, saves preferences and waits for writes.
// The core holds the document and state; every change is prepared there,
// sealed and stored by `saveVault`, and only then adopted, so the in-memory
// state never runs ahead of what is stored.
import { readable, type Readable } from 'svelte/store';
import { OpError, isOpError } from '../engine/core';
import { textOf, type DocumentBytes, type VaultEngine } from '../engine/engine';
import type {
  ActivityEntry,
  CommitBatch,
  OpRequest,
  OpResult,
  VaultDocument,
  VaultStateView,
} from '../engine/types';
import {
  registerStorageProvider,
  unregisterStorageProvider,
  type StorageFacade,
  type StorageProvider,
} from './provider';
import type { StoreHook } from '../sync/store-hook';

export const backendMessages = {
  locked: 'Vault is locked',
  crossDevice: 'Cross-device operations are unavailable',
  unavailable: 'This action is unavailable in this local app',
  unsupportedValue: 'Unsupported local value',
  fixed: 'Encrypted storage is fixed',
  couldNotSave: 'Could not save',
} as const;

export const STORAGE_NAME = 'velto-encrypted';

/** Seals and stores a validated document; rejects when nothing was stored. */
export type SaveVault = (document: DocumentBytes) => Promise<void>;

export interface BackendStatus {
  online: boolean;
  pending: number;
  locked: boolean;
  channel: string;
}

export type SubmitOutcome =
  | { status: 'applied'; state: VaultStateView; result: OpResult }
  | { status: 'queued'; state: VaultStateView }
  | { status: 'reconciled'; receipt: unknown }
  | { status: 'rejected'; error: OpError };

/** The part of a backend the submission pipeline uses. */
export interface Backend {
  readonly kind: string;
  readonly status: Readable<BackendStatus>;
  init(): Promise<{ state: VaultStateView; activity: { count: number } }>;
  submit(request: OpRequest, context?: unknown): Promise<SubmitOutcome>;
  journal(txId: string): OpResult | undefined;
  loadBody(id: string): Promise<string>;
  activity(subject: string): Promise<ActivityEntry[]>;
  stepUp(reason: string): Promise<string>;
  onRemote(listener: (event: unknown) => void): () => void;
  exportAll(): Promise<never>;
}

export interface LocalBackend {
  backend: Backend;
  snapshot(): VaultDocument;
  savePrefs(prefs: Record<string, unknown>): Promise<void>;
  idle(): Promise<void>;
  close(): void;
  /** The state the backend holds now. */
  readonly state: VaultStateView;
}

export interface LocalBackendOptions {
  engine: VaultEngine;
  kind?: string;
  /** Hears every stored op (syncing keeps its changes). */
  hook?: StoreHook;
}

const EMPTY_STATE: VaultStateView = Object.freeze({ rev: 0, empty: true });

const unavailable = () => Promise.reject(new Error(backendMessages.unavailable));

/**
 * Freezes `value` and everything it holds, so that no reader can change the
 * document the core holds behind its back. A part already frozen was frozen
 * here, whole: the document changes copy-on-write, so after a change only
 * the new parts are walked.
 */
export function frozen<T>(value: T): T {
  if (value === null || typeof value !== 'object' || Object.isFrozen(value) || ArrayBuffer.isView(value)) return value;
  Object.freeze(value);
  for (const part of Object.values(value)) frozen(part);
  return value;
}

function asOpError(error: unknown): OpError {
  if (isOpError(error)) return error;
  const message = error instanceof Error && error.message ? error.message : backendMessages.couldNotSave;
  return new OpError({ code: 'invalid', message });
}

export function createLocalBackend(
  document: VaultDocument,
  saveVault: SaveVault,
  options: LocalBackendOptions,
): LocalBackend {
  const { engine } = options;
  const session = engine.session;
  // The session keeps its own copy (the core's), never this object.
  let state = session.open(document, options.kind ?? 'time');
  let closed = false;
  let queue: Promise<unknown> = Promise.resolve();

  /** Runs `task` after every earlier task has settled, whatever its outcome. */
  const enqueue = <T>(task: () => Promise<T>): Promise<T> => {
    const run = queue.then(task, task);
    queue = run.catch(() => undefined);
    return run;
  };

  // The core holds one prepared change at a time: every prepare-to-adopt run
  // (queued submissions and the facade's unqueued commits alike) is exclusive.
  let writing: Promise<unknown> = Promise.resolve();
  const exclusive = <T>(task: () => Promise<T>): Promise<T> => {
    const run = writing.then(task, task);
    writing = run.catch(() => undefined);
    return run;
  };

  /**
   * Stores a prepared document and adopts it. A failed write discards the
   * prepared change, so state and document stay as they were.
   */
  const store = async (document: DocumentBytes): Promise<void> => {
    try {
      if (closed) throw new OpError({ code: 'locked', message: backendMessages.locked });
      await saveVault(document);
    } catch (error) {
      if (!closed) session.discard();
      throw error;
    }
    if (closed) return;
    try {
      state = session.adopt();
    } catch {
      // Stored, but the core could not take the change as prepared. Working
      // on from its old document would store that older document over this
      // one with the next save, so the core reopens what was stored.
      state = session.open(JSON.parse(textOf(document)) as VaultDocument, options.kind ?? 'time');
    }
  };

  const commit = async (batch: CommitBatch, check?: () => void | Promise<void>): Promise<void> => {
    if (batch.values && batch.values.length > 0) throw new Error(backendMessages.unsupportedValue);
    if (check) await check();
    await exclusive(async () => {
      if (closed) throw new OpError({ code: 'locked', message: backendMessages.locked });
      await store(session.prepareCommit(batch));
    });
  };

  const facade: StorageFacade = {
    name: STORAGE_NAME,
    kind: 'memory',
    sealed: true,
    // Readers share the core's document, frozen; none gets a copy to change.
    load: async () => {
      const { recs = [], bodies = [], meta = {} } = frozen(session.document());
      return frozen({ recs, bodies, meta });
    },
    commit,
    setMeta: (patch, check) => commit({ meta: structuredClone(patch) }, check),
    getMeta: async () => frozen(session.document().meta ?? {}),
    activityFor: async (subject, n) => frozen(session.activity(subject, n)),
    allActivity: async () => frozen(session.document().activity ?? []),
    getValue: async () => undefined,
    putValue: unavailable,
    clear: unavailable,
    media: {
      list: async () => [],
      get: async () => undefined,
      put: unavailable,
      drop: unavailable,
    },
  };

  const provider: StorageProvider = {
    kind: 'local',
    name: STORAGE_NAME,
    storage: () => facade,
    use: () => {
      throw new Error(backendMessages.fixed);
    },
    idle: () => idle(),
  };

  const idle = async (): Promise<void> => {
    let seen: Promise<unknown>;
    do {
      seen = queue;
      await seen;
    } while (seen !== queue);
  };

  const status = readable<BackendStatus>({ online: true, pending: 0, locked: false, channel: STORAGE_NAME });

  const backend: Backend = {
    kind: 'local',
    status,
    init: async () => {
      registerStorageProvider(provider);
      await options.hook?.start();
      return { state, activity: { count: closed ? 0 : session.activityCount() } };
    },
    submit: (request, context) =>
      enqueue(async (): Promise<SubmitOutcome> => {
        if (closed) {
          return { status: 'rejected', error: new OpError({ code: 'locked', message: backendMessages.locked }) };
        }
        if (context !== undefined) {
          return {
            status: 'rejected',
            error: new OpError({ code: 'forbidden', message: backendMessages.crossDevice }),
          };
        }
        try {
          const result = await exclusive(async () => {
            const prepared = session.prepare(request);
            if (prepared.result.changes.length > 0) {
              // A result with changes always comes with the document to store;
              // without one there is nothing safe to adopt.
              if (prepared.document === null) {
                session.discard();
                throw new Error(backendMessages.couldNotSave);
              }
              try {
                await options.hook?.before(request, prepared.result, state.rev);
              } catch (error) {
                session.discard();
                throw error;
              }
              try {
                await store(prepared.document);
              } catch (error) {
                options.hook?.after(false);
                throw error;
              }
              options.hook?.after(true);
            } else {
              // Nothing changed: nothing is written, but the result is journaled.
              state = session.adopt();
            }
            return prepared.result;
          });
          return { status: 'applied', state, result };
        } catch (error) {
          return { status: 'rejected', error: asOpError(error) };
        }
      }),
    journal: (txId) => (closed ? undefined : session.journal(txId)),
    loadBody: async (id) => (closed ? '' : (session.body(id) ?? '')),
    activity: async (subject) => (closed ? [] : frozen(session.activity(subject, 10))),
    stepUp: async () => 'local',
    onRemote: (listener) => options.hook?.onRemote(listener) ?? (() => {}),
    exportAll: unavailable,
  };

  return {
    backend,
    get state() {
      return state;
    },
    snapshot: () => {
      if (closed) throw new OpError({ code: 'locked', message: backendMessages.locked });
      return frozen(session.document());
    },
    savePrefs: (prefs) =>
      enqueue(async () => {
        await exclusive(async () => {
          if (closed) throw new OpError({ code: 'locked', message: backendMessages.locked });
          await store(session.preparePrefs(structuredClone(prefs)));
        });
      }),
    idle,
    close: () => {
      if (closed) return;
      closed = true;
      state = EMPTY_STATE;
      session.close();
      unregisterStorageProvider(provider);
    },
  };
}
