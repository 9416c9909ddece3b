// The Time product's palette: its entry search (a core computation over the
// open vault) and its commands.
import { callCore } from '../../engine/core';
import type { VaultDocument } from '../../engine/types';
import type { RootCommand } from '../root-commands';
import type { PaletteItem } from './palette-model';

export const PALETTE_LABEL = 'Search time and commands';
export const PALETTE_PLACEHOLDER = 'Search entries, type > for commands or + to draft…';
export const CREATE_LABEL = 'New entry';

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

export interface TimeCommandActions {
  newEntry(): unknown;
  newProject(): unknown;
  newTab(): unknown;
  projectsSidebar(): unknown;
  toggleFocus(): unknown;
  help(): unknown;
  /** Absent when the root gives no settings panel. */
  settings?: () => unknown;
}

export interface TimeCommandState {
  /** The projects view shows its sidebar. */
  sidebarShown: boolean;
  focus: boolean;
}

/** The Time commands, then the root's, all in the group "Commands". */
export function timeCommands(
  state: TimeCommandState,
  actions: TimeCommandActions,
  root: readonly RootCommand[] = [],
): PaletteItem[] {
  const group = 'Commands';
  const items: PaletteItem[] = [
    { key: 'capture', label: 'New entry', icon: 'pencil', group, hint: 'Ctrl/⌘ N', keywords: 'new task add create', run: actions.newEntry },
    { key: 'new-project', label: 'New project', icon: 'folder-plus', group, keywords: 'create add', run: actions.newProject },
    { key: 'new-tab', label: 'New tab', icon: 'plus', group, hint: 'Ctrl/⌘ T', run: actions.newTab },
    {
      key: 'sidebar',
      label: state.sidebarShown ? 'Hide projects' : 'Show projects',
      icon: 'timer',
      // The key of the command it runs (the projects sidebar command).
      hint: 'Ctrl/⌘ \\',
      keywords: 'sidebar navigation views projects',
      run: actions.projectsSidebar,
    },
    {
      key: 'focus',
      label: state.focus ? 'Exit focus mode' : 'Enter focus mode',
      icon: 'sidebar',
      group,
      keywords: 'focus rail',
      run: actions.toggleFocus,
    },
    { key: 'help', label: 'Keyboard shortcuts', icon: 'keyboard', group, hint: 'F1', run: actions.help },
  ].map((item) => ({ group, ...item }) as PaletteItem);
  if (actions.settings) {
    items.push({ key: 'settings', label: 'Settings', icon: 'cog', group, hint: 'Ctrl/⌘ ,', keywords: 'preferences', run: actions.settings });
  }
  for (const command of root) {
    items.push({ key: `app:${command.id}`, label: command.label, icon: command.icon, group, hint: command.hint, run: command.run });
  }
  return items;
}
