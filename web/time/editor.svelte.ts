// The entry editor's state: closed, open and clean, open and dirty. It holds
// the fields as typed; saving turns them into the op's request.
import type { VaultDocument } from '../engine/types';
import { entryById, tagsOf, timeCore, type TimeEntry } from './model';

export type EditorKind = 'new' | 'duration' | 'timed' | 'running';

export const editorMessages = {
  busyDraft: 'Save or cancel the open entry first.',
  removed: 'This entry was removed. Cancel this draft and reopen the list.',
  duration: 'Enter a duration from 1 minute to 24 hours, such as 45m or 1h30.',
  order: 'The end must be after the start.',
  badInterval: 'Choose an end after the start.',
} as const;

export const DRAFT_LIMIT = 500;

/** The request an editor save dispatches. */
export interface EditorRequest {
  op: 'time.add' | 'time.correct';
  args: Record<string, unknown>;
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
  startLocal = $state('');
  startOffset = $state('+00:00');
  endLocal = $state('');
  endOffset = $state('+00:00');
  runningSince = $state('');
  project = $state('');
  tags = $state('');
  billable = $state(false);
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
    this.billable = entry?.billable === true;
    this.date = entry?.date ?? defaults.today;
    // An hours line can hold a fraction of a minute; the field shows whole
    // minutes, and saving without touching it keeps the stored duration.
    this.duration = entry ? `${Math.max(1, Math.round(timeCore.entryMinutes(entry, defaults.now)))}m` : '';
    this.loadedDuration = this.duration;
    this.hasHours = entry?.hours !== undefined && entry?.hours !== null;
    this.dirty = false;
    this.open = true;
  }

  close(): void {
    this.open = false;
    this.dirty = false;
    this.id = '';
    this.expected = '';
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
    const fields: Record<string, unknown> = {
      desc: this.desc,
      date: this.date,
      project: this.project === '' ? null : this.project,
      tags: tagsOf(this.tags),
      billable: this.billable,
    };
    if (this.kind === 'new' || (this.kind === 'duration' && this.duration !== this.loadedDuration)) {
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
    if (this.id) return { op: 'time.correct', args: { id: this.id, expected: this.expected, fields } };
    return { op: 'time.add', args: { id: newId(), fields } };
  }
}
