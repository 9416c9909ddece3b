// The reports panel's model: the shapes of the core's report answers, typed
// calls to them, and the pure steps the views take between them (the query
// from the panel's choices, saved reports, the table's window and sort, the
// chart's geometry, the filters in words).
import { callCore } from '../engine/core';
import type { VaultDocument } from '../engine/types';

export const GROUPINGS = ['project', 'tag', 'description', 'day', 'week', 'month'] as const;
export type Grouping = (typeof GROUPINGS)[number];

export const GROUPING_LABELS: Readonly<Record<Grouping, string>> = {
  project: 'Project',
  tag: 'Tag',
  description: 'Description',
  day: 'Day',
  week: 'Week',
  month: 'Month',
};

export const RANGE_NAMES = ['This week', 'Last week', 'This month', 'Last month', 'This year', 'Last year'] as const;
export const CUSTOM_RANGE = 'Custom';

export type TagMode = 'any' | 'all';
export type BillableFilter = 'all' | 'yes' | 'no';

/** What the panel's controls hold beyond the page's dates, project and search. */
export interface ReportChoices {
  /** A named range, or '' for the dates as given. */
  range: string;
  projects: string[];
  tags: string[];
  tagMode: TagMode;
  billable: BillableFilter;
  group: Grouping[];
}

export const DEFAULT_CHOICES: Readonly<ReportChoices> = Object.freeze<ReportChoices>({
  range: '',
  projects: [],
  tags: [],
  tagMode: 'any',
  billable: 'all',
  group: ['project'],
});

export interface ReportQuery {
  range?: string;
  today?: string;
  from: string;
  to: string;
  projects: string[];
  tags: string[];
  tagMode: TagMode;
  billable: BillableFilter;
  text: string;
  group: Grouping[];
}

export interface Figures {
  minutes: number;
  billable: number;
  amount: number;
  count: number;
  billed?: number;
  billedAmount?: number;
}

export interface GroupNode extends Figures {
  key: string;
  name: string;
  share: number;
  groups?: GroupNode[];
}

export interface SeriesPeriod {
  key: string;
  from: string;
  to: string;
  label: string;
  minutes: number;
  height: number;
  parts: number[];
  partHeights: number[];
}

export interface SeriesStack {
  key: string | null;
  name: string;
  minutes: number;
  other?: boolean;
}

export interface Series {
  unit: 'day' | 'week' | 'month';
  periods: SeriesPeriod[];
  stacks: SeriesStack[];
}

export interface ReportAnswer {
  query: ReportQuery;
  alert: string | null;
  total: Figures;
  groups: GroupNode[];
  multiTagged: number;
  note: string | null;
  series: Series;
  rounded: boolean;
}

export const TABLE_COLUMNS = ['date', 'time', 'duration', 'billed', 'project', 'description', 'tags', 'billable', 'amount'] as const;
export type TableColumn = (typeof TABLE_COLUMNS)[number];

export const COLUMN_LABELS: Readonly<Record<TableColumn, string>> = {
  date: 'Date',
  time: 'Start–end',
  duration: 'Duration',
  billed: 'Billed',
  project: 'Project',
  description: 'Description',
  tags: 'Tags',
  billable: 'Billable',
  amount: 'Amount',
};

export interface TableSort {
  column: TableColumn;
  direction: 'asc' | 'desc';
}

export interface TableRow {
  id: string;
  date: string;
  start: string | null;
  end: string | null;
  range: string;
  minutes: number;
  duration: string;
  project: string | null;
  projectName: string;
  desc: string;
  tags: string[];
  billable: boolean;
  running: boolean;
  amount: number;
  billed?: number;
}

export interface TableAnswer {
  alert: string | null;
  count: number;
  rows: TableRow[];
  rounded: boolean;
}

export interface TagFigures {
  tag: string;
  count: number;
  minutes: number;
}

export interface CsvFile {
  name: string;
  type: string;
  text: string;
}

