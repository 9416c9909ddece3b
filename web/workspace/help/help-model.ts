// The keyboard help as data: one row per command with a key, the general keys
// of lists and menus, the search filter and the sections in their order.
import { helpNotation, isApplePlatform, platformText } from '../keys/combos';

/** A command with a key, as the help lists it. */
export interface HelpShortcut {
  label: string;
  /** Registry notation, such as "Mod-Shift-z". */
  key: string;
  group: string;
}

export interface HelpRow {
  label: string;
  keys: string;
  group: string;
}

export interface HelpSection {
  group: string;
  rows: HelpRow[];
}

export const GENERAL_GROUP = 'Lists & menus';
export const TIME_HELP_GROUPS = ['Workspace', 'Tabs', 'Navigation', 'Tasks', 'Editing'];
export const TIME_HELP_INTRO = 'Track and review your time from the keyboard.';
export const DEFAULT_HELP_INTRO = 'Navigate and organise without leaving the keyboard.';

/** Keys that every list and menu knows, shown after the commands' own. */
export const GENERAL_KEYS: readonly Omit<HelpRow, 'group'>[] = [
  { label: 'Lock protected vault', keys: 'Ctrl / ⌘ + Shift + L' },
  { label: 'Move focus / move back', keys: 'Tab / Shift + Tab' },
  { label: 'Move through a list or menu', keys: '↑ ↓ · Home / End' },
  { label: 'Open focused item / activate button', keys: 'Enter / Space' },
  { label: 'Actions for focused entry', keys: 'Shift + F10 / Menu key' },
  { label: 'Reorder tab', keys: 'Alt + Shift + ← / →' },
  { label: 'Reorder rail tool / switch rail area', keys: 'Alt + Shift + ↑ ↓ / ← →' },
  { label: 'Close top menu or cancel edit', keys: 'Escape' },
];

/** Every row of the help: the commands' keys, then any extra rows, then the general keys. */
export function helpRows(
  shortcuts: readonly HelpShortcut[],
  extra: readonly HelpRow[] = [],
  apple: boolean = isApplePlatform(),
): HelpRow[] {
  return [
    ...shortcuts.map((shortcut) => ({ label: shortcut.label, keys: helpNotation(shortcut.key, apple), group: shortcut.group })),
    ...extra,
    ...GENERAL_KEYS.map((row) => ({ ...row, keys: platformText(row.keys, apple), group: GENERAL_GROUP })),
  ];
}

/** The sections for a search text, in the given group order then "Lists & menus"; empty sections left out. */
export function helpSections(rows: readonly HelpRow[], search: string, groups: readonly string[]): HelpSection[] {
  const needle = search.trim().toLowerCase();
  const kept = rows.filter((row) => `${row.label} ${row.group} ${row.keys}`.toLowerCase().includes(needle));
  const order = [...groups.filter((group) => group !== GENERAL_GROUP), GENERAL_GROUP];
  return order
    .map((group) => ({ group, rows: kept.filter((row) => row.group === group) }))
    .filter((section) => section.rows.length > 0);
}
