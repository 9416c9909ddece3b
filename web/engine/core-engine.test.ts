import { existsSync } from 'node:fs';
import { createRequire } from 'node:module';
import { resolve } from 'node:path';
import { beforeAll, describe, expect, it } from 'vitest';
import { READS_VAULT_STATE, callCore, loadCore, type CoreModule } from './core';
import { OPTIONAL_CORE_FUNCTIONS, applyBatch, createCoreEngine } from './core-engine';
import { textOf, type Prepared } from './engine';
import type { CommitBatch, VaultDocument } from './types';

/** The text of a prepared document, read while it is still pending. */
const textOfPrepared = (prepared: Prepared): string | null => (prepared.document === null ? null : textOf(prepared.document));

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
    expect(textOfPrepared(discarded)).not.toBeNull();
    engine.session.discard();
    expect(engine.session.document().recs).toHaveLength(seed.recs!.length);
    // A discarded preparation's bytes are never lent again.
    expect(() => textOf(discarded.document!)).toThrow('no longer held');

    const prepared = engine.session.prepare(request(45));
    const stored = JSON.parse(textOfPrepared(prepared)!) as VaultDocument;
    expect(stored.meta!.writes).toBe(1);
    const adopted = engine.session.adopt();
    expect(adopted.rev).toBe(1);
    expect(engine.session.journal(prepared.result.txId)?.txId).toBe(prepared.result.txId);
    expect(engine.session.document()).toEqual(stored);

    const text = textOf(engine.session.preparePrefs({ theme: 'dark', 'velto.timeDraft': { desc: 'a "quoted" draft' } }));
    expect(JSON.parse(text).prefs).toEqual({ theme: 'dark', 'velto.timeDraft': { desc: 'a "quoted" draft' } });
    expect(engine.session.adopt()).toBe(adopted);
    expect(engine.session.document().recs).toEqual(stored.recs);

    // Saved preferences stay in every later document, and the journal survives them.
    const undo = engine.session.prepare({ ...request(1), op: 'undo', args: { txId: prepared.result.txId } });
    expect(undo.result.changes).toHaveLength(1);
    const undone = JSON.parse(textOfPrepared(undo)!) as VaultDocument;
    expect(undone.prefs).toEqual(JSON.parse(text).prefs);
    expect(undone.recs).toHaveLength(seed.recs!.length);
    engine.session.adopt();
    expect(engine.session.document()).toEqual(undone);
    engine.session.close();
  });

  it('shows the committed document while a save is pending, whether nobody read it since the last change or not', (t) => {
    if (!ready) return t.skip();
    const engine = createCoreEngine();
    const seed = engine.seedVault();
    engine.session.open(seed, 'time');
    const add = (desc: string) => ({
      opId: engine.newKey(),
      op: 'time.add',
      args: { id: `timeentry:${engine.newKey()}`, fields: { date: '2026-10-19', minutes: 30, desc, tags: [], billable: false } },
      at: '2026-10-19T09:00:00',
      actor: { who: 'ollen', device: 'test' },
    });
    const descs = () => (engine.session.document().recs ?? []).map((rec) => rec.desc).filter(Boolean);

    engine.session.prepare(add('First'));
    engine.session.adopt();
    // Nobody has read the document since that change: a read during the next
    // save still answers, with what is stored.
    engine.session.prepare(add('Second'));
    expect(descs()).toEqual(['First']);
    engine.session.adopt();
    expect(descs()).toEqual(['First', 'Second']);

    engine.session.preparePrefs({ theme: 'dark' });
    expect(descs()).toEqual(['First', 'Second']);
    engine.session.discard();
    engine.session.prepare(add('Third'));
    expect(descs()).toEqual(['First', 'Second']);
    engine.session.discard();
    expect(descs()).toEqual(['First', 'Second']);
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
    // Read from a stored text (spaced out, as another writer may store it):
    // the core reads that text, and the value parsed from it opens as checked.
    const storedText = JSON.stringify(seed, null, 2);
    const stored = JSON.parse(storedText) as VaultDocument;
    const byValue = () => engine.checkDocument(seed, 'time');
    const cases: { name: string; check: () => void; opened: VaultDocument; checked: boolean }[] = [
      { name: 'the same document', check: byValue, opened: structuredClone(seed), checked: true },
      { name: 'a changed document', check: byValue, opened: { ...structuredClone(seed), prefs: {} }, checked: false },
      { name: 'the value read from a text', check: () => engine.checkDocumentBytes!(new TextEncoder().encode(storedText), stored, 'time'), opened: stored, checked: true },
    ];
    for (const { name, check, opened, checked } of cases) {
      engine.session.close();
      check();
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
    const bad = JSON.stringify({ ...seed, recs: 'none' });
    expect(() => engine.checkDocumentBytes!(new TextEncoder().encode(bad), JSON.parse(bad), 'time')).toThrow('Invalid Orra vault');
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
      texts.push(textOfPrepared(op));
      engine.session.adopt();
      texts.push(textOf(engine.session.preparePrefs({ theme: 'dark', 'velto.timeDraft': { desc: 'a "quoted" draft' } })));
      expect(engine.session.adopt().rev).toBe(first.rev + 1);
      texts.push(textOf(engine.session.prepareCommit(batch)));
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
      texts.push(textOfPrepared(engine.session.prepare(add(1))));
      expect(engine.session.adopt().rev).toBe(rev + 1);
      texts.push(JSON.stringify(engine.session.document()));
      texts.push(textOf(engine.session.preparePrefs({ theme: 'light' })));
      engine.session.adopt();
      texts.push(textOfPrepared(engine.session.prepare(add(2))));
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

  // A document read from the session crosses back to the core as a reference
  // to the held vault; one read before a later change must still answer for
  // itself, not for the vault as it is now.
  it('answers for the document given, whether it is the held one or an older read', (t) => {
    if (!ready) return t.skip();
    const engine = createCoreEngine();
    const at = '2026-10-19T09:00:00';
    const actor = { who: 'ollen', device: 'test' };
    const id = `timeentry:${engine.newKey()}`;
    engine.session.open(engine.seedVault(), 'time');
    const before = engine.session.document();
    engine.session.prepare({ opId: engine.newKey(), op: 'time.start', args: { id, at: `${at}+02:00`, desc: 'Running', tags: [], billable: false }, at, actor });
    const rev = engine.session.adopt().rev;
    const after = engine.session.document();
    const running = (document: unknown) => callCore<{ id: string } | null>('runningEntry', document)?.id ?? null;
    const cases: { name: string; document: unknown; running: string | null }[] = [
      { name: 'the held document', document: after, running: id },
      { name: 'a copy of it', document: structuredClone(after), running: id },
      { name: 'a document read before the start', document: before, running: null },
      { name: 'the held vault named by its revision', document: { heldRev: rev }, running: id },
    ];
    for (const c of cases) expect(running(c.document), c.name).toBe(c.running);
    expect(() => running({ heldRev: rev - 1 })).toThrow('names a revision of the held vault that is no longer held');
    // Every function that takes the reference answers for it as for the document itself.
    const project = { id: 'project:x', project: 'project:x' };
    const argsOf: Record<string, unknown[]> = {
      todayTotal: ['2026-10-19', Date.parse(`${at}+02:00`) + 3_600_000],
      weekSheet: ['2026-10-19', Date.parse(`${at}+02:00`) + 3_600_000],
      projectName: [project, 'list'],
      filteredEntries: [{ query: 'Running' }],
      paletteSearch: ['Running'],
      workBalance: ['2026-10-19', '2026-10-25', '2026-10-19', Date.parse(`${at}+02:00`) + 3_600_000],
      workYear: [2026, '2026-10-19'],
      workYearCsv: [2026, '2026-10-19'],
      workVacation: [2026],
      workHolidaysPreview: ['BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nDTSTART;VALUE=DATE:20261225\r\nSUMMARY:Christmas\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n'],
      reportGroups: [{ from: '2026-10-19', to: '2026-10-19', group: ['project', 'day'] }, Date.parse(`${at}+02:00`) + 3_600_000],
      reportTable: [{ from: '2026-10-19', to: '2026-10-19' }, Date.parse(`${at}+02:00`) + 3_600_000],
      summaryCsv: [{ from: '2026-10-19', to: '2026-10-19' }, Date.parse(`${at}+02:00`) + 3_600_000],
      tagList: [Date.parse(`${at}+02:00`) + 3_600_000],
      syncMerge: [[{ id: 'project:x', key: 'name', v: 'X', at: '1798963200000-0000-deva' }]],
      syncMergeHeld: [[{ id: 'project:x', key: 'name', v: 'X', at: '1798963200000-0000-deva' }]],
    };
    for (const name of READS_VAULT_STATE) {
      const rest = argsOf[name] ?? [];
      expect(callCore(name, after, ...rest), name).toEqual(callCore(name, structuredClone(after), ...rest));
      expect(callCore(name, { heldRev: rev }, ...rest), name).toEqual(callCore(name, structuredClone(after), ...rest));
    }
    // Any other function is given the document itself.
    expect(callCore('deepEqual', after, structuredClone(after))).toBe(true);
    engine.session.close();
    expect(() => running({ heldRev: rev })).toThrow('Vault is locked');
  });

  // The core keeps each record's text and writes only what changed: every
  // text it prepares must be, byte for byte, JSON.stringify of the document
  // it stands for, on awkward values and on a vault of thousands of entries.
  it('writes prepared documents byte-identical to JSON.stringify', (t) => {
    if (!ready) return t.skip();
    const engine = createCoreEngine();
    const awkward: unknown[] = [
      '', 'plain', 'quote " and backslash \\ and slash /', '\u0000\u0001\u0008\t\n\u000b\f\r\u001f\u007f',
      '\u2028\u2029', 'é, ž, 日本, 𝄞, 👩‍💻', 'e\u0301', '</script>',
      0, -0, 1, -1, 0.1, -1.5, 1e21, 1e-7, 123e-20, 2 ** 53, -(2 ** 53), 5e-324, 1.7976931348623157e308, 4294967295, 1e300 * 10,
      true, false, null, [], {}, [[[]]], { '': '', 'key "q"': { '\n': [1, 'x'] } }, { b: 1, 2: 'two', a: 3, 10: 'ten' },
    ];
    const doc = engine.seedVault();
    for (let p = 0; p < 20; p++) {
      doc.recs!.push({
        id: `project:p${p}`, type: 'project', slug: `p${p}`, title: `Project "${p}" é`, folder: 'folder:wiki-projects',
        tag: `p${p}`, status: 'Active', rate: 6500 + p, color: 'teal', aliases: [], archived: null,
        created: '2026-10-19T09:00:00', createdBy: 'manual', updated: '2026-10-19T09:00:00', updatedBy: 'manual',
      });
    }
    for (let i = 0; i < 1500; i++) {
      const date = `2026-${String(1 + (i % 12)).padStart(2, '0')}-${String(1 + (i % 28)).padStart(2, '0')}`;
      doc.recs!.push({
        id: `timeentry:${i}`, type: 'timeentry', slug: String(i), title: null, project: `project:p${i % 20}`,
        desc: i % 7 ? `Review ${i}` : 'Tab\there, "quoted" \\ 𝄞', date,
        ...(i % 3 ? { start: `${date}T09:00:00+01:00`, end: `${date}T09:45:00+01:00` } : { minutes: 15 + (i % 200) }),
        tags: i % 5 ? [] : ['client'], billable: i % 3 !== 0, aliases: [], archived: null,
        created: '2026-10-19T09:00:00', createdBy: 'manual', updated: '2026-10-19T09:00:00', updatedBy: 'manual',
      });
    }
    doc.bodies = [['person:me', 'Line one\n\u2028 "two" \u0007 𝄞']];
    doc.activity = awkward.map((value, i) => ({ verb: 'note', subject: 'person:me', tx: `t${i}`, value })) as never;
    doc.prefs = { awkward };
    engine.session.open(structuredClone(doc), 'time');

    let current = JSON.parse(JSON.stringify(doc)) as VaultDocument;
    const steps: { name: string; text: () => string | null; expected: (text: string) => unknown }[] = [];
    const edit = (i: number, desc: unknown) => ({
      name: `edit ${i}`,
      text: () => textOfPrepared(engine.session.prepare({
        opId: engine.newKey(), op: 'time.edit', args: { id: `timeentry:${i}`, fields: { desc } },
        at: '2026-10-20T10:00:00', actor: { who: 'ollen', device: 'test' },
      })),
      // An op's own document is read back: the text must be what JSON.stringify
      // writes for it, with the edit in it.
      expected: (text: string) => {
        const document = JSON.parse(text) as VaultDocument;
        expect((document.recs as Record<string, unknown>[]).find((r) => r.id === `timeentry:${i}`)?.desc).toBe(desc);
        return document;
      },
    });
    const batch = (b: CommitBatch) => ({
      name: `batch ${JSON.stringify(b).slice(0, 40)}`,
      text: () => textOf(engine.session.prepareCommit(b)),
      expected: () => applyBatch(current, b),
    });
    steps.push(
      edit(7, 'Edited "once" \u2028 é'),
      batch({ activity: awkward.map((value) => ({ verb: 'note', subject: 'person:me', value })) as never, meta: { 5: 'five', lastBackup: null } }),
      batch({ put: [{ ...(doc.recs![40] as Record<string, unknown>), desc: 'Tab\there, "q" \\ / é' } as never], del: ['timeentry:9'], bodies: [['timeentry:12', '\u001f body']] }),
      edit(1499, ''),
      batch({ put: [{ ...(doc.recs![41] as Record<string, unknown>), id: 'timeentry:new', slug: 'new' } as never, { ...(doc.recs![42] as Record<string, unknown>), desc: 'replaced' } as never], bodies: [['timeentry:new', 'new body'], ['person:me', 'changed']] }),
      { name: 'prefs', text: () => textOf(engine.session.preparePrefs({ awkward: [...awkward].reverse() })), expected: () => ({ ...current, prefs: { awkward: [...awkward].reverse() } }) },
      edit(100, 'After the prefs'),
    );
    for (const step of steps) {
      // A copy of the document read before the change must follow it.
      engine.session.document();
      // Each step is first prepared and discarded, then prepared again and adopted.
      step.text();
      engine.session.discard();
      const text = step.text();
      expect(text, step.name).not.toBeNull();
      expect(text, step.name).toBe(JSON.stringify(step.expected(text!)));
      engine.session.adopt();
      expect(JSON.stringify(engine.session.document()), `${step.name}, the copy read before it`).toBe(text);
      current = JSON.parse(text!) as VaultDocument;
    }
    expect(JSON.stringify(engine.session.document())).toBe(JSON.stringify(current));
    engine.session.close();
  }, 60_000);
});
