// The entry editor's state: closed, open and clean, open and dirty. It holds
// the fields as typed; saving turns them into the op's request.
import type { VaultDocument } from '../engine/types';
import { clockOf, withWords, wordsOf } from './log-time';
import { entryById, tagsOf, timeCore, type TimeEntry } from './model';

export type EditorKind = 'new' | 'duration' | 'timed' | 'running';

export const editorMessages = {
  busyDraft: 'Save or cancel the open entry first.',
  removed: 'This entry was removed. Cancel this draft and reopen the list.',
  duration: 'Enter a duration from 1 minute to 24 hours, such as 45m or 1h30.',
  order: 'The end must be after the start.',
  badInterval: 'Choose an end after the start.',
  clock: 'Enter a start and an end time, such as 9:00 and 10:30.',
  sameClock: 'Choose an end time other than the start time.',
  date: 'Choose a date, such as 2026-10-19.',
} as const;

export const DRAFT_LIMIT = 500;

/** The fields of an open editor as typed, kept when its save cannot be stored. */
export interface EditorDraft {
  /** The entry being edited, or '' for a new one. */
  id: string;
  fields: Record<string, string | boolean | null>;
}

const DRAFT_FIELDS = [
  'desc',
  'date',
  'duration',
  'startClock',
  'endClock',
  'startLocal',
  'startOffset',
  'endLocal',
  'endOffset',
  'project',
  'tags',
  'billable',
] as const;

/** A stored editor draft, or null when the value is not one. */
export function editorDraftOf(value: unknown): EditorDraft | null {
  if (!value || typeof value !== 'object' || Array.isArray(value)) return null;
  const v = value as Record<string, unknown>;
  if (typeof v.id !== 'string' || !v.fields || typeof v.fields !== 'object' || Array.isArray(v.fields)) return null;
  const fields: Record<string, string | boolean | null> = {};
  for (const key of DRAFT_FIELDS) {
    const field = (v.fields as Record<string, unknown>)[key];
    if (typeof field === 'string') fields[key] = field.slice(0, DRAFT_LIMIT);
    else if (key === 'billable' && (typeof field === 'boolean' || field === null)) fields[key] = field;
  }
  return { id: v.id, fields };
}

/** The request an editor save dispatches. */
export interface EditorRequest {
  op: 'time.add' | 'time.correct';
  args: Record<string, unknown>;
}

const DATE = /^\d{4}-\d{2}-\d{2}$/;

/** A request without its fresh identifier: the same values give the same key. */
function requestKey(request: EditorRequest): string {
  const { id: _id, ...rest } = request.args;
  return JSON.stringify([request.op, rest]);
}

function splitInstant(instant: string | null | undefined): { local: string; offset: string } {
  if (!instant) return { local: '', offset: '+00:00' };
  return timeCore.splitLocalAndOffset(instant);
}

export class EntryEditor {
  open = $state(false);
  dirty = $state(false);
  id = $state('');
  kind = $state<EditorKind>('new');
  expected = '';
  desc = $state('');
  date = $state('');
  duration = $state('');
  /** A new entry's clock range on its date, as typed. */
  startClock = $state('');
  endClock = $state('');
  startLocal = $state('');
  startOffset = $state('+00:00');
  endLocal = $state('');
  endOffset = $state('+00:00');
  runningSince = $state('');
  project = $state('');
  tags = $state('');
  /** The Billable box; for a new entry null until the person sets it, and then the project decides. */
  billable = $state<boolean | null>(false);
  /** The question the last save asked (a long entry, a date far ahead), or ''. */
  question = $state('');
  #asked = '';
  #confirmed = '';
  returnFocus: Element | null = null;
  loadedDuration = '';
  hasHours = false;

  get heading(): string {
    return this.id ? 'Edit entry' : 'Log time';
  }

  /** Fills the fields from an entry (or blank ones for a new entry) and opens. */
  load(entry: TimeEntry | undefined, defaults: { project: string; today: string; now: number }): void {
    this.returnFocus = document.activeElement;
    this.id = entry?.id ?? '';
    this.expected = entry ? JSON.stringify(entry) : '';
    const start = splitInstant(entry?.start);
    const end = splitInstant(entry?.end);
    this.startLocal = start.local;
    this.startOffset = start.offset;
    this.endLocal = end.local;
    this.endOffset = end.offset;
    this.runningSince = entry?.start ?? '';
    this.kind = !entry ? 'new' : entry.start && !entry.end ? 'running' : entry.start ? 'timed' : 'duration';
    this.desc = entry?.desc ?? '';
    this.project = entry ? (entry.project ?? '') : defaults.project;
    this.tags = (entry?.tags ?? []).join(', ');
    this.billable = entry ? entry.billable === true : null;
    this.question = '';
    this.#asked = '';
    this.#confirmed = '';
    this.date = entry?.date ?? defaults.today;
    // An hours line can hold a fraction of a minute; the field shows whole
    // minutes, and saving without touching it keeps the stored duration.
    this.duration = entry ? `${Math.max(1, Math.round(timeCore.entryMinutes(entry, defaults.now)))}m` : '';
    this.loadedDuration = this.duration;
    this.startClock = '';
    this.endClock = '';
    this.hasHours = entry?.hours !== undefined && entry?.hours !== null;
    this.dirty = false;
    this.open = true;
  }

  /** The typed fields of an open, changed editor, or null. */
  draft(): EditorDraft | null {
    if (!this.open || !this.dirty) return null;
    const fields: Record<string, string | boolean | null> = {};
    for (const key of DRAFT_FIELDS) fields[key] = this[key];
    return { id: this.id, fields };
  }

