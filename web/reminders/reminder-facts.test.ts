// What the reminders read from a vault, over the real core: today's working
// window as instants, whether today is a working day, the running entry and
// when the last entry ended.
import { existsSync } from 'node:fs';
import { createRequire } from 'node:module';
import { resolve } from 'node:path';
import { beforeAll, describe, expect, it } from 'vitest';
import { loadCore, type CoreModule } from '../engine/core';
import type { VaultDocument } from '../engine/types';
import { reminderFacts } from './reminder-facts';

const candidates = [process.env.SARN_CORE_NODE, 'build/wasm/out/sarn-core-node.cjs']
  .filter((path): path is string => Boolean(path))
  .map((path) => resolve(__dirname, '../..', path));
const nodeModule = candidates.find((path) => existsSync(path));
const require = createRequire(import.meta.url);

const common = { title: null, aliases: [], archived: null, created: '2027-01-01T08:00:00', updated: '2027-01-01T08:00:00' };
const hours = { start: '08:00', end: '17:00' };
const schedule = {
  ...common,
  id: 'schedule:2027-01-01',
  type: 'schedule',
  slug: '2027-01-01',
  from: '2027-01-01',
  minutes: [480, 480, 480, 480, 240, 0, 0],
  window: [hours, hours, hours, hours, { start: '08:00', end: '12:00' }, null, null],
};
const review = {
  ...common,
  id: 'timeentry:a',
  type: 'timeentry',
  slug: 'a',
  desc: 'Review',
  date: '2027-01-04',
  start: '2027-01-04T08:30:00+01:00',
  end: '2027-01-04T09:30:00+01:00',
  tags: [],
  billable: false,
};
const sick = { ...common, id: 'absence:flu', type: 'absence', slug: 'flu', kind: 'sick', from: '2027-01-05', to: '2027-01-05' };

const vault = (...recs: object[]) =>
  ({ version: 2, recs, bodies: {}, activity: [], meta: {}, prefs: {} }) as unknown as VaultDocument;

/** The clock at a local time at UTC+1 (Central Europe in winter). */
function at(local: string) {
  const epoch = Date.parse(`${local}+01:00`);
  return { epoch: () => epoch, now: () => Date.parse(`${local}Z`), today: () => local.slice(0, 10) };
}
const ms = (instant: string) => Date.parse(instant);

describe.skipIf(!nodeModule)('reminderFacts over the core', () => {
  beforeAll(async () => {
    const createSarnCore = require(nodeModule!) as () => Promise<CoreModule>;
    await loadCore(() => createSarnCore());
  });

  it.each([
    ['a Monday: its window, and when the last entry ended', '2027-01-04T10:00:00', vault(schedule, review, sick),
      { start: ms('2027-01-04T08:00:00+01:00'), end: ms('2027-01-04T17:00:00+01:00') }],
    ['a Friday keeps its own shorter window', '2027-01-08T10:00:00', vault(schedule, review),
      { start: ms('2027-01-08T08:00:00+01:00'), end: ms('2027-01-08T12:00:00+01:00') }],
    ['a Saturday has none', '2027-01-09T10:00:00', vault(schedule, review), null],
    ['a day of sick leave has none', '2027-01-05T10:00:00', vault(schedule, review, sick), null],
    ['before the first schedule holds, none', '2026-12-31T10:00:00', vault(schedule), null],
  ])('%s', (_, now, document, window) => {
    const facts = reminderFacts(document, at(now));
    expect(facts.scheduled).toBe(true);
    expect(facts.window).toEqual(window);
    expect(facts.running).toBeNull();
    if (now > '2027-01-04T09:30') expect(facts.lastEnd).toBe(ms('2027-01-04T09:30:00+01:00'));
  });

  it('reads the running entry, and nothing is scheduled in a vault without a schedule', () => {
    const running = { ...review, end: null };
    const facts = reminderFacts(vault(running), at('2027-01-04T10:00:00'));
    expect(facts).toMatchObject({ scheduled: false, window: null, lastEnd: null });
    expect(facts.running).toEqual({ id: 'timeentry:a', description: 'Review', start: ms('2027-01-04T08:30:00+01:00') });
  });
});