export const reportsCore = {
  groups: (doc: VaultDocument, query: ReportQuery, now: number) => callCore<ReportAnswer>('reportGroups', doc, query, now),
  table: (doc: VaultDocument, query: ReportQuery, now: number, sort: TableSort & { offset: number; limit: number }) =>
    callCore<TableAnswer>('reportTable', doc, query, now, sort),
  summaryCsv: (doc: VaultDocument, query: ReportQuery, now: number) => callCore<CsvFile>('summaryCsv', doc, query, now),
  tagList: (doc: VaultDocument, now: number) => callCore<TagFigures[]>('tagList', doc, now),
  namedRange: (name: string, today: string) => callCore<{ from: string; to: string } | null>('namedRange', name, today),
  duration: (minutes: number) => remembered(durations, minutes, () => callCore<string>('clockDuration', minutes)),
  money: (cents: number) => remembered(amounts, cents, () => callCore<string>('moneyText', cents)),
};

// The texts of figures the panel has shown: a regrouped report shows
// hundreds of them, mostly the same numbers again, and each call into the
// core costs more than the cell it fills.
const durations = new Map<number, string>();
const amounts = new Map<number, string>();
const REMEMBERED = 20000;

function remembered(texts: Map<number, string>, value: number, text: () => string): string {
  let known = texts.get(value);
  if (known === undefined) {
    known = text();
    if (texts.size >= REMEMBERED) texts.clear();
    texts.set(value, known);
  }
  return known;
}

/** The core's query for the panel's choices over the page's dates, project and search. */
export function queryOf(
  choices: ReportChoices,
  page: { from: string; to: string; project: string; text: string; today: string },
): ReportQuery {
  const projects = choices.projects.length > 0 ? [...choices.projects] : page.project ? [page.project] : [];
  const query: ReportQuery = {
    from: page.from,
    to: page.to,
    projects,
    tags: [...choices.tags],
    tagMode: choices.tagMode,
    billable: choices.billable,
    text: page.text,
    group: choices.group.length > 0 ? [...choices.group] : ['project'],
  };
  if (choices.range) return { range: choices.range, today: page.today, ...query };
  return query;
}

/** The grouping after choosing `value` at `level` (0 or 1; '' at level 1 drops the second). */
export function groupingWith(group: readonly Grouping[], level: 0 | 1, value: Grouping | ''): Grouping[] {
  const first = level === 0 ? (value || group[0] || 'project') : group[0] || 'project';
  const second = level === 1 ? value : group[1] ?? '';
  return second && second !== first ? [first as Grouping, second as Grouping] : [first as Grouping];
}

/** Whether the choices narrow the report beyond the page's own report (a project breakdown of its range). */
export function narrowed(choices: ReportChoices): boolean {
  return choices.projects.length > 1 || choices.tags.length > 0 || choices.billable !== 'all';
}

/** Whether the panel shows the page's plain project breakdown rather than the grouped report. */
export function plainBreakdown(choices: ReportChoices, rounded: boolean): boolean {
  return !rounded && !narrowed(choices) && choices.group.length === 1 && choices.group[0] === 'project';
}

// ------------------------------------------------------------- saved reports

export const SAVED_PREF = 'velto.savedReports';

export interface SavedReport extends ReportChoices {
  name: string;
  /** The dates of a custom range; a named range is resolved again on opening. */
  from: string;
  to: string;
}

export const savedMessages = {
  blank: 'Name the report',
  long: 'Keep a report name to 80 characters',
  taken: 'A saved report already has that name',
  missing: 'That report is no longer saved',
} as const;

const strings = (value: unknown): string[] => (Array.isArray(value) ? value.filter((v) => typeof v === 'string') : []);

/** The saved reports kept in the preferences; anything malformed is left out. */
export function savedReportsOf(value: unknown): SavedReport[] {
  if (!Array.isArray(value)) return [];
  const out: SavedReport[] = [];
  for (const item of value) {
    if (!item || typeof item !== 'object') continue;
    const v = item as Record<string, unknown>;
    if (typeof v.name !== 'string' || v.name.trim() === '') continue;
    const group = strings(v.group).filter((g): g is Grouping => (GROUPINGS as readonly string[]).includes(g)).slice(0, 2);
    out.push({
      name: v.name,
      range: typeof v.range === 'string' && (RANGE_NAMES as readonly string[]).includes(v.range) ? v.range : '',
      from: typeof v.from === 'string' ? v.from : '',
      to: typeof v.to === 'string' ? v.to : '',
      projects: strings(v.projects),
      tags: strings(v.tags),
      tagMode: v.tagMode === 'all' ? 'all' : 'any',
      billable: v.billable === 'yes' || v.billable === 'no' ? v.billable : 'all',
      group: group.length > 0 ? group : ['project'],
    });
  }
  return out;
}

