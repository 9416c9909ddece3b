// Working time as the views show it: typed calls to the core's working-time
// functions, and the plain functions that turn what a person typed into op
// arguments and the core's answers into rows of text. The balance, the
// months, the vacation days and every rule live in the core.
import { callCore } from '../engine/core';
import type { VaultDocument } from '../engine/types';

export interface WorkTotals {
  target: number;
  worked: number;
  absence: number;
  diff: number;
}

export interface WorkDay extends WorkTotals {
  date: string;
}

export interface WorkBalance {
  days: WorkDay[];
  total: WorkTotals;
  /** The running balance at the end of the range (or of today, when the range runs on). */
  balance: number;
}

export interface WorkMonth extends WorkTotals {
  /** "2027-01". */
  month: string;
  balance: number;
}

export interface WorkYear {
  year: number;
  months: WorkMonth[];
  total: WorkTotals;
  balance: number;
}

export interface VacationYear {
  year: number;
  allowance: number;
  taken: number;
  left: number;
}

export interface Window {
  start: string;
  end: string;
}

export interface Schedule {
  id: string;
  from: string;
  minutes: number[];
  window: (Window | null)[];
}

export type AbsenceKind = 'vacation' | 'sick' | 'holiday' | 'other';

export interface Absence {
  id: string;
  kind: AbsenceKind;
  from: string;
  to: string;
  half: boolean;
  note: string;
}

export interface Holiday {
  id: string;
  date: string;
  name: string;
  yearly: boolean;
}

export interface WorkSetup {
  schedules: Schedule[];
  start: { date: string; minutes: number } | null;
  allowance: number | null;
  absences: Absence[];
  holidays: Holiday[];
}

export interface HolidayPreview {
  holidays: { date: string; name: string; yearly: boolean; known: boolean }[];
  added: number;
  known: number;
}

export interface CsvFile {
  name: string;
  text: string;
}

/** The core's working-time functions over a vault document (the held one, passed by reference). */
export const workCore = {
  balance: (doc: VaultDocument, from: string, to: string, today: string, now: number) =>
    callCore<WorkBalance>('workBalance', doc, from, to, today, now),
  year: (doc: VaultDocument, year: number, today: string, now: number) =>
    callCore<WorkYear>('workYear', doc, year, today, now),
  yearCsv: (doc: VaultDocument, year: number, today: string, now: number) =>
    callCore<CsvFile>('workYearCsv', doc, year, today, now),
  vacation: (doc: VaultDocument, year: number) => callCore<VacationYear>('workVacation', doc, year),
  setup: (doc: VaultDocument) => callCore<WorkSetup>('workSetup', doc),
  holidaysPreview: (doc: VaultDocument, text: string) => callCore<HolidayPreview>('workHolidaysPreview', doc, text),
};

/** The core's texts that rows are written with. */
export interface WorkTexts {
  /** `H:MM` of minutes. */
  clock(minutes: number): string;
  /** Whole minutes of a typed duration ("8", "7:30", "7,5h"), or null. */
  duration(text: string): number | null;
  /** A typed clock time as `HH:MM`, or null. */
  clockTime(text: string): string | null;
  /** "Monday 4 January 2027". */
  longDate(date: string): string;
  /** "January 2027" for "2027-01-01". */
  month(date: string): string;
}

export const coreTexts: WorkTexts = {
  clock: (minutes) => callCore<string>('clockDuration', minutes),
  duration: (text) => callCore<number | null>('parseDuration', text),
  clockTime: (text) => callCore<string | null>('parseClock', text),
  longDate: (date) => callCore<string>('longDate', date),
  month: (date) => callCore<string>('monthLabel', date),
};

export const WEEKDAYS = ['Monday', 'Tuesday', 'Wednesday', 'Thursday', 'Friday', 'Saturday', 'Sunday'] as const;

export const KIND_LABELS: Readonly<Record<AbsenceKind, string>> = {
  vacation: 'Vacation',
  sick: 'Sick leave',
  holiday: 'Public holiday',
  other: 'Other',
};

export const workMessages = {
  hours: 'Type hours like 8:00 or 7,5',
  clock: 'Type a time like 08:00',
  window: 'Give the window both a start and an end',
  balance: 'Type a balance like +12:30 or -2:00',
  allowance: 'Type a number of days like 25 or 22,5',
  noFile: 'Choose an .ics file first',
} as const;

