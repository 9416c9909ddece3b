// The time page's state over the real core (its Node build): what is
// recomputed on the one-second tick, and what the editor sends for an old
// hours line.
import { existsSync } from 'node:fs';
import { createRequire } from 'node:module';
import { resolve } from 'node:path';
import { beforeAll, describe, expect, it, vi } from 'vitest';
import { createAppClock } from '../app/clock';
import { loadCore, type CoreModule } from '../engine/core';
import { createCoreEngine } from '../engine/core-engine';
import type { VaultDocument } from '../engine/types';
import type { TimeWorkspace } from '../workspace/time-page';
import { TimeController } from './controller.svelte';
import { EntryEditor } from './editor.svelte';
import { timeCore, type TimeEntry } from './model';

const candidates = [process.env.SARN_CORE_NODE, 'build/wasm/out/sarn-core-node.cjs']
  .filter((path): path is string => Boolean(path))
  .map((path) => resolve(__dirname, '../..', path));
const nodeModule = candidates.find((path) => existsSync(path));
const require = createRequire(import.meta.url);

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
    const clock = createAppClock('live', { realNow: () => real, timeZone: 'UTC' });
    const ws = {
      app: { version: 0 },
      clock,
      backend: { snapshot: () => doc },
      prefs: { get: () => undefined },
    } as unknown as TimeWorkspace;
    const ctl = new TimeController(ws, () => ({ view: 'timer', project: '' }));
    const review = vi.spyOn(timeCore, 'review');
    const page = vi.spyOn(timeCore, 'page');

    // Whatever asks for them every second, the review is computed once a day.
    void ctl.review;
    for (let second = 0; second < 5; second += 1) {
      real += 1000;
      ctl.tick();
      void ctl.model;
      void ctl.review;
    }
    expect(page.mock.calls.length).toBeGreaterThanOrEqual(5);
    expect(review).toHaveBeenCalledTimes(1);

    real += 24 * 3600_000;
    ctl.tick();
    void ctl.review;
    expect(review).toHaveBeenCalledTimes(2);
    expect(review.mock.calls[1]![1].today).toBe('2026-10-22');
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
});
