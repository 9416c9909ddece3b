// The workspace's own commands, in the order the palette and the help list
// them. Each names what it does and its key once; the shell supplies the
// functions.
import { closeReasons, isPinned, type CloseMode, type TabsState } from '../tabs/tabs-model';
import type { IconName } from '../icons/icons';
import type { Command, CommandArgs } from './command-table.svelte';

export interface WorkspaceActions {
  newEntry(): unknown;
  newProject(): unknown;
  search(): unknown;
  help(): unknown;
  /** Settles, then shows a time view. */
  showView(view: string): unknown;
  /** Settles, then goes to a place by its address ("#/worktime"). */
  openPlace(href: string): unknown;
  /** Absent when there is no settings panel. */
  settings?: () => unknown;
  /** The reports view, then the report's CSV download. */
  exportCsv(): unknown;
  /** Settings, then its import's file chooser; absent when there is no settings panel. */
  importEntries?: () => unknown;
  /** Asks to close the window the way its close button does; absent without a desktop window. */
  closeWindow?: () => unknown;
  newTab(href?: string): unknown;
  closeActiveTab(): unknown;
  cycleTab(step: 1 | -1): unknown;
  pinTab(id: string): unknown;
  closeTab(id: string): unknown;
  closeTabs(id: string, mode: CloseMode): unknown;
  toggleFocus(): unknown;
  projectsSidebar(): unknown;
  openSidebar(): unknown;
  region(step: 1 | -1): unknown;
  undo(): unknown;
  redo(): unknown;
  back(): unknown;
  forward(): unknown;
}

export interface WorkspaceView {
  focus(): boolean;
  /** The projects view shows its sidebar. */
  sidebarShown(): boolean;
  tabs(): TabsState;
}

/** The tab a tab command acts on: its `tab` argument, else the active tab. */
export function tabArg(args: CommandArgs, state: TabsState): string {
  return typeof args.tab === 'string' ? args.tab : state.active;
}

/** The time views that are commands of their own (Projects is the projects sidebar command). */
const TIME_VIEWS: readonly (readonly [string, string, IconName])[] = [
  ['timer', 'Timer', 'timer'],
  ['timesheet', 'Timesheet', 'calendar'],
  ['reports', 'Reports', 'chart'],
];

