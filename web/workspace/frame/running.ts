// The running timer entry, as the core finds it in the open document. The
// shell mentions it on the time views other than the timer.
import { callCore } from '../../engine/core';
import type { VaultDocument } from '../../engine/types';

export interface RunningEntry {
  id?: string;
  /** The entry's description, empty or absent when it has none. */
  desc?: string | null;
}

/** The running entry of `document`, or null (also when the core cannot say). */
export function runningEntryOf(document: VaultDocument): RunningEntry | null {
  try {
    return callCore<RunningEntry | null>('runningEntry', document) ?? null;
  } catch {
    return null;
  }
}

/**
 * The running entry to mention on a view: none on the timer (which shows it
 * itself) or without an open document. The document is read only when needed.
 */
export function runningToMention(
  view: string,
  document: () => VaultDocument | null,
  find: (document: VaultDocument) => RunningEntry | null = runningEntryOf,
): RunningEntry | null {
  if (view === 'timer') return null;
  const open = document();
  if (!open) return null;
  try {
    return find(open);
  } catch {
    return null;
  }
}
