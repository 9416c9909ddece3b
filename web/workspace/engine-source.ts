// Where the workspace gets its vault engine. The core-backed engine module
// (web/engine/core-engine.ts) is picked up when it exists; until then an
// interim engine keeps the open document on this side and asks the core for
// every rule (seeding, opening and validating documents). It runs no
// operations: submitting one is refused with a plain message.
import { OpError, callCore, loadCore } from '../engine/core';
import type { DocumentRules, Prepared, VaultEngine, VaultSession } from '../engine/engine';
import type { OpDefinition, VaultDocument, VaultStateView } from '../engine/types';

type EngineModule = { createCoreEngine?: () => VaultEngine | Promise<VaultEngine>; default?: unknown };

const found = import.meta.glob<EngineModule>('../engine/core-engine.ts');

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
  const load = Object.values(found)[0];
  if (load) {
    const module = await load();
    const make = module.createCoreEngine ?? (typeof module.default === 'function' ? module.default : null);
    if (make) return await (make as () => VaultEngine | Promise<VaultEngine>)();
  }
  return interimEngine(kind);
}

/** The document rules alone (for the vault keeper, which runs before any session). */
export async function loadRules(): Promise<DocumentRules> {
  await loadCore();
  return coreRules;
}