/** Minutes as a signed clock text: "+12:30", "-0:45", "+0:00". */
export function signedClock(minutes: number, texts: Pick<WorkTexts, 'clock'>): string {
  const rounded = Math.round(minutes);
  return `${rounded < 0 ? '-' : '+'}${texts.clock(Math.abs(rounded))}`;
}

/** Minutes of a typed day length: empty and zero are no time; null when the text is not a duration. */
export function typedMinutes(text: string, texts: Pick<WorkTexts, 'duration'>): number | null {
  const trimmed = text.trim();
  if (trimmed === '' || /^0+([:.,]0+)?\s*h?$/i.test(trimmed)) return 0;
  return texts.duration(trimmed);
}

/** Minutes of a typed balance, with an optional sign ("+12:30", "-2", "−1:15"); null when unreadable. */
export function typedBalance(text: string, texts: Pick<WorkTexts, 'duration'>): number | null {
  const trimmed = text.trim();
  const rest = trimmed.replace(/^[-−–+]\s*/, '');
  if (rest === '') return null;
  const minutes = typedMinutes(rest, texts);
  if (minutes === null) return null;
  return /^[-−–]/.test(trimmed) && minutes !== 0 ? -minutes : minutes;
}

/** Whole or half days typed with a point or a comma ("22,5"); null when unreadable. */
export function typedDays(text: string): number | null {
  const trimmed = text.trim().replace(',', '.');
  if (!/^\d+(\.\d+)?$/.test(trimmed)) return null;
  return Number(trimmed);
}

/** One weekday's row of the schedule form, as typed. */
export interface DayForm {
  hours: string;
  start: string;
  end: string;
}

export interface ScheduleForm {
  from: string;
  days: DayForm[];
}

/** The form a schedule opens with: its hours and windows, or Monday to Friday 8:00 from `today`. */
export function scheduleFormOf(schedule: Schedule | null, today: string, texts: Pick<WorkTexts, 'clock'>): ScheduleForm {
  if (!schedule) {
    return {
      from: today,
      days: WEEKDAYS.map((_, i) => (i < 5 ? { hours: '8:00', start: '08:00', end: '16:00' } : { hours: '0:00', start: '', end: '' })),
    };
  }
  return {
    from: schedule.from,
    days: WEEKDAYS.map((_, i) => ({
      hours: texts.clock(schedule.minutes[i] ?? 0),
      start: schedule.window[i]?.start ?? '',
      end: schedule.window[i]?.end ?? '',
    })),
  };
}

/** A message shown beside one control: the form's `from`, a weekday's hours or window, or the form itself. */
export interface FieldError {
  /** 'from', 'hours-{i}', 'window-{i}' or 'form'. */
  at: string;
  message: string;
}

export type Checked<T> = { ok: true; args: T } | { ok: false; errors: FieldError[] };

export interface ScheduleArgs {
  from: string;
  minutes: number[];
  window: (Window | null)[] | null;
}

/**
 * The arguments of work.schedule.set for a typed form, or the controls whose
 * text cannot be read. What the numbers may be (24 hours at most, a window
 * that ends after it starts) the op decides; `errorAt` puts its refusal at
 * the right control.
 */
export function scheduleArgs(form: ScheduleForm, texts: Pick<WorkTexts, 'duration' | 'clockTime'>): Checked<ScheduleArgs> {
  const errors: FieldError[] = [];
  const minutes: number[] = [];
  const window: (Window | null)[] = [];
  form.days.forEach((day, i) => {
    const m = typedMinutes(day.hours, texts);
    if (m === null) errors.push({ at: `hours-${i}`, message: workMessages.hours });
    minutes.push(m ?? 0);
    const [start, end] = [day.start.trim(), day.end.trim()];
    if (start === '' && end === '') {
      window.push(null);
      return;
    }
    if (start === '' || end === '') {
      errors.push({ at: `window-${i}`, message: workMessages.window });
      window.push(null);
      return;
    }
    const [s, e] = [texts.clockTime(start), texts.clockTime(end)];
    if (s === null || e === null) errors.push({ at: `window-${i}`, message: workMessages.clock });
    window.push(s !== null && e !== null ? { start: s, end: e } : null);
  });
  if (errors.length > 0) return { ok: false, errors };
  return { ok: true, args: { from: form.from, minutes, window: window.some((w) => w !== null) ? window : null } };
}

/**
 * Where a refusal of the core belongs: a weekday's hours or window when the
 * message names the day, else the control named by the error's field.
 */
