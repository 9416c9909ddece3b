// What the Log time form and the composer send, over the real core (its Node
// build) holding a vault with one project tagged "acme".
import { existsSync } from 'node:fs';
import { createRequire } from 'node:module';
import { resolve } from 'node:path';
import { beforeAll, describe, expect, it } from 'vitest';
import { loadCore, type CoreModule } from '../engine/core';
import { createCoreEngine } from '../engine/core-engine';
import type { VaultDocument } from '../engine/types';
import { EntryEditor, editorMessages } from './editor.svelte';
import { timeCore, type EntryPreview, type PageParams } from './model';
import { clockOf, dateFieldValue, fitDescription, fittedInput, withWords, wordsOf } from './log-time';

const candidates = [process.env.SARN_CORE_NODE, 'build/wasm/out/sarn-core-node.cjs']
  .filter((path): path is string => Boolean(path))
  .map((path) => resolve(__dirname, '../..', path));
const nodeModule = candidates.find((path) => existsSync(path));
const require = createRequire(import.meta.url);

describe.skipIf(!nodeModule)('logging time', () => {
  let doc: VaultDocument;
  let acme = '';

  beforeAll(async () => {
    const createSarnCore = require(nodeModule!) as () => Promise<CoreModule>;
    await loadCore(() => createSarnCore());
    (globalThis as { document?: unknown }).document ??= { activeElement: null };
    const engine = createCoreEngine();
    engine.session.open(engine.seedVault(), 'time');
    acme = `project:${engine.newKey()}`;
    engine.session.prepare({
      opId: engine.newKey(),
      op: 'page.create',
      args: { id: acme, type: 'project', boundFolderId: `folder:${engine.newKey()}`, title: 'Acme' },
      at: '2026-10-19T09:00:00',
      actor: { who: 'ollen', device: 'test' },
    });
    engine.session.adopt();
    doc = engine.session.document();
  });

  it('reads #words: a named project is picked unless one is chosen, the others become tags and stay', () => {
    expect(wordsOf('review')).toBeNull();
    expect(wordsOf('C# review')).toBeNull();
    expect(wordsOf('Review PR #482')).toBeNull();
    const words = wordsOf('review #acme #urgent');
    expect(words).toEqual({ desc: 'review #urgent', project: acme, tags: ['urgent'], quickDesc: 'review' });
    expect(withWords({ desc: 'review #acme #urgent', project: '', tags: ['x'] }, words)).toEqual({
      desc: 'review #urgent',
      project: acme,
      tags: ['x', 'urgent'],
    });
    expect(withWords({ desc: 'review #acme #urgent', project: '', tags: [] }, words, true).desc).toBe('review');
    expect(withWords({ desc: 'x', project: 'project:other', tags: ['urgent'] }, words)).toMatchObject({
      project: 'project:other',
      tags: ['urgent'],
    });
  });

  it('reads typed clock times and dates', () => {
    const clocks: [string, string | null][] = [
      ['9', '09:00'],
      ['9:30', '09:30'],
      ['9.30', '09:30'],
      ['24:00', null],
      ['half past', null],
      ['', null],
    ];
    for (const [typed, clock] of clocks) expect(clockOf(typed), typed).toBe(clock);
    const dates: [string, boolean, string | null][] = [
      ['2026-10-19', false, '2026-10-19'],
      ['19. 10.', false, '2026-10-19'],
      ['today', false, '2026-10-21'],
      ['2026-02-30', false, null],
      ['2026-10-19 9:05', true, '2026-10-19T09:05:00'],
      ['2026-10-19T09:05:07', true, '2026-10-19T09:05:07'],
      ['2026-10-19', true, null],
    ];
    for (const [typed, withTime, value] of dates) expect(dateFieldValue(typed, '2026-10-21', withTime), typed).toBe(value);
  });

  it('cuts a description after 500 characters and says how many were left out', () => {
    expect(fitDescription('short')).toEqual({ text: 'short', message: '' });
    expect(fitDescription('x'.repeat(2000))).toEqual({
      text: 'x'.repeat(500),
      message: 'Descriptions hold up to 500 characters: 1500 were left out',
    });
    // The note stays while the field is full, and goes once it is not.
    const note = 'Descriptions hold up to 500 characters: 1 was left out';
    expect(fittedInput('x'.repeat(501), '')).toEqual({ cut: 'x'.repeat(500), note });
    expect(fittedInput('x'.repeat(500), note)).toEqual({ cut: null, note });
    expect(fittedInput('x'.repeat(499), note)).toEqual({ cut: null, note: '' });
  });

  function logged(fill: Partial<EntryEditor>) {
    const editor = new EntryEditor();
    editor.load(undefined, { project: '', today: '2026-10-19', now: Date.parse('2026-10-19T12:00:00Z') });
    Object.assign(editor, fill);
    return editor.request(doc, () => 'timeentry:new');
  }

  it('sends a clock range, a duration, or the description as quick text', () => {
    const range = logged({ desc: 'review #acme', startClock: '9', endClock: '10:30' });
    expect(range).toEqual({
      op: 'time.add',
      args: {
        id: 'timeentry:new',
        fields: expect.objectContaining({ desc: 'review', project: acme, date: '2026-10-19', tags: [] }),
      },
    });
    const fields = range.args.fields as Record<string, string>;
    expect(fields.start).toMatch(/^2026-10-19T09:00:00[+-]\d\d:\d\d$/);
    expect(fields.end).toMatch(/^2026-10-19T10:30:00[+-]\d\d:\d\d$/);
    expect(fields).not.toHaveProperty('minutes');

    expect(logged({ desc: 'call', duration: '1h30' }).args.fields).toMatchObject({ minutes: 90, desc: 'call' });

    // An end before the start is on the next day: 22:00–01:00 is three hours.
    const night = logged({ desc: 'deploy', startClock: '22:00', endClock: '1:00' }).args.fields as Record<string, string>;
    expect(night.start).toMatch(/^2026-10-19T22:00:00[+-]\d\d:\d\d$/);
    expect(night.end).toMatch(/^2026-10-20T01:00:00[+-]\d\d:\d\d$/);

    // Billable goes only when the person set it; otherwise the project decides, as for the timer.
    expect(logged({ desc: '9:00–10:30 review #acme', tags: 'x' })).toEqual({
      op: 'time.add',
      args: { id: 'timeentry:new', text: '9:00–10:30 review #acme', date: '2026-10-19', fields: { tags: ['x'] } },
    });
    expect(logged({ desc: 'call', duration: '1h', billable: false }).args.fields).toMatchObject({ billable: false });
  });

  const params: PageParams = {
    view: 'timer',
    selectedProject: '',
    projectFilter: '',
    query: '',
    week: '2026-10-19',
    from: '',
    to: '',
    today: '2026-10-19',
  };
  const preview = (fill: Partial<EntryEditor>) => timeCore.preview(logged(fill), params) as EntryPreview;

  it('reads back what Save will store before it is saved', () => {
    const night = preview({ desc: 'deploy', startClock: '10:30', endClock: '9:00' });
    expect(night).toMatchObject({ nextDay: 'ends the next day', duration: '22:30', range: '10:30–09:00' });
    expect(night.questions).toEqual(['This entry is 22:30 long. Save it?']);
    expect(preview({ desc: '2h call yesterday' })).toMatchObject({ desc: 'call yesterday', line: 'Mon 19 Oct · 2:00 · No project' });
    expect(preview({ desc: '1h plan', date: '2026-10-26' }).savedTo).toBe('Saved to the week of 26 Oct');
  });

  it('asks about a request once: the same values are then saved, changed ones are asked about again', () => {
    const editor = new EntryEditor();
    editor.load(undefined, { project: '', today: '2026-10-19', now: 0 });
    Object.assign(editor, { desc: 'deploy', startClock: '10:30', endClock: '9:00' });
    const first = editor.request(doc, () => 'timeentry:a');
    editor.ask('This entry is 22:30 long. Save it?', first);
    expect(editor.confirmed(first)).toBe(false);
    editor.confirm();
    expect(editor.question).toBe('');
    // A fresh identifier is the same request.
    expect(editor.confirmed(editor.request(doc, () => 'timeentry:b'))).toBe(true);
    editor.endClock = '9:30';
    expect(editor.confirmed(editor.request(doc, () => 'timeentry:c'))).toBe(false);
  });

  it('refuses what cannot be logged, in the form’s own words', () => {
    const refusals: [Partial<EntryEditor>, string][] = [
      [{ desc: 'review' }, editorMessages.duration],
      [{ desc: 'x', startClock: '9:00' }, editorMessages.clock],
      [{ desc: 'x', startClock: '9:00', endClock: 'soon' }, editorMessages.clock],
      [{ desc: 'x', startClock: '9:00', endClock: '9:00' }, editorMessages.sameClock],
      [{ desc: 'x', duration: '2 days' }, editorMessages.duration],
      [{ desc: 'x', duration: '1h', date: 'someday' }, editorMessages.date],
    ];
    for (const [fill, message] of refusals) expect(() => logged(fill), JSON.stringify(fill)).toThrow(message);
  });
});
