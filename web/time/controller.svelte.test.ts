// The time page's state over the real core (its Node build): what is
// recomputed on the one-second tick, and what the editor sends for an old
// hours line.
import { existsSync } from 'node:fs';
import { createRequire } from 'node:module';
import { resolve } from 'node:path';
import { flushSync } from 'svelte';
import { beforeAll, describe, expect, it, vi } from 'vitest';
import { createAppClock } from '../app/clock';
import { loadCore, type CoreModule } from '../engine/core';
import { createCoreEngine } from '../engine/core-engine';
import type { VaultDocument } from '../engine/types';
import type { TimeWorkspace } from '../workspace/time-page/time-page';
import { messages as storeMessages } from '../store/db';
import { EDITOR_DRAFT_PREF, TimeController } from './controller.svelte';
import { EntryEditor } from './editor.svelte';
import { timeCore, type PageModel, type TimeEntry } from './model';

const candidates = [process.env.SARN_CORE_NODE, 'build/wasm/out/sarn-core-node.cjs']
  .filter((path): path is string => Boolean(path))
  .map((path) => resolve(__dirname, '../..', path));
const nodeModule = candidates.find((path) => existsSync(path));
const require = createRequire(import.meta.url);

/** The timer view of `doc` on a clock that reads `real` in UTC. */
function timePage(doc: VaultDocument, real: () => number): TimeController {
  const ws = {
    app: { version: 0 },
    clock: createAppClock('live', { realNow: real, timeZone: 'UTC' }),
    backend: { snapshot: () => doc },
    prefs: { get: () => undefined },
  } as unknown as TimeWorkspace;
  return new TimeController(ws, () => ({ view: 'timer', project: '' }));
}

/** Reads `read` in an effect, as a page showing it would; answers the stop function. */
function shown(read: () => unknown): () => void {
  return $effect.root(() => {
    $effect(() => {
      read();
    });
  });
}

