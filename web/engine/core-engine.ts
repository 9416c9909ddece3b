// The product's engine: the core's function table, compiled to WebAssembly.
// The core holds the open vault (document, state, journal); this file only
// names the calls and shapes their answers.
import { callCore } from './core';
import type { DocumentRules, Prepared, VaultEngine, VaultSession } from './engine';
import type {
  ActivityEntry,
  CommitBatch,
  OpDefinition,
  OpRequest,
  OpResult,
  VaultDocument,
  VaultStateView,
} from './types';

/** The core functions this engine calls, by purpose. */
export const CORE_FUNCTIONS = {
  checkDocument: 'checkDocument',
  openVault: 'openVault',
  seedVault: 'seedVault',
  opDef: 'opDef',
  newKey: 'newKey',
  open: 'sessionOpen',
  prepare: 'sessionPrepare',
  prepareCommit: 'sessionPrepareCommit',
  preparePrefs: 'sessionPreparePrefs',
  adopt: 'sessionAdopt',
  discard: 'sessionDiscard',
  journal: 'sessionJournal',
  document: 'sessionDocument',
  body: 'sessionBody',
  activity: 'sessionActivity',
  activityCount: 'sessionActivityCount',
  close: 'sessionClose',
} as const;

type Call = <T>(name: string, ...args: unknown[]) => T;

/** What the core reports about its held state; at least the revision. */
type StateInfo = { rev: number } & Record<string, unknown>;

export const coreRules = (call: Call = callCore): DocumentRules => ({
  checkDocument(document, kind) {
    call(CORE_FUNCTIONS.checkDocument, document, kind);
  },
  openVault: (document, kind) => call<VaultDocument>(CORE_FUNCTIONS.openVault, document, kind),
  seedVault: () => call<VaultDocument>(CORE_FUNCTIONS.seedVault),
});

/**
 * The engine over the loaded core (`loadCore` must have finished). `call`
 * is replaceable for tests that run the Node build of the same module.
 */
export function createCoreEngine(call: Call = callCore): VaultEngine {
  // One view object per distinct state, so that publishing an unchanged
  // state does not count as a change.
  let view: VaultStateView | null = null;
  let viewKey = '';
  const viewOf = (info: StateInfo): VaultStateView => {
    const key = JSON.stringify(info);
    if (!view || key !== viewKey) {
      view = Object.freeze({ ...info });
      viewKey = key;
    }
    return view;
  };

  const session: VaultSession = {
    open: (document, kind) => {
      view = null;
      return viewOf(call<StateInfo>(CORE_FUNCTIONS.open, document, kind));
    },
    prepare: (request: OpRequest) => call<Prepared>(CORE_FUNCTIONS.prepare, request),
    prepareCommit: (batch: CommitBatch) => call<string>(CORE_FUNCTIONS.prepareCommit, batch),
    preparePrefs: (prefs) => call<string>(CORE_FUNCTIONS.preparePrefs, prefs),
    adopt: () => viewOf(call<StateInfo>(CORE_FUNCTIONS.adopt)),
    discard: () => {
      call(CORE_FUNCTIONS.discard);
    },
    journal: (txId) => call<OpResult | null>(CORE_FUNCTIONS.journal, txId) ?? undefined,
    document: () => call<VaultDocument>(CORE_FUNCTIONS.document),
    body: (id) => call<string | null>(CORE_FUNCTIONS.body, id) ?? undefined,
    activity: (subject, n) => call<ActivityEntry[]>(CORE_FUNCTIONS.activity, subject, n),
    activityCount: () => call<number>(CORE_FUNCTIONS.activityCount),
    close: () => {
      view = null;
      call(CORE_FUNCTIONS.close);
    },
  };

  return {
    ...coreRules(call),
    session,
    opDef: (name) => call<OpDefinition | null>(CORE_FUNCTIONS.opDef, name) ?? undefined,
    newKey: () => call<string>(CORE_FUNCTIONS.newKey),
  };
}