  /** Puts a kept draft's fields back over what `load` filled in; the editor counts as changed. */
  restore(draft: EditorDraft): void {
    const target = this as unknown as Record<string, unknown>;
    for (const key of DRAFT_FIELDS) if (key in draft.fields) target[key] = draft.fields[key];
    this.dirty = true;
  }

  close(): void {
    this.question = '';
    this.open = false;
    this.dirty = false;
    this.id = '';
    this.expected = '';
  }

  /** Whether a new entry's description is read as quick text: no times and no duration beside it. */
  quickText(): boolean {
    return (
      this.kind === 'new' &&
      this.startClock.trim() === '' &&
      this.endClock.trim() === '' &&
      this.duration.trim() === '' &&
      this.desc.trim() !== ''
    );
  }

  /** Keeps the question a save asked, for the request it asked about. */
  ask(question: string, request: EditorRequest): void {
    this.question = question;
    this.#asked = requestKey(request);
  }

  /** The person said to save as it is: the request asked about is saved without asking again. */
  confirm(): void {
    this.#confirmed = this.#asked;
    this.question = '';
  }

  /** A changed field withdraws the question: the next save asks about what is there then. */
  withdraw(): void {
    this.question = '';
  }

  confirmed(request: EditorRequest): boolean {
    return this.#confirmed !== '' && this.#confirmed === requestKey(request);
  }

  /** The exact minutes between the start and end fields, or null when they form no positive interval. */
  intervalMinutes(): number | null {
    try {
      const start = timeCore.instantMs(timeCore.joinLocalAndOffset(this.startLocal, this.startOffset));
      const end = timeCore.instantMs(timeCore.joinLocalAndOffset(this.endLocal, this.endOffset));
      if (start === null || end === null || end <= start) return null;
      return (end - start) / 60000;
    } catch {
      return null;
    }
  }

  /** The op and arguments that save the fields; throws with the message to show. */
  request(doc: VaultDocument, newId: () => string): EditorRequest {
    if (this.id && !entryById(doc, this.id)) throw new Error(editorMessages.removed);
    if (this.kind === 'new') return this.#newRequest(newId());
    const fields: Record<string, unknown> = {
      desc: this.desc,
      date: this.date,
      project: this.project === '' ? null : this.project,
      tags: tagsOf(this.tags),
      billable: this.billable === true,
    };
    if (this.kind === 'duration' && this.duration !== this.loadedDuration) {
      const minutes = timeCore.parseDuration(this.duration);
      if (minutes === null || !(minutes >= 1 && minutes <= 1440)) throw new Error(editorMessages.duration);
      fields.minutes = minutes;
      // A new duration replaces the hours an old hours line counted by.
      if (this.hasHours) fields.hours = null;
    } else if (this.kind === 'timed') {
      const start = timeCore.joinLocalAndOffset(this.startLocal, this.startOffset);
      const end = timeCore.joinLocalAndOffset(this.endLocal, this.endOffset);
      const startMs = timeCore.instantMs(start);
      const endMs = timeCore.instantMs(end);
      if (startMs === null || endMs === null || endMs <= startMs) throw new Error(editorMessages.order);
      fields.start = start;
      fields.end = end;
      fields.date = start.slice(0, 10);
    }
    return { op: 'time.correct', args: { id: this.id, expected: this.expected, fields } };
  }

  /**
   * Logged time: a clock range on the date, or a duration, or with neither the
   * description read as quick text ("9:00–10:30 review #acme", "2h call").
   * #words in the description pick a project and add tags either way.
   */
  #newRequest(id: string): EditorRequest {
    const date = this.date.trim();
    if (!DATE.test(date)) throw new Error(editorMessages.date);
    const typed = { desc: this.desc, project: this.project, tags: tagsOf(this.tags) };
    const start = this.startClock.trim();
    const end = this.endClock.trim();
    const duration = this.duration.trim();

    if (start === '' && end === '' && duration === '') {
      // The text must say how long: a duration or a clock range.
      if (!/\d/.test(this.desc)) throw new Error(editorMessages.duration);
      // Billable only when the person said: otherwise the project decides,
      // as it does for the timer.
      const fields: Record<string, unknown> = { tags: typed.tags };
      if (this.billable !== null) fields.billable = this.billable;
      if (typed.project) fields.project = typed.project;
      return { op: 'time.add', args: { id, text: this.desc, date, fields } };
    }

    const values = withWords(typed, wordsOf(this.desc), true);
    const fields: Record<string, unknown> = {
      desc: values.desc,
      date,
      project: values.project === '' ? null : values.project,
      tags: values.tags,
    };
    if (this.billable !== null) fields.billable = this.billable;
    if (start !== '' || end !== '') {
      const from = clockOf(start);
      const to = clockOf(end);
      if (!from || !to) throw new Error(editorMessages.clock);
      if (to === from) throw new Error(editorMessages.sameClock);
      // An end before the start is on the next day; the entry counts toward
      // its start date. Each end has the offset its own wall time has that day.
      const endDate = to < from ? timeCore.addDays(date, 1) : date;
      fields.start = `${date}T${from}:00${timeCore.offsetAt(date, from)}`;
      fields.end = `${endDate}T${to}:00${timeCore.offsetAt(endDate, to)}`;
    } else {
      const minutes = timeCore.parseDuration(duration);
      if (minutes === null || !(minutes >= 1 && minutes <= 1440)) throw new Error(editorMessages.duration);
      fields.minutes = minutes;
    }
    return { op: 'time.add', args: { id, fields } };
  }
}
