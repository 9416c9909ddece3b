import { createRequire } from 'node:module';
import { resolve } from 'node:path';
import { beforeAll, describe, expect, it } from 'vitest';
import { callCore, loadCore, type CoreModule } from '../engine/core';
import { createCoreEngine } from '../engine/core-engine';
import {
  absenceArgs,
  absenceErrorAt,
  coreTexts,
  errorAt,
  monthRows,
  notWorkTimeOf,
  previewOf,
  scheduleArgs,
  scheduleFormOf,
  scheduleLine,
  scheduleOn,
  signedClock,
  typedBalance,
  typedDays,
  typedMinutes,
  weekWorkFor,
  workCore,
  workMessages,
  yearList,
  type Schedule,
  type ScheduleForm,
  type WorkSetup,
} from './model';

const require = createRequire(import.meta.url);

beforeAll(async () => {
  const createSarnCore = require(resolve(__dirname, '../../build/wasm/out/sarn-core-node.cjs')) as () => Promise<CoreModule>;
  await loadCore(() => createSarnCore());
});

/** A vault held by the core after the given ops, as the views read it. */
function vaultAfter(ops: [string, Record<string, unknown>][]) {
  const engine = createCoreEngine();
  engine.session.open(engine.seedVault(), 'time');
  for (const [op, args] of ops) {
    // A refusal throws the op's error.
    engine.session.prepare({
      opId: engine.newKey(),
      op,
      args,
      at: '2027-01-04T09:00:00',
      actor: { who: 'ollen', device: 'test' },
    });
    engine.session.adopt();
  }
  return engine.session.document();
}

const FULL_WEEK = [480, 480, 480, 480, 480, 0, 0];
const entry = (key: string, date: string, minutes: number, project?: string) =>
  ['time.add', { id: `timeentry:${key}`, fields: { date, minutes, desc: 'Work', tags: [], billable: false, ...(project ? { project } : {}) } }] as [
    string,
    Record<string, unknown>,
  ];

describe('typed durations, balances and days', () => {
  it.each([
    ['8', 480],
    ['7:30', 450],
    ['7,5h', 450],
    ['', 0],
    ['0', 0],
    ['0:00', 0],
    ['eight', null],
  ])('hours %j are %j minutes', (text, minutes) => {
    expect(typedMinutes(text, coreTexts)).toBe(minutes);
  });

  it.each([
    ['+12:30', 750],
    ['12:30', 750],
    ['-2:00', -120],
    ['−1:15', -75],
    ['-0', 0],
    ['-', null],
    ['', null],
    ['soon', null],
  ])('balance %j is %j minutes', (text, minutes) => {
    expect(typedBalance(text, coreTexts)).toBe(minutes);
  });

  it.each([
    ['25', 25],
    ['22,5', 22.5],
    [' 20.5 ', 20.5],
    ['-3', null],
    ['many', null],
  ])('allowance %j is %j days', (text, days) => {
    expect(typedDays(text)).toBe(days);
  });

  it.each([
    [750, '+12:30'],
    [-45, '-0:45'],
    [0, '+0:00'],
  ])('%j minutes read %j', (minutes, text) => {
    expect(signedClock(minutes, coreTexts)).toBe(text);
  });
});