export function workspaceCommands(actions: WorkspaceActions, view: WorkspaceView): Command[] {
  const tab = (args: CommandArgs) => tabArg(args, view.tabs());
  const hrefOf = (id: string) => view.tabs().tabs.find((entry) => entry.id === id)?.href;
  const closeSome = (id: string, mode: CloseMode, reason: 'others' | 'right' | 'all', label: string): Command => ({
    id,
    label,
    group: 'Tabs',
    icon: 'x',
    palette: false,
    disabled: (args) => closeReasons(view.tabs(), tab(args))[reason] || null,
    run: (args) => actions.closeTabs(tab(args), mode),
  });
  return [
    {
      id: 'capture',
      label: 'Log time',
      group: 'Workspace',
      key: 'Mod-n',
      aliases: ['Mod-Shift-a'],
      icon: 'pencil',
      keywords: 'new entry task add create',
      run: () => actions.newEntry(),
    },
    { id: 'new-project', label: 'New project', group: 'Workspace', icon: 'folder-plus', keywords: 'create add', run: () => actions.newProject() },
    { id: 'new-tab', label: 'New tab', group: 'Tabs', key: 'Mod-t', icon: 'plus', run: () => actions.newTab() },
    {
      id: 'navigation',
      label: () => (view.sidebarShown() ? 'Hide projects' : 'Show projects'),
      group: 'Navigation',
      key: 'Mod-\\',
      icon: 'timer',
      keywords: 'sidebar navigation views projects',
      run: () => actions.projectsSidebar(),
    },
    {
      id: 'focus-mode',
      label: () => (view.focus() ? 'Exit focus mode' : 'Enter focus mode'),
      group: 'Navigation',
      key: 'Mod-Alt-Shift-f',
      icon: 'focus',
      keywords: 'focus rail',
      run: () => actions.toggleFocus(),
    },
    { id: 'help', label: 'Keyboard shortcuts', group: 'Workspace', key: 'F1', icon: 'keyboard', run: () => actions.help() },
    {
      id: 'settings',
      label: 'Settings',
      group: 'Workspace',
      key: 'Mod-,',
      icon: 'cog',
      keywords: 'preferences',
      available: () => actions.settings !== undefined,
      run: () => actions.settings?.(),
    },
    { id: 'export-csv', label: 'Export CSV', group: 'Workspace', icon: 'download', keywords: 'report download spreadsheet', run: () => actions.exportCsv() },
    {
      id: 'import-entries',
      label: 'Import time entries…',
      group: 'Workspace',
      icon: 'upload',
      keywords: 'timewarrior csv json',
      available: () => actions.importEntries !== undefined,
      run: () => actions.importEntries?.(),
    },
    {
      id: 'close-window',
      label: 'Close window',
      group: 'Workspace',
      key: 'Mod-q',
      icon: 'x',
      keywords: 'quit exit',
      available: () => actions.closeWindow !== undefined,
      run: () => actions.closeWindow?.(),
    },
    ...TIME_VIEWS.map(
      ([view, label, icon]): Command => ({
        id: `view-${view}`,
        label,
        group: 'Places',
        icon,
        keywords: 'view go',
        run: () => actions.showView(view),
      }),
    ),
    {
      id: 'view-worktime',
      label: 'Working time',
      group: 'Places',
      icon: 'calendar-clock',
      keywords: 'balance overtime hours schedule vacation holidays absence',
      run: () => actions.openPlace('#/worktime'),
    },
    { id: 'search', label: 'Search time and commands', group: 'Workspace', key: 'Mod-k', icon: 'search', palette: false, run: () => actions.search() },
    { id: 'close-tab', label: 'Close active tab', group: 'Tabs', key: 'Mod-w', icon: 'x', palette: false, run: () => actions.closeActiveTab() },
    { id: 'next-tab', label: 'Next tab', group: 'Tabs', key: 'Mod-Tab', palette: false, run: () => actions.cycleTab(1) },
    { id: 'previous-tab', label: 'Previous tab', group: 'Tabs', key: 'Mod-Shift-Tab', palette: false, run: () => actions.cycleTab(-1) },
    {
      id: 'lists',
      label: 'Open time sidebar',
      group: 'Navigation',
      key: 'Mod-Shift-e',
      icon: 'folder',
      palette: false,
      run: () => actions.openSidebar(),
    },
    { id: 'region-next', label: 'Focus next app region', group: 'Navigation', key: 'F6', palette: false, run: () => actions.region(1) },
    { id: 'region-previous', label: 'Focus previous app region', group: 'Navigation', key: 'Shift-F6', palette: false, run: () => actions.region(-1) },
    { id: 'back', label: 'Back', group: 'Navigation', key: 'Alt-ArrowLeft', icon: 'cl', palette: false, run: () => actions.back() },
    { id: 'forward', label: 'Forward', group: 'Navigation', key: 'Alt-ArrowRight', icon: 'cr', palette: false, run: () => actions.forward() },
    { id: 'undo', label: 'Undo', group: 'Editing', key: 'Mod-z', palette: false, run: () => actions.undo() },
    { id: 'redo', label: 'Redo', group: 'Editing', key: 'Mod-Shift-z', aliases: ['Mod-y'], palette: false, run: () => actions.redo() },
    {
      id: 'tab-pin',
      label: (args) => (isPinned(view.tabs(), tab(args)) ? 'Unpin tab' : 'Pin tab'),
      group: 'Tabs',
      icon: 'pin',
      palette: false,
      run: (args) => actions.pinTab(tab(args)),
    },
    {
      id: 'tab-duplicate',
      label: 'Duplicate tab',
      group: 'Tabs',
      icon: 'copy',
      palette: false,
      run: (args) => actions.newTab(hrefOf(tab(args))),
    },
    {
      id: 'tab-close',
      label: 'Close tab',
      group: 'Tabs',
      icon: 'x',
      palette: false,
      disabled: (args) => closeReasons(view.tabs(), tab(args)).close || null,
      run: (args) => actions.closeTab(tab(args)),
    },
    closeSome('tab-close-others', 'others', 'others', 'Close other tabs'),
    closeSome('tab-close-right', 'right', 'right', 'Close tabs to the right'),
    closeSome('tab-close-all', 'all', 'all', 'Close all unpinned tabs'),
  ];
}
