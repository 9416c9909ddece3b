import { existsSync } from 'node:fs';
import { createRequire } from 'node:module';
import { resolve } from 'node:path';
import { beforeAll, describe, expect, it } from 'vitest';
import { callCore, loadCore, type CoreModule } from './core';
import { applyBatch, createCoreEngine } from './core-engine';
import type { VaultDocument } from './types';

describe('applyBatch', () => {
  const doc: VaultDocument = {
    version: 2,
    recs: [{ id: 'a', n: 1 }, { id: 'b', n: 1 }, { id: 'c', n: 1 }],
    bodies: [['a', 'x'], ['b', 'y']],
    activity: [{ verb: 'created', subject: 'a', text: '', tx: 't0', at: '', actor: '' }],
    meta: { rev: 1, writes: 1, schemaVersion: 4 },
    prefs: { theme: 'dark' },
  };

  it('replaces in place, appends new, removes deleted, merges meta and appends activity', () => {
    const next = applyBatch(doc, {
      put: [{ id: 'b', n: 2 }, { id: 'd', n: 1 }],
      del: ['a'],
      bodies: [['b', 'z'], ['c', 'w']],
      delBodies: ['a'],
      activity: [{ verb: 'edited', subject: 'b', text: '', tx: 't1', at: '', actor: '' }],
      meta: { rev: 2, writes: 2 },
    });
    expect(next.recs).toEqual([{ id: 'b', n: 2 }, { id: 'c', n: 1 }, { id: 'd', n: 1 }]);
    expect(next.bodies).toEqual([['b', 'z'], ['c', 'w']]);
    expect(next.activity!.map((a) => a.tx)).toEqual(['t0', 't1']);
    expect(next.meta).toEqual({ rev: 2, writes: 2, schemaVersion: 4 });
    expect(next.prefs).toEqual({ theme: 'dark' });
    // The given document is untouched.
    expect(doc.recs).toHaveLength(3);
  });
});

// The Node build of the WebAssembly core, when one with the session is built.
const candidates = [process.env.SARN_CORE_NODE, 'build-store-wasm/out/sarn-core-node.cjs', 'build/wasm/out/sarn-core-node.cjs']
  .filter((path): path is string => Boolean(path))
  .map((path) => resolve(__dirname, '../..', path));
const require = createRequire(import.meta.url);
const nodeModule = candidates.find((path) => existsSync(path));

describe.skipIf(!nodeModule)('core engine over the WebAssembly core', () => {
  let ready = false;
  beforeAll(async () => {
    const createSarnCore = require(nodeModule!) as () => Promise<CoreModule>;
    await loadCore(() => createSarnCore());
    ready = callCore<string[]>('functions').includes('sessionPrepare');
  });

  it('prepares, adopts and discards; preference saves keep the records', (t) => {
    if (!ready) return t.skip();
    const engine = createCoreEngine();
    const seed = engine.seedVault();
    const first = engine.session.open(seed, 'time');
    expect(first.rev).toBe(0);
    const request = (minutes: number) => ({
      opId: engine.newKey(),
      op: 'time.add',
      args: { id: `timeentry:${engine.newKey()}`, fields: { date: '2026-10-19', minutes, desc: 'Work', tags: [], billable: false } },
      at: '2026-10-19T09:00:00',
      actor: { who: 'ollen', device: 'test' },
    });

    const discarded = engine.session.prepare(request(30));
    expect(discarded.documentText).not.toBeNull();
    engine.session.discard();
    expect(engine.session.document().recs).toHaveLength(seed.recs!.length);

    const prepared = engine.session.prepare(request(45));
    const stored = JSON.parse(prepared.documentText!) as VaultDocument;
    expect(stored.meta!.writes).toBe(1);
    const adopted = engine.session.adopt();
    expect(adopted.rev).toBe(1);
    expect(engine.session.journal(prepared.result.txId)?.txId).toBe(prepared.result.txId);
    expect(engine.session.document()).toEqual(stored);

    const text = engine.session.preparePrefs({ theme: 'dark', 'velto.timeDraft': { desc: 'a "quoted" draft' } });
    expect(JSON.parse(text).prefs).toEqual({ theme: 'dark', 'velto.timeDraft': { desc: 'a "quoted" draft' } });
    expect(engine.session.adopt()).toBe(adopted);
    expect(engine.session.document().recs).toEqual(stored.recs);

    // Saved preferences stay in every later document, and the journal survives them.
    const undo = engine.session.prepare({ ...request(1), op: 'undo', args: { txId: prepared.result.txId } });
    expect(undo.result.changes).toHaveLength(1);
    const undone = JSON.parse(undo.documentText!) as VaultDocument;
    expect(undone.prefs).toEqual(JSON.parse(text).prefs);
    expect(undone.recs).toHaveLength(seed.recs!.length);
    engine.session.adopt();
    expect(engine.session.document()).toEqual(undone);
    engine.session.close();
  });
});