/** A name checked for saving beside `list` (`except` is the report being renamed). */
export function checkedName(list: readonly SavedReport[], name: string, except = ''): string {
  const trimmed = name.trim();
  if (trimmed === '') throw new Error(savedMessages.blank);
  if ([...trimmed].length > 80) throw new Error(savedMessages.long);
  const lower = trimmed.toLocaleLowerCase();
  if (list.some((r) => r.name !== except && r.name.toLocaleLowerCase() === lower)) throw new Error(savedMessages.taken);
  return trimmed;
}

/** The list with the choices saved under `name`: a named range keeps its name, a custom one its dates. */
export function withSaved(
  list: readonly SavedReport[],
  name: string,
  choices: ReportChoices,
  dates: { from: string; to: string },
): SavedReport[] {
  const checked = checkedName(list, name);
  const report: SavedReport = {
    name: checked,
    range: choices.range,
    from: choices.range ? '' : dates.from,
    to: choices.range ? '' : dates.to,
    projects: [...choices.projects],
    tags: [...choices.tags],
    tagMode: choices.tagMode,
    billable: choices.billable,
    group: [...choices.group],
  };
  return [...list, report];
}

export function renamed(list: readonly SavedReport[], from: string, to: string): SavedReport[] {
  if (!list.some((r) => r.name === from)) throw new Error(savedMessages.missing);
  const checked = checkedName(list, to, from);
  return list.map((r) => (r.name === from ? { ...r, name: checked } : r));
}

export function without(list: readonly SavedReport[], name: string): SavedReport[] {
  if (!list.some((r) => r.name === name)) throw new Error(savedMessages.missing);
  return list.filter((r) => r.name !== name);
}

/** The choices a saved report opens with. */
export function choicesOf(report: SavedReport): ReportChoices {
  return {
    range: report.range,
    projects: [...report.projects],
    tags: [...report.tags],
    tagMode: report.tagMode,
    billable: report.billable,
    group: [...report.group],
  };
}

// ------------------------------------------------------------ the table

/** The sort after a press on `column`'s heading: the same column turns, another starts ascending. */
export function sortAfter(sort: TableSort, column: TableColumn): TableSort {
  if (sort.column === column) return { column, direction: sort.direction === 'asc' ? 'desc' : 'asc' };
  return { column, direction: 'asc' };
}

export function ariaSort(sort: TableSort, column: TableColumn): 'ascending' | 'descending' | 'none' {
  if (sort.column !== column) return 'none';
  return sort.direction === 'asc' ? 'ascending' : 'descending';
}

export interface RowWindow {
  first: number;
  /** One past the last row drawn. */
  last: number;
  /** Space above and below the drawn rows, in pixels. */
  before: number;
  after: number;
}

/** The rows on screen (and `spare` either side) of `count` rows `rowHeight` tall, scrolled by `top`. */
export function rowWindow(count: number, rowHeight: number, top: number, height: number, spare = 8): RowWindow {
  if (count <= 0 || rowHeight <= 0) return { first: 0, last: 0, before: 0, after: 0 };
  const shown = Math.ceil(Math.max(0, height) / rowHeight) + 1;
  const first = Math.min(count, Math.max(0, Math.floor(Math.max(0, top) / rowHeight) - spare));
  const last = Math.min(count, Math.floor(Math.max(0, top) / rowHeight) + shown + spare);
  return { first, last, before: first * rowHeight, after: (count - last) * rowHeight };
}

/** The page of rows to ask the core for so that `window` is inside it: whole pages of `size`. */
export function pageFor(window: RowWindow, size: number): { offset: number; limit: number } {
  const offset = Math.floor(window.first / size) * size;
  const end = Math.max(offset + size, Math.ceil(window.last / size) * size);
  return { offset, limit: end - offset };
}

