import { describe, expect, it } from 'vitest';
import {
  dueReminder,
  EMPTY_MEMORY,
  remember,
  reminderSettings,
  type ReminderFacts,
  type ReminderMemory,
} from './reminder-model';

// Monday 2027-01-04, the working window 08:00–17:00, at UTC+1.
const OFFSET = 60 * 60_000;
const at = (clock: string) => Date.parse(`2027-01-04T${clock}:00+01:00`);
const naive = (epoch: number) => epoch + OFFSET;
const settings = reminderSettings(undefined);

function facts(now: string, extra: Partial<ReminderFacts> = {}): ReminderFacts {
  return {
    now: at(now),
    today: '2027-01-04',
    scheduled: true,
    window: { start: at('08:00'), end: at('17:00') },
    running: null,
    lastEnd: null,
    ...extra,
  };
}
const due = (f: ReminderFacts, memory: ReminderMemory = EMPTY_MEMORY, s = settings) =>
  dueReminder(s, f, memory, naive(f.now));
const running = (start: string, description = 'Write report') => ({ id: 'timeentry:a', description, start: at(start) });

describe('the "not tracking" reminder', () => {
  it.each([
    ['15 minutes into the window with nothing tracked', facts('08:15'), 'No timer has run in your working hours today.'],
    ['a minute short of 15 minutes', facts('08:14'), null],
    ['before the window', facts('07:50', { lastEnd: at('07:00') }), null],
    ['at the window\u2019s end', facts('17:00'), null],
    ['15 minutes after the last entry ended', facts('10:40', { lastEnd: at('10:25') }), 'No timer has run since 10:25.'],
    ['10 minutes after it', facts('10:35', { lastEnd: at('10:25') }), null],
    // Time before the window does not count towards the quarter hour.
    ['an entry that ended before the window', facts('08:10', { lastEnd: at('07:00') }), null],
    ['a timer running', facts('10:00', { running: running('09:00') }), null],
    ['no working window today (a weekend, a holiday, a day off)', facts('10:00', { window: null }), null],
    ['no schedule yet', facts('10:00', { scheduled: false }), null],
  ])('%s', (_, f, body) => {
    const reminder = due(f);
    expect(reminder?.body ?? null).toBe(body);
    if (reminder) {
      expect(reminder.title).toBe('You\u2019re not tracking time');
      expect(reminder.actions.map((a) => [a.label, a.command ?? null])).toEqual([
        ['Start timer', 'timer-start'],
        ['Not now', null],
      ]);
    }
  });

  it('reminds once per stretch; a new stretch after another entry reminds again', () => {
    const first = due(facts('09:00'))!;
    const memory = remember(EMPTY_MEMORY, first, '2027-01-04');
    expect(due(facts('11:00'), memory)).toBeNull();
    expect(due(facts('11:00', { lastEnd: at('10:30') }), memory)?.key).not.toBe(first.key);
  });

  it('"Not now" keeps it quiet for the rest of the day, and the next working day it reminds again', () => {
    const first = due(facts('09:00'))!;
    const memory = remember(EMPTY_MEMORY, first, '2027-01-04', 'later');
    expect(due(facts('15:00', { lastEnd: at('14:00') }), memory)).toBeNull();
    const tuesday = { ...facts('09:00'), today: '2027-01-05', now: at('09:00') + 86_400_000 };
    tuesday.window = { start: at('08:00') + 86_400_000, end: at('17:00') + 86_400_000 };
    expect(due(tuesday, memory)?.kind).toBe('idle');
  });

  it('its own switch and interval', () => {
    const off = reminderSettings({ idle: { on: false, minutes: 15 } });
    expect(due(facts('12:00'), EMPTY_MEMORY, off)).toBeNull();
    const half = reminderSettings({ idle: { on: true, minutes: 30 } });
    expect(due(facts('08:20'), EMPTY_MEMORY, half)).toBeNull();
    expect(due(facts('08:30'), EMPTY_MEMORY, half)?.kind).toBe('idle');
  });
});

describe('the "still running" reminder', () => {
  it.each([
    ['30 minutes after the window ends', facts('17:30', { running: running('16:00') }), 'Still working on Write report?'],
    ['20 minutes after it', facts('17:20', { running: running('16:00') }), null],
    // A timer started in the evening was not running when the window ended.
    ['started after the window and its half hour', facts('19:00', { running: running('18:00') }), null],
    ['ten hours of running', facts('16:00', { running: running('06:00') }), 'Still working on Write report?'],
    ['nine hours', facts('15:00', { running: running('06:00') }), null],
    // A day without a window still has the hours.
    ['ten hours on a weekend', facts('20:00', { window: null, running: running('10:00') }), 'Still working on Write report?'],
    ['no description', facts('17:30', { running: running('16:00', '  ') }), 'Still working?'],
    ['no schedule yet', facts('23:00', { scheduled: false, running: running('06:00') }), null],
  ])('%s', (_, f, title) => {
    const reminder = due(f);
    expect(reminder?.title ?? null).toBe(title);
    if (reminder) {
      expect(reminder.actions.map((a) => [a.label, a.command ?? null])).toEqual([
        ['Stop timer', 'timer-stop'],
        ['Keep running', null],
      ]);
    }
  });

  it('asks once per running entry, "Keep running" or not', () => {
    const first = due(facts('17:30', { running: running('16:00') }))!;
    const memory = remember(EMPTY_MEMORY, first, '2027-01-04', 'keep');
    expect(due(facts('23:59', { running: running('16:00') }), memory)).toBeNull();
    expect(due(facts('23:59', { running: { ...running('17:40'), id: 'timeentry:b' } }), memory)).toBeNull();
    expect(due(facts('23:59', { running: { ...running('13:00'), id: 'timeentry:b' } }), memory)?.kind).toBe('running');
  });

  it('its own switch and hours', () => {
    const f = facts('18:00', { running: running('06:00') });
    expect(due(f, EMPTY_MEMORY, reminderSettings({ running: { on: false, hours: 10 } }))).toBeNull();
    expect(due(facts('12:00', { running: running('09:00') }), EMPTY_MEMORY, reminderSettings({ running: { on: true, hours: 2 } }))?.kind).toBe('running');
  });
});

describe('the stored settings', () => {
  it.each([
    ['nothing stored', undefined, { idle: { on: true, minutes: 15 }, running: { on: true, hours: 10 } }],
    ['both set', { idle: { on: false, minutes: 30 }, running: { on: false, hours: 4 } }, { idle: { on: false, minutes: 30 }, running: { on: false, hours: 4 } }],
    ['values out of range or of the wrong kind', { idle: { on: 'yes', minutes: 7 }, running: { hours: -1 } }, { idle: { on: true, minutes: 15 }, running: { on: true, hours: 10 } }],
    ['not an object', 'on', { idle: { on: true, minutes: 15 }, running: { on: true, hours: 10 } }],
  ])('%s', (_, stored, expected) => {
    expect(reminderSettings(stored)).toEqual(expected);
  });
});