describe.skipIf(!nodeModule)('time page state', () => {
  beforeAll(async () => {
    const createSarnCore = require(nodeModule!) as () => Promise<CoreModule>;
    await loadCore(() => createSarnCore());
    // The editor remembers where focus was; there is no page here.
    (globalThis as { document?: unknown }).document ??= { activeElement: null };
  });

  it('recomputes the review when the day changes, not on every tick', () => {
    const engine = createCoreEngine();
    const doc = engine.seedVault();
    engine.session.open(doc, 'time');
    let real = Date.parse('2026-10-21T10:00:00Z');
    const ctl = timePage(doc, () => real);
    const review = vi.spyOn(timeCore, 'review');
    const page = vi.spyOn(timeCore, 'page');

    // Shown on a page, the review is computed once a day.
    const stop = shown(() => [ctl.model, ctl.review, ctl.elapsed]);
    for (let second = 0; second < 5; second += 1) {
      real += 1000;
      ctl.tick();
      flushSync();
    }
    // With no timer running nothing on the page depends on the clock.
    expect(page).toHaveBeenCalledTimes(1);
    expect(review).toHaveBeenCalledTimes(1);

    real += 24 * 3600_000;
    ctl.tick();
    flushSync();
    stop();
    expect(review).toHaveBeenCalledTimes(2);
    expect(review.mock.calls[1]![1].today).toBe('2026-10-22');
  });

  it('moves only the running clock on the tick, and every figure stays that of the moment', () => {
    const engine = createCoreEngine();
    engine.session.open(engine.seedVault(), 'time');
    const actor = { who: 'ollen', device: 'test' };
    // Started 20 s before a minute, 80 s before midnight: the running total
    // rounds on the start's half-minutes, today's share on midnight's.
    engine.session.prepare({
      opId: engine.newKey(),
      op: 'time.start',
      args: { id: 'timeentry:run', at: '2026-10-21T23:58:40+00:00', desc: 'Writing', tags: [], billable: false },
      at: '2026-10-21T23:58:40',
      actor,
    });
    engine.session.adopt();
    const doc = engine.session.document();
    let real = Date.parse('2026-10-21T23:58:50Z');
    const ctl = timePage(doc, () => real);
    const page = vi.spyOn(timeCore, 'page');
    const withoutClock = (model: PageModel | null) => JSON.stringify(model, (key, value) => (key === 'elapsed' || key === 'elapsedSeconds' ? undefined : value));

    const stop = shown(() => [ctl.model, ctl.elapsed]);
    const seconds = 150;
    const fresh: PageModel[] = [];
    for (let second = 0; second < seconds; second += 1) {
      real += 1000;
      ctl.tick();
      flushSync();
      const now = timeCore.page(0, ctl.params, real);
      fresh.push(now);
      expect(withoutClock(ctl.model), `at ${new Date(real).toISOString()}`).toBe(withoutClock(now));
      expect(ctl.elapsed).toBe(now.running!.elapsed);
    }
    stop();
    // Beside the fresh answers above, the page asked a few times a minute
    // (and once more at midnight), not once a second.
    expect(page.mock.calls.length - fresh.length).toBeLessThan(seconds / 10);
    page.mockRestore();
  });

  it('keeps an hours line savable: whole minutes shown, the stored hours kept unless the duration changes', () => {
    const legacy: TimeEntry = {
      id: 'timeentry:old',
      type: 'timeentry',
      desc: 'Old hours',
      date: '2026-10-19',
      hours: 1.2345,
      tags: [],
      billable: false,
    };
    const doc = { recs: [legacy] } as unknown as VaultDocument;
    const editor = new EntryEditor();
    editor.load(legacy, { project: '', today: '2026-10-21', now: Date.parse('2026-10-21T10:00:00Z') });
    expect(editor.duration).toBe('74m');
    expect(timeCore.parseDuration(editor.duration)).toBe(74);

    const untouched = editor.request(doc, () => 'timeentry:new');
    expect(untouched.op).toBe('time.correct');
    expect(untouched.args.fields).not.toHaveProperty('minutes');
    expect(untouched.args.fields).not.toHaveProperty('hours');

    editor.duration = '1h30';
    const changed = editor.request(doc, () => 'timeentry:new');
    expect(changed.args.fields).toMatchObject({ minutes: 90, hours: null });
  });

  it('asks before a long entry once, says which week an entry went to, and keeps a refusal at its control', async () => {
    const engine = createCoreEngine();
    const doc = engine.seedVault();
    engine.session.open(doc, 'time');
    const dispatch = vi.fn(async () => ({ txId: 'tx-1', undoable: true }));
    const show = vi.fn();
    const ws = {
      app: { version: 0 },
      clock: createAppClock('live', { realNow: () => Date.parse('2026-10-21T10:00:00Z'), timeZone: 'UTC' }),
      backend: { snapshot: () => doc },
      prefs: { get: () => undefined },
      pipeline: { dispatch },
      toasts: { show },
    } as unknown as TimeWorkspace;
    const ctl = new TimeController(ws, () => ({ view: 'timer', project: '' }));

    ctl.openEditor();
    Object.assign(ctl.editor, { desc: 'Deploy', startClock: '10:30', endClock: '9:00' });
    await ctl.saveEditor();
    expect(dispatch).not.toHaveBeenCalled();
    expect(ctl.editor.question).toBe('This entry is 22:30 long. Save it?');
    await ctl.saveAsAsked();
    expect(dispatch).toHaveBeenCalledTimes(1);
    expect(ctl.editor.open).toBe(false);
    expect(show).not.toHaveBeenCalled();

    ctl.openEditor();
    Object.assign(ctl.editor, { desc: 'Earlier', duration: '1h', date: '2026-10-14' });
    await ctl.saveEditor();
    expect(show).toHaveBeenCalledWith('Saved to the week of 12 Oct', expect.objectContaining({ undoTx: 'tx-1' }));
    const [, options] = show.mock.calls[0] as unknown as [string, { action: { label: string; run: () => void } }];
    expect(options.action.label).toBe('Show');
    options.action.run();
    expect(ctl.week).toBe('2026-10-12');

    // A refused delete is the row's, and goes with the next action.
    dispatch.mockImplementationOnce(async () => undefined as never);
    await ctl.deleteEntry('timeentry:x');
    expect(ctl.errorFor('row:timeentry:x')).toBe('Could not save. Your draft is still here.');
    expect(ctl.errorFor('')).toBe('');
    await ctl.deleteEntry('timeentry:y');
    expect(ctl.errorFor('row:timeentry:x')).toBe('');
  });

  it('keeps the open editor for a reload when another window changed the vault, and opens it again once', async () => {
    const engine = createCoreEngine();
    const doc = engine.seedVault();
    engine.session.open(doc, 'time');
    const held = new Map<string, unknown>();
    const prefs = {
      get: (key: string) => held.get(key),
      set: vi.fn(async (key: string, value: unknown) => void held.set(key, value)),
    };
    const page = (dispatch: () => Promise<unknown>) =>
      new TimeController(
        {
          app: { version: 0 },
          clock: createAppClock('live', { realNow: () => Date.parse('2026-10-21T10:00:00Z'), timeZone: 'UTC' }),
          backend: { snapshot: () => doc },
          prefs,
          pipeline: { dispatch },
          toasts: { show: vi.fn() },
        } as unknown as TimeWorkspace,
        () => ({ view: 'timer', project: '' }),
      );

    // Any other refusal keeps nothing: the editor is still open here.
    const refused = page(async () => Promise.reject(new Error('Save failed. Check free space and export a backup.')));
    refused.openEditor();
    Object.assign(refused.editor, { desc: 'Call Acme', duration: '45m', dirty: true });
    await expect(refused.flush()).rejects.toThrow('Save failed');
    expect(held.has(EDITOR_DRAFT_PREF)).toBe(false);

    const first = page(async () => Promise.reject(new Error(storeMessages.conflict)));
    first.openEditor();
    Object.assign(first.editor, { desc: 'Call Acme', duration: '45m', tags: 'phone', dirty: true });
    await expect(first.flush()).rejects.toThrow(storeMessages.conflict);
    expect(held.get(EDITOR_DRAFT_PREF)).toMatchObject({ id: '', fields: { desc: 'Call Acme', duration: '45m', tags: 'phone' } });

    // The page after the reload opens the editor with the typed fields, changed, and lets the draft go.
    const next = page(async () => ({ txId: 'tx-1', undoable: true }));
    next.resumeEditor();
    expect(next.editor.open).toBe(true);
    expect(next.editor.dirty).toBe(true);
    expect([next.editor.desc, next.editor.duration, next.editor.tags]).toEqual(['Call Acme', '45m', 'phone']);
    expect(held.get(EDITOR_DRAFT_PREF)).toBeNull();
    const later = page(async () => ({ txId: 'tx-2', undoable: true }));
    later.resumeEditor();
    expect(later.editor.open).toBe(false);
  });
});
