// The items of the tab menu ("Tab actions") and the workspace menu ("Tabs and
// workspace actions"), all commands of the table.
import { menuCommands, type RunCommand } from '../commands/surfaces';
import type { CommandTable } from '../commands/command-table.svelte';
import type { MenuItem } from '../menus/menu-model';
import { SEPARATOR } from '../menus/menu-model';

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
