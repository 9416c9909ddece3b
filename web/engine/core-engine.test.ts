import { existsSync } from 'node:fs';
import { createRequire } from 'node:module';
import { resolve } from 'node:path';
import { beforeAll, describe, expect, it } from 'vitest';
import { callCore, loadCore, type CoreModule } from './core';
import { OPTIONAL_CORE_FUNCTIONS, applyBatch, createCoreEngine } from './core-engine';
import type { CommitBatch, VaultDocument } from './types';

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

  it('opens a document it checked without sending it to the core again', (t) => {
    if (!ready) return t.skip();
    const names: string[] = [];
    const call = <T>(name: string, ...args: unknown[]): T => {
      names.push(name);
      return callCore<T>(name, ...args);
    };
    const engine = createCoreEngine(call);
    const seed = engine.seedVault();
    seed.prefs = { theme: 'dark' };
    const cases: { name: string; opened: VaultDocument; checked: boolean }[] = [
      { name: 'the same document', opened: structuredClone(seed), checked: true },
      { name: 'a changed document', opened: { ...structuredClone(seed), prefs: {} }, checked: false },
    ];
    for (const { name, opened, checked } of cases) {
      engine.session.close();
      engine.checkDocument(seed, 'time');
      names.length = 0;
      expect(engine.session.open(opened, 'time').rev, name).toBe(0);
      expect(names.includes('sessionOpenChecked'), name).toBe(checked);
      expect(names.includes('sessionOpen'), name).toBe(!checked);
      expect(engine.session.document(), name).toEqual(opened);
    }
    // Another check in between: the kept document is not the one opened.
    engine.session.close();
    engine.checkDocument(seed, 'time');
    callCore('sessionCheck', { ...seed, prefs: { theme: 'light' } }, 'time');
    expect(engine.session.open(structuredClone(seed), 'time').rev).toBe(0);
    expect(engine.session.document().prefs).toEqual({ theme: 'dark' });
    // A failed check still fails, with the vault's message.
    expect(() => engine.checkDocument({ ...seed, recs: 'none' }, 'time')).toThrow('Invalid Orra vault');
    engine.session.close();
  });

  // The core's batch and preference preparations against the same steps
  // applied on this side: every stored text must be the same.
  it('prepares commit batches and preferences in the core as this side does', (t) => {
    if (!ready) return t.skip();
    const all = new Set(callCore<string[]>('functions'));
    const optional = new Set<string>(Object.values(OPTIONAL_CORE_FUNCTIONS));
    expect([...optional].every((name) => all.has(name))).toBe(true);
    const local = new Set([...all].filter((name) => !optional.has(name)));

    const probe = createCoreEngine(callCore, local);
    const seed = probe.seedVault();
    const folder = (key: string, title: string) => ({ ...seed.recs![3], id: `folder:${key}`, slug: key, title });
    const keys = Array.from({ length: 3 }, () => probe.newKey());
    const add = (i: number) => ({
      opId: keys[i]!,
      op: 'time.add',
      args: { id: `timeentry:${keys[i]}`, fields: { date: '2026-10-19', minutes: 30 + i, desc: 'Work', tags: [], billable: false } },
      at: '2026-10-19T09:00:00',
      actor: { who: 'ollen', device: 'test' },
    });
    const batch: CommitBatch = {
      put: [folder('notes-ideas', 'Thoughts'), folder('extra', 'Extra'), folder('extra', 'Extra again')],
      del: ['folder:notes-business', 'folder:none'],
      bodies: [['person:me', 'About me'], ['folder:extra', 'x']],
      delBodies: ['folder:extra'],
      activity: [{ verb: 'edited', subject: 'folder:extra', text: '', tx: 't', at: '2026-10-19T09:00:00', actor: 'ollen' }],
      meta: { lastBackup: '2026-10-19', rev: 40, '7': true },
    };

    const run = (offered: ReadonlySet<string>) => {
      const engine = createCoreEngine(callCore, offered);
      const texts: (string | null)[] = [];
      const first = engine.session.open(structuredClone(seed), 'time');
      const op = engine.session.prepare(add(0));
      texts.push(op.documentText);
      engine.session.adopt();
      texts.push(engine.session.preparePrefs({ theme: 'dark', 'velto.timeDraft': { desc: 'a "quoted" draft' } }));
      expect(engine.session.adopt().rev).toBe(first.rev + 1);
      texts.push(engine.session.prepareCommit(batch));
      const rev = engine.session.adopt().rev;
      const afterBatch = engine.session.document();
      texts.push(JSON.stringify(afterBatch));
      // A rejected batch changes nothing.
      let message = '';
      try {
        engine.session.prepareCommit({ put: [{ ...folder('bad', 'Bad'), locked: 'yes' }] });
      } catch (error) {
        message = (error as Error).message;
      }
      expect(engine.session.document()).toEqual(afterBatch);
      // A discarded batch changes nothing either.
      engine.session.prepareCommit({ meta: { lastBackup: 'never' } });
      engine.session.discard();
      expect(engine.session.document()).toEqual(afterBatch);
      texts.push(engine.session.prepare(add(1)).documentText);
      expect(engine.session.adopt().rev).toBe(rev + 1);
      texts.push(JSON.stringify(engine.session.document()));
      texts.push(engine.session.preparePrefs({ theme: 'light' }));
      engine.session.adopt();
      texts.push(engine.session.prepare(add(2)).documentText);
      engine.session.adopt();
      texts.push(JSON.stringify(engine.session.document()));
      const journaled = engine.session.journal(op.result.txId) !== undefined;
      engine.session.close();
      return { texts, message, journaled };
    };

    const inCore = run(all);
    const here = run(local);
    expect(inCore.message).toMatch(/^Invalid record: /);
    expect(inCore.message).toBe(here.message);
    expect(inCore.texts).toHaveLength(here.texts.length);
    inCore.texts.forEach((text, i) => expect(text, `step ${i}`).toBe(here.texts[i]));
    const last = JSON.parse(inCore.texts.at(-1)!) as VaultDocument;
    expect(last.prefs).toEqual({ theme: 'light' });
    expect(last.meta).toMatchObject({ lastBackup: '2026-10-19', rev: 42 });
    // Only re-opening on this side forgets the journal.
    expect(inCore.journaled).toBe(true);
    expect(here.journaled).toBe(false);
  });
});