export function errorAt(error: { message: string; field?: string }): FieldError {
  const day = WEEKDAYS.findIndex((name) => error.message.startsWith(`${name} `) || error.message.startsWith(`${name}'s `));
  const field = error.field ?? '';
  if (day >= 0 && (field === 'minutes' || field === 'window')) {
    return { at: `${field === 'minutes' ? 'hours' : 'window'}-${day}`, message: error.message };
  }
  return { at: field === '' ? 'form' : field, message: error.message };
}

/** The schedule in force on `date`: the one with the latest start on or before it. */
export function scheduleOn(schedules: readonly Schedule[], date: string): Schedule | null {
  let found: Schedule | null = null;
  for (const s of schedules) if (s.from <= date && (!found || s.from > found.from)) found = s;
  return found;
}

/** One line of the schedule history: "From Friday 1 January 2027 · Mon–Fri 8:00". */
export function scheduleLine(schedule: Schedule, texts: Pick<WorkTexts, 'clock' | 'longDate'>): string {
  const parts: string[] = [];
  let i = 0;
  while (i < 7) {
    const m = schedule.minutes[i] ?? 0;
    let j = i;
    while (j + 1 < 7 && (schedule.minutes[j + 1] ?? 0) === m) j += 1;
    if (m > 0) {
      const names = i === j ? WEEKDAYS[i]!.slice(0, 3) : `${WEEKDAYS[i]!.slice(0, 3)}–${WEEKDAYS[j]!.slice(0, 3)}`;
      parts.push(`${names} ${texts.clock(m)}`);
    }
    i = j + 1;
  }
  return `From ${texts.longDate(schedule.from)} · ${parts.length > 0 ? parts.join(', ') : 'no working days'}`;
}

export interface AbsenceForm {
  kind: AbsenceKind;
  from: string;
  to: string;
  half: boolean;
  note: string;
}

/** The arguments of work.absence.add: a half day, or a range ending on its start when no end is given. */
export function absenceArgs(form: AbsenceForm): Record<string, unknown> {
  const to = form.to.trim() === '' ? form.from : form.to;
  const args: Record<string, unknown> = { kind: form.kind, from: form.from, to };
  if (form.half) args.half = true;
  if (form.note.trim() !== '') args.note = form.note.trim();
  return args;
}

/** Where a refusal of work.absence.add belongs in the absence form. */
export function absenceErrorAt(error: { message: string; field?: string }): FieldError {
  const field = error.field ?? '';
  if (field === 'half') return { at: 'to', message: error.message };
  return { at: ['kind', 'from', 'to', 'note'].includes(field) ? field : 'form', message: error.message };
}

export interface ListRow {
  id: string;
  /** What the row is ("Vacation", "Public holiday"). */
  kind: string;
  dates: string;
  text: string;
  removeLabel: string;
}

/** The absences and holidays of a year, by date, as the Working time place lists them. */
export function yearList(setup: WorkSetup, year: number, texts: Pick<WorkTexts, 'longDate'>): ListRow[] {
  const first = `${year}-01-01`;
  const last = `${year}-12-31`;
  const rows: (ListRow & { sort: string })[] = [];
  for (const a of setup.absences) {
    if (a.to < first || a.from > last) continue;
    const dates =
      a.from === a.to ? texts.longDate(a.from) : `${texts.longDate(a.from)} – ${texts.longDate(a.to)}`;
    const kind = KIND_LABELS[a.kind] ?? a.kind;
    rows.push({
      id: a.id,
      kind,
      dates,
      text: [a.half ? 'Half day' : '', a.note].filter((part) => part !== '').join(' · '),
      removeLabel: `Remove ${kind.toLowerCase()} ${dates}`,
      sort: a.from,
    });
  }
  for (const h of setup.holidays) {
    const date = h.yearly ? `${year}${h.date.slice(4)}` : h.date;
    if (h.yearly ? h.date.slice(0, 4) > String(year) : date.slice(0, 4) !== String(year)) continue;
    const dates = texts.longDate(date);
    rows.push({
      id: h.id,
      kind: 'Public holiday',
      dates,
      text: h.yearly ? `${h.name} · every year` : h.name,
      removeLabel: `Remove holiday ${h.name}`,
      sort: date,
    });
  }
  rows.sort((a, b) => (a.sort < b.sort ? -1 : a.sort > b.sort ? 1 : 0));
  return rows.map(({ sort: _sort, ...row }) => row);
}

