// The shapes of the core's time page view models, and typed calls to them.
// Every number and text the page shows comes from these answers.
import { callCore } from '../engine/core';
import type { VaultDocument } from '../engine/types';
import type { EntryBilling } from '../invoices/model';

export interface ProjectOption {
  id: string;
  title: string;
  color: string;
}

export interface RunningView {
  id: string;
  heading: string;
  elapsedSeconds: number;
  elapsed: string;
  line: string;
  entry: TimeEntry;
}

export interface WeekDay {
  date: string;
  dayOfMonth: string;
  minutes: number;
  text: string;
  sheetText: string;
  height: number;
  today: boolean;
}

export interface WeekRow {
  project: string | null;
  name: string;
  color: string;
  cells: string[];
  total: number;
  totalText: string;
  billable: boolean;
}

export interface WeekModel {
  week: string;
  isCurrentWeek: boolean;
  title: string | null;
  /** What the total counts ("this week", "last week"), or null: the view names the week by its Monday. */
  totalLabel: string | null;
  previous: string;
  next: string;
  days: WeekDay[];
  rows: WeekRow[];
  total: number;
  totalText: string;
}

export interface EmptyText {
  title: string;
  text: string;
}

export interface ReportGroup {
  id: string;
  name: string;
  minutes: number;
  count: number;
  text: string;
  width: number;
}

export interface ReportModel {
  from: string;
  to: string;
  rangeError: string | null;
  count: number;
  totalText: string;
  billableText: string;
  /** What the billable time is worth, in cents, and as money text. */
  amount: number;
  amountText: string;
  projects: ReportGroup[];
  empty: EmptyText | null;
  exportEnabled: boolean;
  fileName: string;
}

export interface ProjectRow {
  id: string;
  title: string;
  color: string;
  href: string;
  minutes: number;
  total: string;
}

export interface ProjectsModel {
  heading: string;
  count: number;
  countText: string;
  rows: ProjectRow[];
  empty: EmptyText | null;
}

export interface EntryRow {
  id: string;
  title: string;
  project: string | null;
  projectName: string;
  color: string;
  tags: string[];
  billable: boolean;
  meta: string;
  range: string;
  /** "+1" beside the times of a session that ends the next day ("+2" two days on), or "". */
  mark: string;
  /** What the mark means ("ends the next day"), or null without one. */
  markLabel: string | null;
  duration: string;
  running: boolean;
  continueLabel: string;
  deleteLabel: string;
  /** The invoice that claims the entry, or null when it is unbilled. */
  billing: EntryBilling | null;
  /** Why the entry cannot be deleted (a scheduled or issued invoice holds it), or null. */
  deleteBlocked: string | null;
}

export interface DayGroup {
  day: string;
  /** The day is in another year than today: its heading carries the year. */
  withYear: boolean;
  total: string;
  rows: EntryRow[];
}

export interface EntriesModel {
  heading: string;
  totalText?: string;
  groups: DayGroup[];
  empty: EmptyText | null;
}

export interface PageModel {
  activeProjects: ProjectOption[];
  running: RunningView | null;
  todayText: string;
  composer: boolean;
  week: WeekModel | null;
  report: ReportModel | null;
  projects: ProjectsModel | null;
  entries: EntriesModel | null;
}

export interface ReviewPair {
  earlier: string;
  later: string;
  text: string;
  action: string;
}

export interface ReviewModel {
  review: {
    from: string;
    to: string;
    title: string;
    intro: string;
    excluded: string;
    missingHeading: string;
    missing: { id: string; text: string }[];
    overlapsHeading: string;
    overlaps: ReviewPair[];
    gapsHeading: string;
    gaps: ReviewPair[];
    footer: string;
  };
  split: { candidates: SplitCandidate[] };
}

export interface SplitCandidate {
  id: string;
  label: string;
  /** A clock time inside the session, as the split field's example. */
  placeholder: string;
  /** The session's own UTC offset. */
  offset: string;
}

/** What an editor save would store, read back before it is saved. */
export interface EntryPreview {
  entry: TimeEntry;
  desc: string;
  dateText: string;
  range: string;
  days: number;
  /** "ends the next day", or '' for a session that ends the day it began. */
  nextDay: string;
  minutes: number;
  duration: string;
  project: string;
  tags: string;
  billable: boolean;
  /** Date, times, duration, project, tags and billable on one line. */
  line: string;
  /** What to ask before saving (a long entry, a date far ahead); empty when nothing. */
  questions: string[];
  /** Monday of the entry's week. */
  week: string;
  /** "Saved to the week of 28 Dec" when the entry lands outside the week shown, else null. */
  savedTo: string | null;
}

