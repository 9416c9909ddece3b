// Where the workspace gets its vault engine: the core's own session when the
// loaded core offers it. A core without the session functions gets an
// interim engine that keeps the open document on this side and asks the core
// for every rule (seeding, opening and validating documents); it runs no
// operations, and submitting one is refused with a plain message.
import { OpError, callCore, loadCore } from '../engine/core';
import { CORE_FUNCTIONS, createCoreEngine } from '../engine/core-engine';
import type { DocumentRules, Prepared, VaultEngine, VaultSession } from '../engine/engine';
import type { OpDefinition, VaultDocument, VaultStateView } from '../engine/types';

export const interimMessages = {
  noOps: 'Changes to time entries are not available in this build yet.',
  nothingPrepared: 'Nothing is waiting to be saved.',
} as const;

export const coreRules: DocumentRules = {
  checkDocument(document, kind) {
    callCore('checkDocument', document, kind);
  },
  openVault(document, kind) {
    return callCore<VaultDocument>('openVault', document, kind);
  },
  seedVault() {
    return callCore<VaultDocument>('seedVault');
  },
};

function interimSession(kind: string): VaultSession {
  let held: VaultDocument | null = null;
  let pending: VaultDocument | null = null;
  let view: VaultStateView = { rev: 0 };
  const document = (): VaultDocument => {
    if (!held) throw new OpError({ code: 'locked', message: 'Vault is locked' });
    return held;
  };
  const stage = (next: VaultDocument): string => {
    coreRules.checkDocument(next, kind);
    pending = next;
    return JSON.stringify(next);
  };
  return {
    open(doc) {
      held = structuredClone(doc);
      view = { rev: held.meta?.rev ?? 0 };
      return view;
    },
    prepare(): Prepared {
      throw new OpError({ code: 'invalid', message: interimMessages.noOps });
    },
    prepareCommit() {
      throw new OpError({ code: 'invalid', message: interimMessages.noOps });
    },
    preparePrefs(prefs) {
      return stage({ ...document(), prefs: structuredClone(prefs) });
    },
    adopt() {
      if (pending) {
        held = pending;
        pending = null;
        view = { rev: view.rev };
      }
      return view;
    },
    discard() {
      pending = null;
    },
    journal: () => undefined,
    document: () => structuredClone(document()),
    body: (id) => document().bodies?.find(([key]) => key === id)?.[1],
    activity: (subject, n) =>
      (document().activity ?? [])
        .filter((entry) => entry.subject === subject)
        .slice(-n)
        .reverse(),
    activityCount: () => document().activity?.length ?? 0,
    close() {
      held = null;
      pending = null;
    },
  };
}

function interimEngine(kind: string): VaultEngine {
  return {
    ...coreRules,
    session: interimSession(kind),
    opDef: (): OpDefinition | undefined => undefined,
    newKey: () => callCore<string>('newKey'),
  };
}

/** Loads the core and answers the engine for one open vault. */
export async function loadEngine(kind = 'time'): Promise<VaultEngine> {
  await loadCore();
  const offered = new Set(callCore<string[]>('functions'));
  const complete = Object.values(CORE_FUNCTIONS).every((name) => offered.has(name));
  return complete ? createCoreEngine() : interimEngine(kind);
}
