// The Time product's palette: its entry search (a core computation over the
// open vault). Its commands come from the command table.
import { callCore } from '../../engine/core';
import type { VaultDocument } from '../../engine/types';
import type { PaletteItem } from './palette-model';

export const PALETTE_LABEL = 'Search time and commands';
export const PALETTE_PLACEHOLDER = 'Search entries, type > for commands or + to draft…';
export const CREATE_LABEL = 'Log time';

/** The most entries the search lists. */
export const ENTRY_LIMIT = 30;

interface EntryRecord {
  id: string;
  desc?: string;
  date?: string;
}

/**
 * The entries whose description or a tag contains `query` (lower-cased; all
 * of them for the empty text): the last 30 in vault order, newest first.
 * `open` takes the chosen entry's id.
 */
export function entrySearch(document: VaultDocument, query: string, open: (id: string) => unknown): PaletteItem[] {
  const found = callCore<EntryRecord[]>('filteredEntries', document, { query });
  return found
    .slice(-ENTRY_LIMIT)
    .reverse()
    .map((entry) => ({
      key: entry.id,
      label: entry.desc || 'Untitled entry',
      icon: 'timer',
      group: 'Entries',
      detail: entry.date,
      run: () => open(entry.id),
    }));
}
