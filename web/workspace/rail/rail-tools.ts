// The tools of the workspace rail: the Time tools above, the root's utilities
// below, and the lock tool always last.
import { keyHint } from '../commands/command-table.svelte';
import type { IconName } from '../icons/icons';
import { ariaKeyShortcuts } from '../keys/combos';

export interface RailTool {
  id: string;
  label: string;
  icon: IconName;
  /** Tooltip text; the label when absent. */
  hint?: string;
  pressed?: boolean;
  expanded?: boolean;
  /** Shortcut description for assistive technology, such as "Control+n Meta+n". */
  keys?: string;
  disabled?: boolean;
  run: () => void;
}

export interface RailOrder {
  top: string[];
  bottom: string[];
}

/** The rail's order until someone arranges it. */
export const DEFAULT_RAIL_ORDER: RailOrder = {
  top: ['capture', 'search', 'timer', 'timesheet', 'reports', 'worktime', 'projects'],
  bottom: ['theme', 'settings', 'lock'],
};

export interface TimeRailActions {
  newEntry(): void;
  switchView(view: string): void;
  /** The projects sidebar command: toggles the sidebar in the projects view, else opens that view. */
  projectsSidebar(): void;
}

/** The key of a command in registry notation, undefined when it has none. */
export type KeyOf = (command: string) => string | undefined;

/** A tool's tooltip and assistive key text for the key of its command, if it has one. */
function withKey(tool: RailTool, command: string, name: string, keyOf: KeyOf): RailTool {
  const key = keyOf(command);
  return key === undefined ? tool : { ...tool, hint: `${name} · ${keyHint(key)}`, keys: ariaKeyShortcuts(key) };
}

/**
 * The Time product's tools for the current view; `sidebarShown` tells
 * whether the projects view shows its sidebar. The `search` tool joins them
 * with the command palette.
 */
export function timeRailTools(
  view: string,
  actions: TimeRailActions,
  sidebarShown = false,
  keyOf: KeyOf = () => undefined,
): RailTool[] {
  const viewTool = (id: string, label: string, icon: IconName): RailTool => ({
    id,
    label,
    icon,
    pressed: view === id,
    run: () => actions.switchView(id),
  });
  return [
    withKey({ id: 'capture', label: 'Log time', icon: 'plus', run: actions.newEntry }, 'capture', 'Log time', keyOf),
    viewTool('timer', 'Timer', 'timer'),
    viewTool('timesheet', 'Timesheet', 'calendar'),
    viewTool('reports', 'Reports', 'chart'),
    viewTool('worktime', 'Working time', 'calendar-clock'),
    {
      ...viewTool('projects', 'Projects', 'folder'),
      expanded: view === 'projects' && sidebarShown,
      run: actions.projectsSidebar,
    },
  ];
}

/**
 * The whole rail: the search tool, the Time tools for the view and the
 * root's utilities. Each Time tool runs its command by id; a tool whose
 * command has a key shows that key (`keyOf`, from the command table).
 */
export function railTools(
  view: string,
  sidebarShown: boolean,
  run: (command: string) => void,
  utilities: readonly RailTool[],
  keyOf: KeyOf = () => undefined,
): RailTool[] {
  return [
    withKey(
      { id: 'search', label: 'Search time and commands', icon: 'search', run: () => run('search') },
      'search',
      'Search',
      keyOf,
    ),
    ...timeRailTools(
      view,
      {
        newEntry: () => run('capture'),
        switchView: (next) => run(`view-${next}`),
        projectsSidebar: () => run('navigation'),
      },
      sidebarShown,
      keyOf,
    ),
    ...utilities.map((tool) => withKey(tool, tool.id, tool.label, keyOf)),
  ];
}

/** The tools of each rail group in order, skipping ids without a tool; `lock` is shown apart, last. */
export function railGroups(
  tools: readonly RailTool[],
  order: RailOrder = DEFAULT_RAIL_ORDER,
): { top: RailTool[]; bottom: RailTool[]; lock: RailTool | null } {
  const byId = new Map(tools.map((tool) => [tool.id, tool]));
  const pick = (ids: readonly string[]) =>
    ids.filter((id) => id !== 'lock').flatMap((id) => (byId.has(id) ? [byId.get(id)!] : []));
  return { top: pick(order.top), bottom: pick(order.bottom), lock: byId.get('lock') ?? null };
}
