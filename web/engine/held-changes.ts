// A reader's copy of the held document, brought up to date from what the
// core says its last adopted change did, instead of reading megabytes again.
import type { ActivityEntry, VaultDocument, VaultMeta } from './types';

/** What the core's last adopted change did: entries by their place in the adopted document. */
export interface HeldChanges {
  recs: [number, Record<string, unknown>][];
  bodies: [number, [string, string]][];
  activity: ActivityEntry[];
  meta: VaultMeta;
  /** Present when the preferences were replaced. */
  prefs?: Record<string, unknown> | null;
}

/** Puts each changed entry in its place; false when a place does not fit the list. */
function placed<T>(list: T[], changes: [number, T][], key: (entry: T) => unknown): boolean {
  for (const [index, entry] of changes) {
    if (!Number.isInteger(index) || index < 0 || index > list.length) return false;
    // A replaced entry keeps its identifier; a new one goes at the end.
    if (index < list.length && key(list[index] as T) !== key(entry)) return false;
    list[index] = entry;
  }
  return true;
}

/**
 * The document after the changes, as a new object that shares every entry
 * that did not change (the old one is left as it was); null when the changes
 * do not fit this document, so that it must be read again.
 */
export function withChanges(document: VaultDocument, changes: HeldChanges): VaultDocument | null {
  const recs = [...(document.recs ?? [])];
  const bodies = [...(document.bodies ?? [])];
  if (!placed(recs, changes.recs, (rec) => rec?.id)) return null;
  if (!placed(bodies, changes.bodies, (body) => body?.[0])) return null;
  const next: VaultDocument = {
    ...document,
    recs,
    bodies,
    activity: [...(document.activity ?? []), ...changes.activity],
    meta: changes.meta,
  };
  if ('prefs' in changes) {
    if (changes.prefs) next.prefs = changes.prefs;
    else delete next.prefs;
  }
  return next;
}
