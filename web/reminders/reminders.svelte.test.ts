// The page's notifications over a host that answers as the desktop host
// does, and the reminders' controller over the real core's rules.
import { existsSync } from 'node:fs';
import { createRequire } from 'node:module';
import { resolve } from 'node:path';
import { beforeAll, describe, expect, it } from 'vitest';
import { loadCore, type CoreModule } from '../engine/core';
import type { VaultDocument } from '../engine/types';
import type { DesktopHost } from '../workspace/desktop/host';
import { PageNotifications } from './notifications';
import { ReminderController } from './reminder-controller.svelte';
import { GIVEN_PREF, REMINDERS_PREF, reminderChoices } from './reminder-model';

const candidates = [process.env.SARN_CORE_NODE, 'build/wasm/out/sarn-core-node.cjs']
  .filter((path): path is string => Boolean(path))
  .map((path) => resolve(__dirname, '../..', path));
const nodeModule = candidates.find((path) => existsSync(path));
const require = createRequire(import.meta.url);

/** A host that answers shows as the desktop host does and lets the test send its news. */
function desktop(shown: 'desktop' | 'notice' | 'away' | 'none') {
  const calls: Record<string, unknown>[] = [];
  const listeners = new Map<string, (detail: unknown) => void>();
  let next = 1;
  const host: DesktopHost | null =
    shown === 'none'
      ? null
      : {
          invoke: async <T>(_: string, args: Record<string, unknown>) => {
            calls.push(args);
            if (args.action === 'show') return (shown === 'away' ? { id: 0, shown } : { id: next++, shown }) as T;
            return {} as T;
          },
          listen: (event, handler) => {
            listeners.set(event, handler);
            return () => listeners.delete(event);
          },
        };
  const notices: { text: string; action: { label: string; run: () => void } | null; gone: boolean }[] = [];
  const ran: string[] = [];
  const notifications = new PageNotifications({
    host,
    notice(text, action) {
      const notice = { text, action, gone: false };
      notices.push(notice);
      return () => void (notice.gone = true);
    },
    run: async (command) => void ran.push(command),
  });
  const stop = notifications.start();
  const news = (detail: unknown) => listeners.get('sarn-notification')?.(detail);
  return { notifications, calls, notices, ran, news, stop };
}

const reminder = {
  title: 'You\u2019re not tracking time',
  body: 'No timer has run since 10:25.',
  actions: [
    { id: 'start', label: 'Start timer', command: 'timer-start' },
    { id: 'later', label: 'Not now' },
  ],
};

describe('PageNotifications', () => {
  it('on the desktop: the host gets the actions with their commands, and the page hears the choice', async () => {
    const d = desktop('desktop');
    const handle = await d.notifications.notify({ ...reminder, unlessAway: true });
    expect(handle.where).toBe('desktop');
    expect(d.calls[0]).toEqual({ action: 'show', ...reminder, unlessAway: true });
    d.news({ id: 99, action: 'start' });
    d.news({ id: 1, action: 'later' });
    expect(await handle.chosen).toBe('later');
    expect(d.ran).toEqual([]); // the host runs commands of desktop notifications
    expect(d.notices).toEqual([]);
  });

  it('closing one tells the host and answers null', async () => {
    const d = desktop('desktop');
    const handle = await d.notifications.notify(reminder);
    await handle.close();
    expect(await handle.chosen).toBeNull();
    expect(d.calls.at(-1)).toEqual({ action: 'close', id: 1 });
  });

  it.each([
    ['no notification service', 'notice'],
    ['no desktop host (a browser)', 'none'],
  ] as const)('%s: the window\u2019s notice says it, and its button runs the first action\u2019s command', async (_, shown) => {
    const d = desktop(shown);
    const handle = await d.notifications.notify(reminder);
    expect(handle.where).toBe('notice');
    expect(d.notices.map((n) => [n.text, n.action?.label])).toEqual([
      ['You\u2019re not tracking time. No timer has run since 10:25.', 'Start timer'],
    ]);
    const [notice] = d.notices;
    notice?.action?.run();
    expect(await handle.chosen).toBe('start');
    expect(d.ran).toEqual(['timer-start']);
    expect(notice?.gone).toBe(true);
    // The host's panel notice goes with it.
    if (shown === 'notice') expect(d.calls.at(-1)).toEqual({ action: 'close', id: 1 });
  });

  it('away: nothing is shown anywhere', async () => {
    const d = desktop('away');
    const handle = await d.notifications.notify({ ...reminder, unlessAway: true });
    expect(handle.where).toBe('away');
    expect(await handle.chosen).toBeNull();
    expect(d.notices).toEqual([]);
  });
});

