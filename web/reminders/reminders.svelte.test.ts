import { describe, expect, it } from 'vitest';
import type { VaultDocument } from '../engine/types';
import type { DesktopHost } from '../workspace/desktop/host';
import { PageNotifications } from './notifications';
import { GIVEN_PREF, ReminderController } from './reminder-controller.svelte';
import type { ReminderFacts } from './reminder-model';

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

// Monday 2027-01-04 at UTC; the working window 08:00–17:00.
const at = (clock: string) => Date.parse(`2027-01-04T${clock}:00Z`);

function workspace(shown: 'desktop' | 'notice' | 'away') {
  const d = desktop(shown);
  const prefs = new Map<string, unknown>();
  let facts: ReminderFacts = {
    now: at('09:00'),
    today: '2027-01-04',
    scheduled: true,
    window: { start: at('08:00'), end: at('17:00') },
    running: null,
    lastEnd: null,
  };
  const controller = new ReminderController({
    prefs: { get: (key) => prefs.get(key), set: async (key, value) => void prefs.set(key, value) },
    snapshot: () => ({}) as VaultDocument,
    clock: { epoch: () => facts.now, now: () => facts.now, today: () => facts.today },
    notifications: d.notifications,
    facts: () => facts,
  });
  const shows = () => d.calls.filter((c) => c.action === 'show').map((c) => c.title);
  return { d, prefs, controller, shows, set: (next: Partial<ReminderFacts>) => (facts = { ...facts, ...next }) };
}

describe('ReminderController', () => {
  it('reminds once per stretch, keeps that in the vault, and takes a reminder away once a timer runs', async () => {
    const w = workspace('desktop');
    await w.controller.check();
    await w.controller.check();
    expect(w.shows()).toEqual(['You\u2019re not tracking time']);
    expect(w.controller.state).toBe('shown');
    expect(w.prefs.get(GIVEN_PREF)).toEqual({ done: ['idle|2027-01-04|window'], quietOn: null });

    w.set({ now: at('09:05'), running: { id: 'timeentry:a', description: 'Write report', start: at('09:04') } });
    await w.controller.check();
    expect(w.d.calls.at(-1)).toEqual({ action: 'close', id: 1 });
    expect(w.controller.state).toBe('idle');

    // A controller of a later page (after a lock) knows what was given.
    const again = new ReminderController({
      prefs: { get: (key) => w.prefs.get(key), set: async (key, value) => void w.prefs.set(key, value) },
      snapshot: () => ({}) as VaultDocument,
      clock: { epoch: () => at('09:30'), now: () => at('09:30'), today: () => '2027-01-04' },
      notifications: w.d.notifications,
      facts: () => ({ ...w.set({}), now: at('09:30'), running: null }),
    });
    await again.check();
    expect(w.shows()).toEqual(['You\u2019re not tracking time']);
  });

  it('"Not now" keeps the day quiet', async () => {
    const w = workspace('desktop');
    await w.controller.check();
    w.d.news({ id: 1, action: 'later' });
    await Promise.resolve();
    await new Promise((done) => setTimeout(done, 0));
    expect(w.prefs.get(GIVEN_PREF)).toMatchObject({ quietOn: '2027-01-04' });
    w.set({ now: at('15:00'), lastEnd: at('14:00') });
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
});