describe('the schedule form', () => {
  const form = (patch: (f: ScheduleForm) => void): ScheduleForm => {
    const f = scheduleFormOf(null, '2027-01-01', coreTexts);
    patch(f);
    return f;
  };

  it('starts as Monday to Friday 8:00 and reads back as the op arguments', () => {
    const checked = scheduleArgs(form(() => {}), coreTexts);
    expect(checked).toEqual({
      ok: true,
      args: {
        from: '2027-01-01',
        minutes: FULL_WEEK,
        window: [...Array(5).fill({ start: '08:00', end: '16:00' }), null, null],
      },
    });
  });

  it('sends no windows when no day has one, and opens a stored schedule as it was', () => {
    const none = form((f) => f.days.forEach((d) => Object.assign(d, { start: '', end: '' })));
    const checked = scheduleArgs(none, coreTexts);
    expect(checked.ok && checked.args.window).toBeNull();
    const stored: Schedule = { id: 'schedule:2027-03-01', from: '2027-03-01', minutes: [450, 450, 450, 450, 240, 0, 0], window: Array(7).fill(null) };
    const reopened = scheduleFormOf(stored, '2027-05-05', coreTexts);
    expect(reopened.from).toBe('2027-03-01');
    expect(reopened.days.map((d) => d.hours)).toEqual(['7:30', '7:30', '7:30', '7:30', '4:00', '0:00', '0:00']);
  });

  it.each([
    ['unreadable hours', (f: ScheduleForm) => (f.days[2]!.hours = 'lots'), { at: 'hours-2', message: workMessages.hours }],
    ['a window without an end', (f: ScheduleForm) => (f.days[0]!.end = ''), { at: 'window-0', message: workMessages.window }],
    ['a window that is not a time', (f: ScheduleForm) => (f.days[4]!.start = 'noonish'), { at: 'window-4', message: workMessages.clock }],
  ])('puts %s at its control', (_name, patch, expected) => {
    expect(scheduleArgs(form(patch), coreTexts)).toEqual({ ok: false, errors: [expected] });
  });

  it.each([
    [{ message: "Monday can't hold more than 24 hours", field: 'minutes' }, 'hours-0'],
    [{ message: "Sunday's working window must end after it starts", field: 'window' }, 'window-6'],
    [{ message: 'A schedule needs the minutes of all seven days, Monday first', field: 'minutes' }, 'minutes'],
    [{ message: 'Pick a date', field: 'from' }, 'from'],
    [{ message: 'Save failed.' }, 'form'],
  ])('puts the refusal %j at %s', (error, at) => {
    expect(errorAt(error)).toEqual({ at, message: error.message });
  });

  it('finds the schedule in force and writes one line of history per schedule', () => {
    const a: Schedule = { id: 'schedule:2027-01-01', from: '2027-01-01', minutes: FULL_WEEK, window: [] };
    const b: Schedule = { id: 'schedule:2027-07-01', from: '2027-07-01', minutes: [240, 240, 240, 240, 240, 120, 0], window: [] };
    expect([scheduleOn([a, b], '2026-12-31'), scheduleOn([a, b], '2027-06-30'), scheduleOn([b, a], '2027-07-01')]).toEqual([null, a, b]);
    expect(scheduleLine(a, coreTexts)).toMatch(/^From .*2027 · Mon–Fri 8:00$/);
    expect(scheduleLine(b, coreTexts)).toMatch(/· Mon–Fri 4:00, Sat 2:00$/);
  });
});

describe('absences and holidays', () => {
  it.each([
    [{ kind: 'vacation', from: '2027-07-12', to: '', half: false, note: '' }, { kind: 'vacation', from: '2027-07-12', to: '2027-07-12' }],
    [{ kind: 'other', from: '2027-07-12', to: '', half: true, note: ' Dentist ' }, { kind: 'other', from: '2027-07-12', to: '2027-07-12', half: true, note: 'Dentist' }],
    [{ kind: 'sick', from: '2027-07-12', to: '2027-07-14', half: false, note: '' }, { kind: 'sick', from: '2027-07-12', to: '2027-07-14' }],
  ] as const)('the form %j adds %j', (form, args) => {
    expect(absenceArgs(form)).toEqual(args);
  });

  it.each([
    [{ message: "An absence can't end before it starts", field: 'to' }, 'to'],
    [{ message: 'A half day covers a single day', field: 'to' }, 'to'],
    [{ message: 'Pick a date', field: 'from' }, 'from'],
    [{ message: 'Something else', field: 'id' }, 'form'],
  ])('puts the refusal %j at %s', (error, at) => {
    expect(absenceErrorAt(error).at).toBe(at);
  });

  it('lists the year by date: ranges that reach into it and yearly holidays on their day this year', () => {
    const setup: WorkSetup = {
      schedules: [],
      start: null,
      allowance: null,
      absences: [
        { id: 'absence:ski', kind: 'vacation', from: '2026-12-28', to: '2027-01-08', half: false, note: '' },
        { id: 'absence:tooth', kind: 'other', from: '2027-03-02', to: '2027-03-02', half: true, note: 'Dentist' },
        { id: 'absence:later', kind: 'sick', from: '2028-01-03', to: '2028-01-03', half: false, note: '' },
      ],
      holidays: [
        { id: 'holiday:xmas', date: '2020-12-25', name: 'Christmas', yearly: true },
        { id: 'holiday:once', date: '2027-02-08', name: 'Culture day', yearly: false },
        { id: 'holiday:new', date: '2028-05-01', name: 'Not yet', yearly: true },
      ],
    };
    const rows = yearList(setup, 2027, { longDate: (d) => d });
    expect(rows.map((r) => [r.id, r.dates, r.text])).toEqual([
      ['absence:ski', '2026-12-28 – 2027-01-08', ''],
      ['holiday:once', '2027-02-08', 'Culture day'],
      ['absence:tooth', '2027-03-02', 'Half day · Dentist'],
      ['holiday:xmas', '2027-12-25', 'Christmas · every year'],
    ]);
  });

  it('previews an import with what is new and what is known', () => {
    const shown = previewOf(
      {
        holidays: [
          { date: '2027-01-01', name: 'New Year', yearly: true, known: true },
          { date: '2027-04-27', name: 'Resistance Day', yearly: false, known: false },
        ],
        added: 1,
        known: 1,
      },
      { longDate: (d) => d },
    );
    expect(shown).toEqual({
      rows: [
        { date: '2027-01-01', name: 'New Year · every year', known: true },
        { date: '2027-04-27', name: 'Resistance Day', known: false },
      ],
      summary: '1 new holiday, 1 already known',
      canImport: true,
    });
    expect(previewOf({ holidays: [], added: 0, known: 3 }, { longDate: (d) => d })).toMatchObject({
      summary: 'No new holidays in this calendar',
      canImport: false,
    });
  });
});

