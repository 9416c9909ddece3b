import { describe, expect, it } from 'vitest';
import { helpRows } from '../help/help-model';
import { comboFromNotation, helpNotation } from '../keys/combos';
import { TIME_SHORTCUTS } from '../keys/shortcuts';
import { CommandTable, keyHint } from './command-table.svelte';
import { tableFixture } from './fixture';
import { helpShortcuts, menuCommands, paletteCommands } from './surfaces';
import { tabMenuItems, workspaceMenuItems } from '../tabs/tab-menus';
import { paletteResults, parseQuery } from '../palette/palette-model';
import { timeRailTools } from '../rail-tools';
import { workspaceCommands, type WorkspaceActions } from './workspace-commands';

const pinned = { tabs: [{ id: 'p', href: '#/time' }, { id: 'u', href: '#/time?view=reports' }], active: 'p', pins: ['p'] };

describe('the command table', () => {
  it('has exactly one command for every shortcut of the registry, and every id once', () => {
    const { table } = tableFixture();
    for (const shortcut of TIME_SHORTCUTS) {
      expect(table.ids.filter((id) => id === shortcut.id), shortcut.id).toHaveLength(1);
      expect(table.entry(shortcut.id)?.key).toBe(shortcut.key);
    }
    expect(new Set(table.ids).size).toBe(table.ids.length);
  });

  it('refuses a second command under a taken id, and takes registered commands out again', () => {
    const table = new CommandTable();
    const remove = table.register([{ id: 'a', label: 'A', group: 'Workspace', run: () => 1 }]);
    expect(() => table.register([{ id: 'a', label: 'A again', group: 'Workspace', run: () => 2 }])).toThrow(
      'The command "a" is already registered.',
    );
    remove();
    expect(table.ids).toEqual([]);
    expect(() => table.register([{ id: 'a', label: 'A', group: 'Workspace', run: () => 3 }])).not.toThrow();
  });

  it('lists the same label and key for a command in the palette, the help and the menus', () => {
    const { table } = tableFixture();
    const run = table.run.bind(table);
    const palette = new Map(paletteCommands(table, run).map((item) => [item.key, item]));
    const help = new Map(helpRows(helpShortcuts(table), [], false).map((row) => [row.label, row.keys]));
    const menus = [...workspaceMenuItems(table, run), ...tabMenuItems(table, run, 'a')].filter((item) => !item.separator);
    for (const entry of table.list()) {
      const inPalette = palette.get(entry.id);
      if (inPalette) expect([inPalette.label, inPalette.hint]).toEqual([entry.label, entry.hint]);
      if (entry.key) expect(help.get(entry.label)).toBe(helpNotation(entry.key, false));
    }
    for (const item of menus) {
      const entry = table.list().find((candidate) => candidate.label === item.label);
      expect(entry, item.label).toBeDefined();
      // The tab menu's Close shows the key that closes the active tab.
      if (item.id !== 'close') expect(item.kbd).toBe(entry!.combo);
    }
    expect(palette.get('navigation')).toMatchObject({ label: 'Show projects', hint: 'Ctrl/⌘ \\' });
    expect(help.get('Show projects')).toBe('Ctrl + \\');
  });

  it.each([
    ['Mod-n', 'Ctrl/⌘ N', 'mod+n'],
    ['Mod-Shift-Tab', 'Ctrl/⌘ Shift Tab', 'mod+shift+tab'],
    ['Mod-\\', 'Ctrl/⌘ \\', 'mod+backslash'],
    ['F1', 'F1', 'f1'],
    ['Shift-F6', 'Shift F6', 'shift+f6'],
  ])('shows the key %s as the hint %s', (notation, hint, combo) => {
    expect(keyHint(notation)).toBe(hint);
    expect(comboFromNotation(notation)).toBe(combo);
  });

  it.each([
    ['tab-close', { tab: 'p' }, 'Unpin this tab first.'],
    ['tab-close-others', { tab: 'u' }, 'No other unpinned tabs.'],
    ['tab-close-right', { tab: 'u' }, 'No unpinned tabs to the right.'],
  ])('refuses %s %j with its reason, in the menus and when run', async (id, args, reason) => {
    const { table, calls } = tableFixture(pinned);
    expect(table.entry(id, args)?.disabled).toBe(reason);
    expect(menuCommands(table, table.run.bind(table), [id], args)[0]?.disabled).toBe(reason);
    expect(await table.run(id, args)).toEqual({ ok: false, error: reason });
    expect(calls).toEqual([]);
  });

  it('runs a command by id with its arguments, and answers an unknown or absent one', async () => {
    const { table, calls, state } = tableFixture(pinned);
    expect(await table.run('tab-close-all')).toEqual({ ok: true, value: undefined });
    expect(await table.run('tab-duplicate', { tab: 'u' })).toEqual({ ok: true, value: undefined });
    expect(await table.run('tab-pin', { tab: 'u' })).toMatchObject({ ok: true });
    expect(calls).toEqual(['closeTabs:p:all', 'newTab:#/time?view=reports', 'pinTab:u']);
    expect(await table.run('nothing')).toEqual({ ok: false, error: 'There is no command "nothing".' });
    state.settings = false;
    expect(table.entry('settings')).toBeNull();
    expect(table.press('settings')).toBe(false);
  });

  it('follows the state in its labels', () => {
    const { table, state } = tableFixture(pinned);
    expect([table.entry('navigation')?.label, table.entry('focus-mode')?.label]).toEqual(['Show projects', 'Enter focus mode']);
    state.sidebarShown = true;
    state.focus = true;
    expect([table.entry('navigation')?.label, table.entry('focus-mode')?.label]).toEqual(['Hide projects', 'Exit focus mode']);
    expect([table.entry('tab-pin', { tab: 'p' })?.label, table.entry('tab-pin', { tab: 'u' })?.label]).toEqual([
      'Unpin tab',
      'Pin tab',
    ]);
  });

  it.each([
    ['> reports', 'Reports', 'showView:reports'],
    ['> timesheet', 'Timesheet', 'showView:timesheet'],
    ['> timer', ['Timer', 'Start or stop the timer', 'Stop timer'], 'showView:timer'],
    ['> projects', 'Show projects', 'projectsSidebar'],
    ['> backup', ['Back up', 'Restore backup'], 'backup'],
    ['> log time', 'Log time', 'newEntry'],
    ['> quit', 'Close window', 'closeWindow'],
    ['> export', 'Export CSV', 'exportCsv'],
    ['> import', 'Import time entries…', 'importEntries'],
  ])('finds %j in the palette as %j, which runs its command', async (typed, label, call) => {
    const { table, calls } = tableFixture();
    const commands = paletteCommands(table, table.run.bind(table));
    const found = paletteResults(parseQuery(typed, 'all', false), { search: () => [], commands, createLabel: '' });
    expect(found.map((item) => item.label)).toEqual([label].flat());
    await found[0]!.run();
    expect(calls).toEqual([call]);
  });

  it('calls Ctrl+N by the rail tool\'s name in the help and the palette', () => {
    const { table } = tableFixture();
    const rail = timeRailTools('timer', { newEntry: () => {}, switchView: () => {}, projectsSidebar: () => {} });
    const name = rail.find((tool) => tool.id === 'capture')!.label;
    const help = helpRows(helpShortcuts(table), [], false).find((row) => row.keys === 'Ctrl + N');
    const palette = paletteCommands(table, table.run.bind(table)).find((item) => item.key === 'capture');
    expect([help?.label, palette?.label, table.entry('capture')?.hint]).toEqual([name, name, 'Ctrl/⌘ N']);
  });

  it('offers closing the window only where there is a window to close', () => {
    const { table } = tableFixture();
    expect(table.entry('close-window')).toMatchObject({ label: 'Close window', hint: 'Ctrl/⌘ Q' });
    const bare = new CommandTable(TIME_SHORTCUTS);
    bare.register(workspaceCommands({} as WorkspaceActions, { focus: () => false, sidebarShown: () => false, tabs: () => pinned }));
    expect(bare.entry('close-window')).toBeNull();
    expect(bare.press('close-window')).toBe(false);
  });

  it('lists Back and Forward in the help with their keys', () => {
    const { table } = tableFixture();
    const rows = helpRows(helpShortcuts(table), [], false).filter((row) => row.label === 'Back' || row.label === 'Forward');
    expect(rows).toEqual([
      { label: 'Back', keys: 'Alt + ←', group: 'Navigation' },
      { label: 'Forward', keys: 'Alt + →', group: 'Navigation' },
    ]);
    expect(table.entry('back')?.hint).toBe('Alt ←');
  });
});
