// The items of the tab menu ("Tab actions") and the workspace menu ("Tabs and
// workspace actions").
import type { MenuItem } from '../menus/menu-model';
import { SEPARATOR } from '../menus/menu-model';
import type { RootCommand } from '../root-commands';
import { closeReasons, isPinned, type CloseMode, type TabsState } from './tabs-model';

export const TAB_MENU_LABEL = 'Tab actions';
export const WORKSPACE_MENU_LABEL = 'Tabs and workspace actions';

export interface TabMenuActions {
  pin(id: string): void;
  duplicate(id: string): void;
  close(id: string): void;
  closeSeveral(id: string, mode: CloseMode): void;
}

export function tabMenuItems(state: TabsState, id: string, actions: TabMenuActions): MenuItem[] {
  const reasons = closeReasons(state, id);
  return [
    { id: 'pin', label: isPinned(state, id) ? 'Unpin tab' : 'Pin tab', icon: 'pin', run: () => actions.pin(id) },
    { id: 'duplicate', label: 'Duplicate tab', icon: 'copy', run: () => actions.duplicate(id) },
    SEPARATOR,
    { id: 'close', label: 'Close tab', icon: 'x', kbd: 'mod+w', disabled: reasons.close, run: () => actions.close(id) },
    {
      id: 'close-others',
      label: 'Close other tabs',
      icon: 'x',
      disabled: reasons.others,
      run: () => actions.closeSeveral(id, 'others'),
    },
    {
      id: 'close-right',
      label: 'Close tabs to the right',
      icon: 'x',
      disabled: reasons.right,
      run: () => actions.closeSeveral(id, 'right'),
    },
  ];
}

export interface WorkspaceMenuActions {
  newTab(): void;
  newEntry(): void;
  closeAll(): void;
  projectsSidebar(): void;
  toggleFocus(): void;
  help(): void;
  settings?: () => void;
}

export interface WorkspaceMenuState {
  tabs: TabsState;
  /** The projects view shows its sidebar. */
  sidebarShown: boolean;
  focus: boolean;
  /** The root's commands; "Back up" and "Lock" join the menu when given. */
  root: readonly RootCommand[];
}

export function workspaceMenuItems(state: WorkspaceMenuState, actions: WorkspaceMenuActions): MenuItem[] {
  const items: MenuItem[] = [
    { id: 'new-tab', label: 'New tab', icon: 'plus', kbd: 'mod+t', run: actions.newTab },
    { id: 'capture', label: 'New entry', icon: 'pencil', kbd: 'mod+n', run: actions.newEntry },
    {
      id: 'close-all',
      label: 'Close all unpinned tabs',
      icon: 'x',
      disabled: closeReasons(state.tabs, state.tabs.active).all,
      run: actions.closeAll,
    },
    SEPARATOR,
    {
      id: 'sidebar',
      label: state.sidebarShown ? 'Hide projects' : 'Show projects',
      icon: 'timer',
      run: actions.projectsSidebar,
    },
    {
      id: 'focus',
      label: state.focus ? 'Exit focus mode' : 'Enter focus mode',
      icon: 'sidebar',
      run: actions.toggleFocus,
    },
    { id: 'help', label: 'Keyboard shortcuts', icon: 'keyboard', kbd: 'f1', run: actions.help },
  ];
  if (actions.settings) items.push({ id: 'settings', label: 'Settings', icon: 'cog', run: actions.settings });
  for (const id of ['backup', 'lock']) {
    const command = state.root.find((entry) => entry.id === id);
    if (command) items.push({ id: `app:${id}`, label: command.label, icon: command.icon, run: command.run });
  }
  return items;
}