describe('working time of a vault', () => {
  const schedule = ['work.schedule.set', { from: '2027-01-01', minutes: FULL_WEEK, window: null }] as [string, Record<string, unknown>];
  // Today is Tuesday 2027-01-05; Friday 1 January was the first working day and nothing was tracked then.
  const today = '2027-01-05';
  const now = Date.UTC(2027, 0, 5, 12);

  it('shows no targets before a schedule exists', () => {
    expect(weekWorkFor(vaultAfter([entry('a', '2027-01-04', 540)]), '2027-01-04', today, now)).toBeNull();
  });

  it('gives each day its target and difference, future days none, and the running balance to today', () => {
    const doc = vaultAfter([schedule, entry('a', '2027-01-04', 540), entry('b', '2027-01-07', 60)]);
    const week = weekWorkFor(doc, '2027-01-04', today, now)!;
    expect(week.days.map((d) => [d.target, d.diff])).toEqual([
      ['8:00', '+1:00'],
      ['8:00', '-8:00'],
      ['8:00', '–'],
      ['8:00', '–'],
      ['8:00', '–'],
      ['0:00', '–'],
      ['0:00', '–'],
    ]);
    expect([week.target, week.diff, week.balance]).toEqual(['40:00', '-7:00', 'Balance -15:00']);
  });

  it('credits a vacation apart from tracked time, over its working days only, and uses the days of the allowance', () => {
    const doc = vaultAfter([
      schedule,
      ['work.allowance.set', { days: 25 }],
      ['work.absence.add', { id: 'absence:ski', kind: 'vacation', from: '2027-01-01', to: '2027-01-05' }],
    ]);
    const week = weekWorkFor(doc, '2027-01-04', today, now)!;
    expect(week.days.slice(0, 3).map((d) => [d.absence, d.diff])).toEqual([
      ['8:00', '+0:00'],
      ['8:00', '+0:00'],
      ['–', '–'],
    ]);
    expect([week.hasAbsence, week.absence, week.balance]).toEqual([true, '16:00', 'Balance +0:00']);
    // Friday, Monday and Tuesday: the weekend between uses none.
    expect(workCore.vacation(doc, 2027)).toMatchObject({ taken: 3, left: 22 });
  });

  it('leaves out a project marked as not working time, and shows the year month by month', () => {
    const doc = vaultAfter([
      schedule,
      ['page.create', { id: 'project:home', type: 'project', title: 'Home', boundFolderId: 'folder:home' }],
      ['prop.set', { id: 'project:home', key: 'notWorkTime', value: true }],
      entry('a', '2027-01-04', 540),
      entry('b', '2027-01-05', 300, 'project:home'),
    ]);
    expect(notWorkTimeOf(doc, 'project:home')).toBe(true);
    const rows = monthRows(workCore.year(doc, 2027, today, now), today, coreTexts);
    expect(rows).toHaveLength(12);
    expect(rows[0]).toMatchObject({ worked: '9:00', diff: '-15:00', balance: '-15:00', future: false });
    expect(rows[1]).toMatchObject({ target: '160:00', diff: '–', balance: '–', future: true });
    expect(callCore<{ name: string }>('workYearCsv', doc, 2027, today, now).name).toBe('working-time-2027.csv');
  });
});