/** The row the arrow, page and home/end keys move to in a list of `count` rows. */
export function rowAfterKey(key: string, at: number, count: number, page: number): number | null {
  if (count === 0) return null;
  const moves: Record<string, number> = {
    ArrowDown: at + 1,
    ArrowUp: at - 1,
    PageDown: at + page,
    PageUp: at - page,
    Home: 0,
    End: count - 1,
  };
  if (!(key in moves)) return null;
  return Math.min(count - 1, Math.max(0, moves[key] ?? at));
}

// ------------------------------------------------------------ the chart

export interface BarPart {
  stack: number;
  y: number;
  height: number;
}

export interface Bar {
  key: string;
  label: string;
  x: number;
  width: number;
  parts: BarPart[];
}

/**
 * Where each bar and its stacked parts sit in a chart `width` × `height`
 * (heights are the core's, 0 to 100 of the plot). Parts stack from the
 * bottom in the order of the stacks. Tag stacks can add up to more than the
 * bar (an entry counts in each of its tags): the parts then share the bar's
 * height in proportion.
 */
export function chartBars(series: Series, width: number, height: number, gap = 0.25): Bar[] {
  const n = series.periods.length;
  if (n === 0) return [];
  const slot = width / n;
  const barWidth = Math.max(1, slot * (1 - gap));
  return series.periods.map((period, i) => {
    let y = height;
    const parts: BarPart[] = [];
    const stacked = series.stacks.length > 1 && period.partHeights.some((h) => h > 0);
    const heights = stacked ? period.partHeights : [period.height];
    const sum = heights.reduce((a, h) => a + Math.max(0, h), 0);
    const scale = stacked && sum > period.height && sum > 0 ? period.height / sum : 1;
    heights.forEach((h, stack) => {
      if (h <= 0) return;
      const tall = Math.min(y, ((h * scale) / 100) * height);
      y -= tall;
      parts.push({ stack, y, height: tall });
    });
    return { key: period.key, label: period.label, x: i * slot + (slot - barWidth) / 2, width: barWidth, parts };
  });
}

/** Which period labels to print under the bars so that they do not run together. */
export function labelStep(count: number, width: number, labelWidth = 56): number {
  if (count === 0) return 1;
  return Math.max(1, Math.ceil((count * labelWidth) / Math.max(1, width)));
}

// ------------------------------------------------------------ words

/** The filters as a sentence, for the timesheet and the saved list. */
export function filtersInWords(
  choices: ReportChoices,
  page: { project: string; text: string },
  projectName: (id: string) => string,
): string {
  const projects = choices.projects.length > 0 ? choices.projects : page.project ? [page.project] : [];
  const parts = [projects.length > 0 ? projects.map(projectName).join(', ') : 'All projects'];
  if (choices.tags.length > 0) {
    parts.push(`${choices.tagMode === 'all' ? 'tagged with all of' : 'tagged'} ${choices.tags.join(choices.tagMode === 'all' ? ', ' : ' or ')}`);
  }
  if (choices.billable === 'yes') parts.push('billable only');
  if (choices.billable === 'no') parts.push('not billable only');
  if (page.text.trim()) parts.push(`matching “${page.text.trim()}”`);
  parts.push(`grouped by ${choices.group.map((g) => GROUPING_LABELS[g].toLowerCase()).join(', then ')}`);
  return parts.join(' · ');
}

/** The words of a tag's figures: "3 entries · 2:30". */
export function tagLine(tag: TagFigures, duration: (minutes: number) => string): string {
  return `${tag.count === 1 ? '1 entry' : `${tag.count} entries`} · ${duration(tag.minutes)}`;
}

// ------------------------------------------------------------ the timesheet

export function timesheetName(from: string, to: string): string {
  return `timesheet-${from}-${to}.pdf`;
}

/** The seller's printed lines from the settings record's business details, blanks left out. */
export function detailsLines(settings: unknown): string[] {
  const business = (settings as { business?: Record<string, unknown> } | null)?.business ?? {};
  const text = (key: string) => (typeof business[key] === 'string' ? (business[key] as string) : '');
  return [text('name'), ...text('address').split('\n'), text('email'), text('iban') ? `IBAN ${text('iban')}` : '']
    .map((line) => line.trim())
    .filter((line) => line !== '');
}