/** The op that removes a listed absence or holiday. */
export function removeStep(id: string): { op: string; args: { id: string } } {
  return { op: id.startsWith('holiday:') ? 'work.holiday.remove' : 'work.absence.remove', args: { id } };
}

/** A day's worth in the lists: "1 day", "2,5 days". */
export function daysText(days: number): string {
  const text = String(days).replace('.', ',');
  return `${text} ${days === 1 ? 'day' : 'days'}`;
}

export interface MonthRow {
  month: string;
  label: string;
  target: string;
  worked: string;
  absence: string;
  diff: string;
  balance: string;
  /** The month lies wholly after today: its target shows, nothing counts yet. */
  future: boolean;
}

/** The year's months as the place's table shows them. */
export function monthRows(year: WorkYear, today: string, texts: Pick<WorkTexts, 'clock' | 'month'>): MonthRow[] {
  return year.months.map((m) => {
    const future = `${m.month}-01` > today;
    return {
      month: m.month,
      label: texts.month(`${m.month}-01`),
      target: texts.clock(m.target),
      worked: texts.clock(m.worked),
      absence: m.absence > 0 ? texts.clock(m.absence) : '–',
      diff: future ? '–' : signedClock(m.diff, texts),
      balance: future ? '–' : signedClock(m.balance, texts),
      future,
    };
  });
}

export interface HolidayPreviewRow {
  date: string;
  name: string;
  known: boolean;
}

/** What an import would bring in, and the line that sums it up. */
export function previewOf(preview: HolidayPreview, texts: Pick<WorkTexts, 'longDate'>): { rows: HolidayPreviewRow[]; summary: string; canImport: boolean } {
  const rows = preview.holidays.map((h) => ({
    date: texts.longDate(h.date),
    name: h.yearly ? `${h.name} · every year` : h.name,
    known: h.known,
  }));
  const count = (n: number, word: string) => `${n} ${word}${n === 1 ? '' : 's'}`;
  const summary =
    preview.added === 0
      ? 'No new holidays in this calendar'
      : `${count(preview.added, 'new holiday')}${preview.known > 0 ? `, ${preview.known} already known` : ''}`;
  return { rows, summary, canImport: preview.added > 0 };
}

/** The weeks's working time as the week section shows it, from the core's balance of those seven days. */
export interface WeekWork {
  /** `rest`: a day without scheduled minutes on which nothing counted (a weekend left alone). */
  days: { date: string; target: string; diff: string; absence: string; future: boolean; rest: boolean }[];
  target: string;
  diff: string;
  absence: string;
  hasAbsence: boolean;
  balance: string;
}

export function weekWork(balance: WorkBalance, today: string, texts: Pick<WorkTexts, 'clock'>): WeekWork {
  const days = balance.days.map((day) => {
    const future = day.date > today;
    const rest = day.target === 0 && day.diff === 0;
    return {
      date: day.date,
      target: texts.clock(day.target),
      diff: future || rest ? '–' : signedClock(day.diff, texts),
      absence: day.absence > 0 ? texts.clock(day.absence) : '–',
      future,
      rest,
    };
  });
  return {
    days,
    target: texts.clock(balance.total.target),
    diff: signedClock(balance.total.diff, texts),
    absence: texts.clock(balance.total.absence),
    hasAbsence: balance.total.absence > 0,
    balance: `Balance ${signedClock(balance.balance, texts)}`,
  };
}

/**
 * The week section's working time for the seven days from `weekStart`, or
 * null while there is no schedule (the section then shows tracked time only).
 */
export function weekWorkFor(doc: VaultDocument | null, weekStart: string, today: string, now: number): WeekWork | null {
  if (!doc || weekStart === '') return null;
  try {
    if (workCore.setup(doc).schedules.length === 0) return null;
    const end = callCore<string>('addDays', weekStart, 6);
    return weekWork(workCore.balance(doc, weekStart, end, today, now), today, coreTexts);
  } catch {
    return null;
  }
}

/** Whether a project's time is left out of working time. */
export function notWorkTimeOf(doc: VaultDocument | null, projectId: string): boolean {
  const rec = (doc?.recs ?? []).find((r) => r.id === projectId) as Record<string, unknown> | undefined;
  return rec?.notWorkTime === true;
}

/** The op that marks a project's time as not working time, or counts it again. */
export function notWorkTimeStep(projectId: string, on: boolean): { op: string; args: Record<string, unknown> } {
  return { op: 'prop.set', args: { id: projectId, key: 'notWorkTime', value: on } };
}
