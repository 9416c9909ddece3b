// The tools of the workspace rail: the Time tools above, the root's utilities
// below, and the lock tool always last.
import type { IconName } from './icons';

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
  top: ['capture', 'search', 'timer', 'timesheet', 'reports', 'projects'],
  bottom: ['theme', 'settings', 'lock'],
};

export interface TimeRailActions {
  newEntry(): void;
  switchView(view: string): void;
  /** The projects sidebar command: toggles the sidebar in the projects view, else opens that view. */
  projectsSidebar(): void;
}

/**
 * The Time product's tools for the current view; `sidebarShown` tells
 * whether the projects view shows its sidebar. The `search` tool joins them
 * with the command palette.
 */
export function timeRailTools(view: string, actions: TimeRailActions, sidebarShown = false): RailTool[] {
  const viewTool = (id: string, label: string, icon: IconName): RailTool => ({
    id,
    label,
    icon,
    pressed: view === id,
    run: () => actions.switchView(id),
  });
  return [
    {
      id: 'capture',
      label: 'Log time',
      icon: 'plus',
      hint: 'Log time · Ctrl/⌘ N',
      keys: 'Control+n Meta+n',
      run: actions.newEntry,
    },
    viewTool('timer', 'Timer', 'timer'),
    viewTool('timesheet', 'Timesheet', 'calendar'),
    viewTool('reports', 'Reports', 'chart'),
    {
      ...viewTool('projects', 'Projects', 'folder'),
      expanded: view === 'projects' && sidebarShown,
      run: actions.projectsSidebar,
    },
  ];
}

/**
 * The whole rail: the search tool, the Time tools for the view and the
 * root's utilities. The search, capture and projects tools run their
 * commands by id.
 */
export function railTools(
  view: string,
  sidebarShown: boolean,
  run: (command: string) => void,
  switchView: (view: string) => void,
  utilities: readonly RailTool[],
): RailTool[] {
  return [
    {
      id: 'search',
      label: 'Search time and commands',
      icon: 'search',
      hint: 'Search · Ctrl/⌘ K',
      keys: 'Control+k Meta+k',
      run: () => run('search'),
    },
    ...timeRailTools(
      view,
      { newEntry: () => run('capture'), switchView, projectsSidebar: () => run('navigation') },
      sidebarShown,
    ),
    ...utilities,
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