const stamps = { title: null, aliases: [], archived: null, created: '2027-01-01T08:00:00', updated: '2027-01-01T08:00:00' };
const hours = { start: '08:00', end: '17:00' };
// Monday to Friday, 08:00–17:00, from New Year's Day.
const schedule = {
  ...stamps,
  id: 'schedule:2027-01-01',
  type: 'schedule',
  slug: '2027-01-01',
  from: '2027-01-01',
  minutes: [480, 480, 480, 480, 480, 0, 0],
  window: [hours, hours, hours, hours, hours, null, null],
};
const entry = (end: string | null) => ({
  ...stamps,
  id: 'timeentry:a',
  type: 'timeentry',
  slug: 'a',
  desc: 'Write report',
  date: '2027-01-04',
  start: '2027-01-04T09:04:00+01:00',
  end,
  tags: [],
  billable: false,
});
const vault = (...recs: object[]) =>
  ({ version: 2, recs: [schedule, ...recs], bodies: {}, activity: [], meta: {}, prefs: {} }) as unknown as VaultDocument;

/** A workspace on Monday 2027-01-04 at UTC+1, its clock and vault set by the test. */
function workspace(shown: 'desktop' | 'notice' | 'away') {
  const d = desktop(shown);
  const prefs = new Map<string, unknown>();
  const state = { now: '2027-01-04T09:00:00+01:00', document: vault() };
  const prefsOf = { get: (key: string) => prefs.get(key), set: async (key: string, value: unknown) => void prefs.set(key, value) };
  const controllerAt = () =>
    new ReminderController({
      prefs: prefsOf,
      snapshot: () => state.document,
      clock: { instant: () => state.now, today: () => state.now.slice(0, 10) },
      notifications: d.notifications,
    });
  const shows = () => d.calls.filter((c) => c.action === 'show').map((c) => c.title);
  return { d, prefs, state, controller: controllerAt(), controllerAt, shows };
}

const settle = () => new Promise((done) => setTimeout(done, 0));

describe.skipIf(!nodeModule)('ReminderController over the core', () => {
  beforeAll(async () => {
    const createSarnCore = require(nodeModule!) as () => Promise<CoreModule>;
    await loadCore(() => createSarnCore());
  });

  it('reminds once per stretch, keeps that in the vault, and takes a reminder away once a timer runs', async () => {
    const w = workspace('desktop');
    await w.controller.check();
    await w.controller.check();
    expect(w.shows()).toEqual(['You\u2019re not tracking time']);
    expect(w.d.calls[0]).toMatchObject({ body: 'No timer has run in your working hours today.', unlessAway: true });
    expect(w.controller.state).toBe('shown');
    expect(w.prefs.get(GIVEN_PREF)).toEqual({ done: ['idle|2027-01-04|window'], quietOn: null });

    w.state.now = '2027-01-04T09:05:00+01:00';
    w.state.document = vault(entry(null));
    await w.controller.check();
    expect(w.d.calls.at(-1)).toEqual({ action: 'close', id: 1 });
    expect(w.controller.state).toBe('idle');

    // A later page (after a lock) knows what was given; a new stretch reminds again.
    w.state.document = vault(entry('2027-01-04T09:30:00+01:00'));
    w.state.now = '2027-01-04T09:40:00+01:00';
    const again = w.controllerAt();
    await again.check();
    expect(w.shows()).toHaveLength(1);
    w.state.now = '2027-01-04T09:45:00+01:00';
    await again.check();
    expect(w.shows()).toHaveLength(2);
    expect(w.d.calls.at(-1)).toMatchObject({ body: 'No timer has run since 9:30.' });
  });

  it('"Not now" keeps the day quiet', async () => {
    const w = workspace('desktop');
    await w.controller.check();
    w.d.news({ id: 1, action: 'later' });
    await settle();
    expect(w.prefs.get(GIVEN_PREF)).toMatchObject({ quietOn: '2027-01-04' });
    w.state.document = vault(entry('2027-01-04T14:00:00+01:00'));
    w.state.now = '2027-01-04T15:00:00+01:00';
    await w.controller.check();
    expect(w.shows()).toHaveLength(1);
  });

  it('while the person is away nothing is given, and it is asked again at the next look', async () => {
    const w = workspace('away');
    await w.controller.check();
    expect(w.controller.state).toBe('away');
    expect(w.prefs.get(GIVEN_PREF)).toBeUndefined();
    await w.controller.check();
    expect(w.shows()).toHaveLength(2);
  });

  it('a switch turned off in the stored settings keeps it quiet', async () => {
    const w = workspace('desktop');
    w.prefs.set(REMINDERS_PREF, { idle: { on: false, minutes: 15 } });
    await w.controller.check();
    expect(w.shows()).toEqual([]);
    expect(reminderChoices(w.prefs.get(REMINDERS_PREF))).toEqual({
      settings: { idle: { on: false, minutes: 15 }, running: { on: true, hours: 10 } },
      choices: { minutes: [5, 10, 15, 30, 45, 60], hours: [2, 4, 6, 8, 10, 12] },
    });
  });
});