export type PreviewAnswer = EntryPreview | { error: string };

export interface SplitReviewed {
  id: string;
  at: string;
  expected: string;
  rates: string;
  project: string | null;
  first: string;
  second: string;
  total: string;
}

export type SplitAnswer = SplitReviewed | { error: string };

/** A time entry record as stored. */
export interface TimeEntry {
  id: string;
  type?: string;
  desc?: string;
  date?: string;
  start?: string;
  end?: string | null;
  minutes?: number;
  project?: string;
  tags?: string[];
  billable?: boolean;
  archived?: boolean;
  [key: string]: unknown;
}

/** The filters and places the view models are computed for. */
export interface PageParams {
  view: string;
  selectedProject: string;
  projectFilter: string;
  query: string;
  week: string;
  from: string;
  to: string;
  today: string;
}

/** The #words of a timer's text: a project they name, the other words as tags, the rest as the description. */
export interface TimerText {
  desc: string;
  project?: string;
  tags: string[];
  /** The description as Log time keeps it: #words that file or tag the entry taken out. */
  quickDesc: string;
}

export interface FittedText {
  text: string;
  leftOut: number;
  message: string;
}

export interface CsvFile {
  name: string;
  type: string;
  text: string;
}

export const timeCore = {
  // The view models read the vault the core holds open (its per-state memos
  // survive the one-second tick). The document, or the version of the state
  // for the page and the review, stays in these signatures so that views
  // recompute whenever the vault they show changes.
  page: (_version: number, params: PageParams, now: number) =>
    callCore<PageModel>('sessionTimePage', params, now),
  review: (_version: number, params: PageParams) => callCore<ReviewModel>('sessionTimeReview', params),
  splitReview: (_doc: VaultDocument, params: PageParams, id: string, local: string, offset: string, project: string) =>
    callCore<SplitAnswer>('sessionSplitReview', params, id, local, offset, project),
  exportCsv: (_doc: VaultDocument, params: PageParams, now: number) =>
    callCore<CsvFile>('sessionExportCsv', params, now),
  entryMinutes: (entry: TimeEntry, now: number) => callCore<number>('entryMinutes', entry, now),
  parseDuration: (text: string) => callCore<number | null>('parseDuration', text),
  joinLocalAndOffset: (local: string, offset: string) => callCore<string>('joinLocalAndOffset', local, offset),
  splitLocalAndOffset: (instant: string) => callCore<{ local: string; offset: string }>('splitLocalAndOffset', instant),
  instantMs: (instant: string) => callCore<number | null>('instantMs', instant),
  elapsedText: (seconds: number) => callCore<string>('elapsedText', seconds),
  /** What saving {op, args} from the editor would store, against the page's week. */
  preview: (request: { op: string; args: Record<string, unknown> }, params: PageParams) =>
    callCore<PreviewAnswer>('sessionEntryPreview', request, params),
  /** Whether time under a project is billable when the person has not said. */
  billableFor: (project: string) => callCore<boolean>('sessionBillableFor', project),
  /** The #words of a text against the projects of the held vault. */
  timerText: (text: string) => callCore<TimerText>('sessionTimerText', text),
  offsetAt: (date: string, clock: string) => callCore<string>('offsetAt', date, clock),
  addDays: (date: string, days: number) => callCore<string>('addDays', date, days),
  /** A description cut to what an entry keeps, with the sentence saying what was left out. */
  fitDescription: (text: string) => callCore<FittedText>('fitDescription', text),
  parseClock: (text: string) => callCore<string | null>('parseClock', text),
  /** A typed date; a day and month without a year is the nearest such day to today. */
  parseDate: (text: string, today: string) => callCore<string | null>('parseDate', text, today, { near: today }),
};

/** The message of a failure, whatever was thrown. */
export function messageOf(error: unknown): string {
  if (error instanceof Error && error.message) return error.message;
  return String(error);
}

/** The time entries of a document by identifier. */
export function entryById(doc: VaultDocument, id: string): TimeEntry | undefined {
  const rec = doc.recs?.find((r) => r.id === id) as TimeEntry | undefined;
  return rec && rec.type === 'timeentry' ? rec : undefined;
}

/** Tags as typed ("a, b, a") to the list an entry stores: trimmed, no empties, first of each kept. */
export function tagsOf(text: string): string[] {
  const seen = new Set<string>();
  for (const part of text.split(',')) {
    const tag = part.trim();
    if (tag !== '') seen.add(tag);
  }
  return [...seen];
}
