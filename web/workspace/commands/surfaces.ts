// The command table as each list shows it: palette items, help rows and
// menu items, all with the command's one label and key.
import type { HelpShortcut } from '../help/help-model';
import type { MenuItem } from '../menus/menu-model';
import type { PaletteItem } from '../palette/palette-model';
import type { CommandArgs, CommandEntry, CommandResult, CommandTable } from './command-table.svelte';

/** Runs a command by id; the shell reports a refusal. */
export type RunCommand = (id: string, args?: CommandArgs) => Promise<CommandResult>;

export const PALETTE_GROUP = 'Commands';

/** The palette's commands: every available command offered there, in table order. */
export function paletteCommands(table: CommandTable, run: RunCommand): PaletteItem[] {
  return table
    .list()
    .filter((entry) => entry.palette)
    .map((entry) => ({
      key: entry.id,
      label: entry.label,
      icon: entry.icon ?? 'more',
      group: PALETTE_GROUP,
      hint: entry.hint,
      keywords: entry.keywords,
      run: () => run(entry.id),
    }));
}

/** The help's rows: every available command with a key. */
export function helpShortcuts(table: CommandTable): HelpShortcut[] {
  return table
    .list()
    .filter((entry): entry is CommandEntry & { key: string } => entry.key !== undefined)
    .map((entry) => ({ label: entry.label, key: entry.key, group: entry.group }));
}

export interface MenuCommand {
  /** The command's id. */
  command: string;
  /** The item's own id (its `data-cmd`), the command's when absent. */
  item?: string;
  /** Another command whose key the item shows, such as Ctrl+W on the active tab's Close. */
  keyOf?: string;
}

/** Menu items for commands (absent ones left out), each run with `args`. */
export function menuCommands(
  table: CommandTable,
  run: RunCommand,
  commands: readonly (MenuCommand | string | MenuItem)[],
  args: CommandArgs = {},
): MenuItem[] {
  return commands.flatMap((spec): MenuItem[] => {
    if (typeof spec === 'object' && 'label' in spec) return [spec];
    const { command, item, keyOf } = typeof spec === 'string' ? { command: spec } : spec;
    const entry = table.entry(command, args);
    if (!entry) return [];
    const combo = keyOf ? table.entry(keyOf)?.combo : entry.combo;
    return [
      {
        id: item ?? entry.id,
        label: entry.label,
        icon: entry.icon,
        kbd: combo,
        disabled: entry.disabled,
        run: () => void run(command, args),
      },
    ];
  });
}
