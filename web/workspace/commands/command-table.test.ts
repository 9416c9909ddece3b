import { describe, expect, it } from 'vitest';
import { helpRows } from '../help/help-model';
import { comboFromNotation, helpNotation } from '../keys/combos';
import { CommandTable, keyHint } from './command-table.svelte';
import { tableFixture } from './fixture';
import { helpShortcuts, menuCommands, paletteCommands } from './surfaces';
import { tabMenuItems, workspaceMenuItems } from '../tabs/tab-menus';
import { paletteResults, parseQuery } from '../palette/palette-model';
import { timeRailTools } from '../rail/rail-tools';
import { workspaceCommands, type WorkspaceActions } from './workspace-commands';

/** Every key of the workspace, with the command it runs and its further keys. */
const KEYS: readonly (readonly [string, string, ...string[]])[] = [
  ['settings', 'Mod-,'],
  ['help', 'F1'],
  ['search', 'Mod-k'],
  ['capture', 'Mod-n', 'Mod-Shift-a'],
  ['timer-toggle', 'Mod-Shift-s'],
  ['close-window', 'Mod-q'],
  ['new-tab', 'Mod-t'],
  ['close-tab', 'Mod-w'],
  ['next-tab', 'Mod-Tab'],
  ['previous-tab', 'Mod-Shift-Tab'],
  ['focus-mode', 'Mod-Alt-Shift-f'],
  ['navigation', 'Mod-\\'],
  ['lists', 'Mod-Shift-e'],
  ['region-next', 'F6'],
  ['region-previous', 'Shift-F6'],
  ['back', 'Alt-ArrowLeft'],
  ['forward', 'Alt-ArrowRight'],
  ['undo', 'Mod-z'],
  ['redo', 'Mod-Shift-z', 'Mod-y'],
];

const pinned = { tabs: [{ id: 'p', href: '#/time' }, { id: 'u', href: '#/time?view=reports' }], active: 'p', pins: ['p'] };

describe('the command table', () => {
  it('runs exactly one command for every key and alias, and has every id once', () => {
    const { table } = tableFixture();
    for (const [id, key, ...aliases] of KEYS) {
      expect(table.ids.filter((taken) => taken === id), id).toHaveLength(1);
      expect(table.entry(id)?.key).toBe(key);
      for (const notation of [key, ...aliases]) expect(table.commandForKey(comboFromNotation(notation)), notation).toBe(id);
    }
    const keyed = table.list().filter((entry) => entry.key !== undefined);
    expect(keyed.map((entry) => entry.id).sort()).toEqual(KEYS.map(([id]) => id).sort());
    expect(new Set(table.ids).size).toBe(table.ids.length);
  });

  it.each([
    ['its key', { key: 'Mod-n' }, 'The key Mod-n of the command "mine" already runs the command "capture".'],
    ['an alias', { key: 'Mod-j', aliases: ['Mod-Shift-a'] }, 'The key Mod-Shift-a of the command "mine" already runs the command "capture".'],
    ['a key written otherwise', { key: 'mod-Y' }, 'The key mod-Y of the command "mine" already runs the command "redo".'],
  ])('refuses a command whose %s another command already runs', (_name, keys, error) => {
    const { table } = tableFixture();
    const ids = table.ids;
    expect(() => table.register([{ id: 'mine', label: 'Mine', group: 'Workspace', ...keys, run: () => 1 }])).toThrow(error);
    expect(table.ids).toEqual(ids);
    expect(table.commandForKey('mod+j')).toBeUndefined();
  });

  it('refuses two commands of one registration with the same key, and frees a key when its command goes', () => {
    const table = new CommandTable();
    const twice = [
      { id: 'a', label: 'A', group: 'Workspace' as const, key: 'F2', run: () => 1 },
      { id: 'b', label: 'B', group: 'Workspace' as const, key: 'F2', run: () => 2 },
    ];
    expect(() => table.register(twice)).toThrow('The key F2 of the command "b" already runs the command "a".');
    expect(table.ids).toEqual([]);
    const remove = table.register(twice.slice(0, 1));
    remove();
    expect(table.commandForKey('f2')).toBeUndefined();
    table.register(twice.slice(1));
    expect(table.commandForKey('f2')).toBe('b');
  });

  it('shows a command added later in the keys, the palette and the help, and takes it out of all three again', () => {
    const { table } = tableFixture();
    const remove = table.register([{ id: 'mine', label: 'Start a break', group: 'Workspace', key: 'Mod-Shift-b', run: () => 1 }]);
    const shown = () => ({
      key: table.commandForKey('mod+shift+b'),
      palette: paletteCommands(table, table.run.bind(table)).find((item) => item.key === 'mine')?.hint,
      help: helpRows(helpShortcuts(table), [], false).find((row) => row.label === 'Start a break')?.keys,
    });
    expect(shown()).toEqual({ key: 'mine', palette: 'Ctrl/⌘ Shift B', help: 'Ctrl + Shift + B' });
    remove();
    expect(shown()).toEqual({ key: undefined, palette: undefined, help: undefined });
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
    const bare = new CommandTable();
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
