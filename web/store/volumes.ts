// Sealed volumes as the store keeps them: what the backend asks of the
// keeper to read one and to write a move or an edit, and the words that
// name one in messages.
import type { DocumentBytes } from '../engine/engine';
import type { VaultDocument } from '../engine/types';
import type { Alongside } from './db';

/** One volume document to store under its key. */
export interface VolumePart {
  key: string;
  document: DocumentBytes;
}

/** A write of the live document with volumes, stored in one transaction. */
export interface StoredVolumeWrite {
  live: DocumentBytes;
  /** Values kept with the vault, stored in the same transaction. */
  also?: Alongside;
  volumes: readonly VolumePart[];
  removed: readonly string[];
}

/** What the backend needs to keep closed years in volumes. */
export interface VolumeStore {
  /** Decrypts and parses the volume `key`; the caller checks it against the live document. */
  open(key: string): Promise<VaultDocument>;
  /** Stores the live document, the volumes and the removals at once, or nothing. */
  save(write: StoredVolumeWrite): Promise<void>;
}

const MONTHS = [
  'January',
  'February',
  'March',
  'April',
  'May',
  'June',
  'July',
  'August',
  'September',
  'October',
  'November',
  'December',
];

/** "2019" for the key "2019", "January–June 2019" for "2019.01-06". */
export function volumeLabel(key: string): string {
  const months = /^(\d{4})\.(\d{2})-(\d{2})$/.exec(key);
  if (!months) return key;
  const first = MONTHS[Number(months[2]) - 1];
  const last = MONTHS[Number(months[3]) - 1];
  if (!first || !last) return key;
  return first === last ? `${first} ${months[1]}` : `${first}–${last} ${months[1]}`;
}

export const volumeMessages = {
  damaged: (key: string) => `Volume ${volumeLabel(key)} cannot be read. Restore a backup that holds it.`,
  missing: (key: string) => `Volume ${volumeLabel(key)} is missing. Restore a backup that holds it.`,
  opening: (key: string) => `Opening ${volumeLabel(key)}…`,
} as const;

/** The most entries the core's palette search lists (the newest that match). */
export const PALETTE_ENTRIES = 30;

/**
 * The days whose volumes a search must read, given the entries it found
 * without them (newest first, each with its date): every year while it
 * found fewer than the search lists, else only the days from its oldest
 * hit on, since older sealed entries could not make the list. Null: all.
 */
export function searchReach(entryDates: readonly string[]): { from: string; to: string } | null {
  if (entryDates.length < PALETTE_ENTRIES) return null;
  let oldest = entryDates[0]!;
  for (const date of entryDates) if (date < oldest) oldest = date;
  return { from: oldest, to: '9999-12-31' };
}
