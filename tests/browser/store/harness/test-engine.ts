// A stand-in for the core's open-vault session, for the storage tests: the
// same two-phase shape (prepare, then adopt or discard) over a tiny op set,
// so the store can be tested on its own. The rules it applies are minimal on
// purpose; the core's own tests cover the real ones.
import { OpError } from '../../../../web/engine/core';
import { documentBytesOf, type DocumentRules, type Prepared, type VaultEngine, type VaultSession } from '../../../../web/engine/engine';
import type { CommitBatch, OpRequest, OpResult, VaultDocument, VaultStateView } from '../../../../web/engine/types';

type Rec = Record<string, unknown> & { id: string };

export const rules: DocumentRules = {
  checkDocument(document, kind) {
    const doc = document as VaultDocument;
    if (doc?.version === 1) {
      if (!Array.isArray(doc.items)) throw new Error('Invalid vault');
      return;
    }
    if (
      doc?.version !== 2 ||
      !Array.isArray(doc.recs) ||
      !Array.isArray(doc.bodies) ||
      !Array.isArray(doc.activity) ||
      doc.meta?.schemaVersion !== 4 ||
      typeof doc.prefs !== 'object' ||
      doc.prefs === null
    ) {
      throw new Error('Invalid Orra vault');
    }
    for (const rec of doc.recs) {
      if (typeof rec.id !== 'string' || typeof rec.title !== 'string') throw new Error('Invalid record');
    }
    void kind;
  },
  openVault(document, kind) {
    this.checkDocument(document, kind);
    const doc = structuredClone(document) as VaultDocument;
    if (doc.version === 2) return doc;
    const seed = this.seedVault();
    for (const item of doc.items as { id: string; title: string }[]) {
      seed.recs!.push({ id: `item:${item.id}`, type: 'item', slug: item.id, title: item.title });
    }
    return seed;
  },
  seedVault() {
    return {
      version: 2,
      recs: [{ id: 'settings:main', type: 'settings', slug: 'main', title: '' }],
      bodies: [],
      activity: [],
      meta: { schemaVersion: 4, seedVersion: 0, rev: 0, origin: 'baseline', writes: 0 },
      prefs: {},
    };
  },
};

function applyBatch(doc: VaultDocument, batch: CommitBatch): VaultDocument {
  const next = structuredClone(doc);
  const recs = next.recs as Rec[];
  for (const rec of batch.put ?? []) {
    const at = recs.findIndex((r) => r.id === rec.id);
    if (at >= 0) recs[at] = rec as Rec;
    else recs.push(rec as Rec);
  }
  next.recs = recs.filter((r) => !(batch.del ?? []).includes(r.id));
  next.activity = [...(next.activity ?? []), ...(batch.activity ?? [])];
  next.meta = { ...next.meta, ...batch.meta };
  return next;
}

/** Ops: `test.put` {id, title}, `test.noop`, `test.fail` {message}, `test.textless`. */
export function createTestEngine(): VaultEngine & { opened: number } {
  let doc: VaultDocument | null = null;
  let state: VaultStateView = { rev: 0 };
  let pending: { doc: VaultDocument; result?: OpResult } | null = null;
  const journal = new Map<string, OpResult>();

  const held = () => {
    if (!doc) throw new OpError({ code: 'locked', message: 'Vault is locked' });
    return doc;
  };
  const hold = (next: VaultDocument, result?: OpResult) => {
    if (pending) throw new Error('a prepared change is already pending');
    rules.checkDocument(next, 'time');
    pending = { doc: next, ...(result ? { result } : {}) };
    return documentBytesOf(JSON.stringify(next));
  };

  const session: VaultSession = {
    open(document) {
      doc = structuredClone(document);
      state = { rev: doc.meta?.rev ?? 0 };
      engine.opened += 1;
      return state;
    },
    prepare(request: OpRequest): Prepared {
      const current = held();
      const result: OpResult = {
        txId: request.opId,
        op: request.op,
        actor: request.actor,
        at: request.at,
        changes: [],
        undoable: false,
        activity: [],
      };
      if (request.op === 'test.fail') throw new OpError({ code: 'invalid', message: String(request.args.message) });
      if (request.op === 'test.noop') {
        pending = { doc: current, result };
        return { result, document: null };
      }
      if (request.op === 'test.textless') {
        // A faulty prepare: changes reported, but no document to store.
        result.changes = [{ kind: 'rec', id: 'item:ghost', before: null, after: { id: 'item:ghost' } }];
        pending = { doc: { ...current, recs: [...current.recs!, { id: 'item:ghost', title: '' }] }, result };
        return { result, document: null };
      }
      if (request.op !== 'test.put') throw new OpError({ code: 'invalid', message: `Unknown op ${request.op}` });
      const id = String(request.args.id);
      const before = (current.recs as Rec[]).find((r) => r.id === id) ?? null;
      const after = { id, type: 'item', slug: id, title: request.args.title } as Rec;
      result.changes = [{ kind: 'rec', id, before, after }];
      result.undoable = true;
      result.activity = [{ verb: 'edited', subject: id, text: 'put', tx: request.opId, at: request.at, actor: 'ollen@mac' }];
      result.toast = { text: `Saved ${String(request.args.title)}`, undo: true };
      const next = applyBatch(current, {
        put: [after],
        activity: result.activity,
        meta: { rev: state.rev + 1, writes: (current.meta?.writes ?? 0) + 1 },
      });
      return { result, document: hold(next, result) };
    },
    prepareCommit: (batch) => hold(applyBatch(held(), batch)),
    preparePrefs: (prefs) => hold({ ...held(), prefs: structuredClone(prefs) }),
    adopt() {
      if (!pending) throw new Error('nothing prepared');
      const { doc: next, result } = pending;
      pending = null;
      if (next !== doc) {
        doc = next;
        state = { rev: next.meta?.rev ?? state.rev };
      }
      if (result) journal.set(result.txId, result);
      return state;
    },
    discard() {
      pending = null;
    },
    journal: (txId) => journal.get(txId),
    document: () => structuredClone(held()),
    body: () => undefined,
    activity: (subject, n) =>
      (held().activity ?? [])
        .filter((a) => a.subject === subject)
        .slice(-n)
        .reverse(),
    activityCount: () => (held().activity ?? []).length,
    close() {
      doc = null;
      pending = null;
      journal.clear();
      state = { rev: 0 };
    },
  };

  let keys = 0;
  const engine = {
    ...rules,
    session,
    opened: 0,
    opDef: () => undefined,
    newKey: () => `k${String(++keys).padStart(25, '0')}`,
  };
  return engine;
}
