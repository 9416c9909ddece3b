// The pure parts of syncing: what a change is on this side of the core, which
// log of a device to read and from where, which pending changes still need
// writing, and the words and rows Settings shows.
import type { Change, VaultDocument } from '../engine/types';
import type { FolderFile } from './folder';
import type { PendingOp, ReadMark } from './sync-store';

/** A stamped field change, as the core writes it: {id, key, v?, at}. */
export interface SyncChange {
  id: string;
  key: string;
  v?: unknown;
  at: string;
}

export const LOG_PREFIX = 'log-';
export const ABOUT_FILE = 'about';
/** Appends to a log before it is rewritten as the latest value of each field. */
export const COMPACT_AFTER = 2000;

export const syncText = {
  upToDate: 'Up to date',
  waiting: (n: number) => `${n} ${n === 1 ? 'change' : 'changes'} waiting to be written`,
  cannotWrite: (reason: string) => `Cannot write to the folder: ${reason}`,
  cannotRead: (reason: string) => `Cannot read the folder: ${reason}`,
  off: 'Not syncing',
  damagedFrame: (line: number) => `Skipped a damaged change on line ${line}`,
  neverChanged: 'no changes yet',
} as const;

/** A random device id: 16 of [a-z0-9], holding no name. */
export function newDeviceId(random: (n: number) => Uint8Array = (n) => crypto.getRandomValues(new Uint8Array(n))): string {
  const alphabet = 'abcdefghijklmnopqrstuvwxyz0123456789';
  return Array.from(random(16), (b) => alphabet[b % alphabet.length]).join('');
}

export interface SyncStatus {
  on: boolean;
  /** Stored ops whose changes are not in the folder yet. */
  waiting: number;
  writeError: string;
  readError: string;
}

/** The state in words. */
export function stateText(status: SyncStatus): string {
  if (!status.on) return syncText.off;
  if (status.writeError) return syncText.cannotWrite(status.writeError);
  if (status.readError) return syncText.cannotRead(status.readError);
  if (status.waiting > 0) return syncText.waiting(status.waiting);
  return syncText.upToDate;
}

/** The number of a log's file name (log-12 → 12), or 0. */
export function logNumber(name: string): number {
  return name.startsWith(LOG_PREFIX) ? Number(name.slice(LOG_PREFIX.length)) || 0 : 0;
}

/** A device's current log: the highest-numbered (compaction writes the next one, then drops the old). */
export function currentLog(files: FolderFile[]): FolderFile | null {
  let best: FolderFile | null = null;
  for (const file of files) if (logNumber(file.name) > 0 && (!best || logNumber(file.name) > logNumber(best.name))) best = file;
  return best;
}

/** Where to read a device's log from: on where the last read ended, or from the start of a new or rewritten file. */
export function readOffset(mark: ReadMark | undefined, log: FolderFile): number {
  if (!mark || mark.file !== log.name || log.size < mark.size) return 0;
  return mark.size;
}

/** The pending ops that were stored: those whose vault revision the stored vault went past. */
export function storedOps(pending: PendingOp[], storedRev: number): PendingOp[] {
  return pending.filter((op) => storedRev > op.base);
}

/** Of the pending ops, those with changes later than `lastLogged` (the latest stamp of this device's log). */
export function notLogged(pending: PendingOp[], lastLogged: string | null): PendingOp[] {
  if (!lastLogged) return pending;
  return pending.filter((op) => op.changes.some((change) => change.at > lastLogged));
}

/** The wall time of a stamp (`{13 digits}-{counter}-{device}`). */
export function stampWall(stamp: string): number {
  return Number(stamp.slice(0, 13)) || 0;
}

export function latestStamp(changes: SyncChange[], after: string | null = null): string | null {
  let best = after;
  for (const change of changes) if (best === null || change.at > best) best = change.at;
  return best;
}

/** An op result that creates every record and body `document` holds: the first log's snapshot. */
export function snapshotResult(document: VaultDocument): { changes: Change[] } {
  const changes: Change[] = [];
  for (const record of document.recs ?? []) {
    const id = (record as { id?: unknown }).id;
    if (typeof id === 'string') changes.push({ kind: 'rec', id, before: null, after: record });
  }
  for (const [id, text] of document.bodies ?? []) changes.push({ kind: 'body', id, before: null, after: text });
  return { changes };
}

/** Log text cut into frames of at most `size` characters, each ending at a line end. */
export function framesOf(text: string, size = 16384): string[] {
  const frames: string[] = [];
  let at = 0;
  while (at < text.length) {
    let end = Math.min(text.length, at + size);
    if (end < text.length) {
      const lineEnd = text.lastIndexOf('\n', end - 1);
      end = lineEnd >= at ? lineEnd + 1 : text.indexOf('\n', end) + 1 || text.length;
    }
    frames.push(text.slice(at, end));
    at = end;
  }
  return frames;
}

export interface DeviceRow {
  device: string;
  name: string;
  last: string;
  own: boolean;
}

/** "4 Jan 2027, 09:15" in the computer's time zone. */
export function changeTime(ms: number, timeZone?: string): string {
  return new Intl.DateTimeFormat('en-GB', {
    day: 'numeric',
    month: 'short',
    year: 'numeric',
    hour: '2-digit',
    minute: '2-digit',
    hour12: false,
    ...(timeZone ? { timeZone } : {}),
  }).format(ms);
}

/** The devices seen in the folder, this one first, each with its name and last change. */
export function deviceRows(
  devices: string[],
  marks: Record<string, ReadMark>,
  own: { device: string; name: string; last: number },
  timeZone?: string,
): DeviceRow[] {
  const rows: DeviceRow[] = [
    { device: own.device, name: own.name, last: own.last ? changeTime(own.last, timeZone) : syncText.neverChanged, own: true },
  ];
  for (const device of devices) {
    if (device === own.device) continue;
    const mark = marks[device];
    rows.push({
      device,
      name: mark?.name || `Device ${device.slice(0, 6)}`,
      last: mark?.last ? changeTime(mark.last, timeZone) : syncText.neverChanged,
      own: false,
    });
  }
  return rows;
}
