// The items of the tab menu ("Tab actions") and the workspace menu ("Tabs and
// workspace actions"), all commands of the table.
import { menuCommands, type RunCommand } from '../commands/surfaces';
import type { CommandTable } from '../commands/command-table.svelte';
import type { MenuItem } from '../menus/menu-model';
import { SEPARATOR } from '../menus/menu-model';
import type { MenuStore } from '../menus/menu-store.svelte';

export const TAB_MENU_LABEL = 'Tab actions';
export const WORKSPACE_MENU_LABEL = 'Tabs and workspace actions';

export function tabMenuItems(table: CommandTable, run: RunCommand, id: string): MenuItem[] {
  return menuCommands(
    table,
    run,
    [
      { command: 'tab-pin', item: 'pin' },
      { command: 'tab-duplicate', item: 'duplicate' },
      SEPARATOR,
      { command: 'tab-close', item: 'close', keyOf: 'close-tab' },
      { command: 'tab-close-others', item: 'close-others' },
      { command: 'tab-close-right', item: 'close-right' },
    ],
    { tab: id },
  );
}

export function workspaceMenuItems(table: CommandTable, run: RunCommand): MenuItem[] {
  return menuCommands(table, run, [
    'new-tab',
    'capture',
    { command: 'tab-close-all', item: 'close-all' },
    SEPARATOR,
    'navigation',
    'focus-mode',
    'help',
    'settings',
    'backup',
    'lock',
  ]);
}

/** Opens the two menus from the press on the button that asks for one. */
export function tabMenus(table: CommandTable, run: RunCommand, store: Pick<MenuStore, 'show'>) {
  const pressed = (event: Event) => (event.currentTarget instanceof HTMLElement ? event.currentTarget : null);
  return {
    /** At the tab itself (its link), so focus returns to the tab when the menu closes. */
    tab(event: Event, id: string): void {
      const button = pressed(event);
      const anchor = button?.closest('[data-tab-id]')?.querySelector<HTMLElement>('[role="tab"]') ?? button;
      if (anchor) store.show(anchor, tabMenuItems(table, run, id), TAB_MENU_LABEL);
    },
    workspace(event: Event): void {
      const button = pressed(event);
      if (button) store.show(button, workspaceMenuItems(table, run), WORKSPACE_MENU_LABEL);
    },
  };
}
