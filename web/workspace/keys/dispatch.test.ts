import { describe, expect, it, vi } from 'vitest';
import { tableFixture } from '../commands/fixture';
import { escapeTopmost, shortcutDispatcher } from './dispatch';

const press = (target: unknown = null) => ({ target }) as unknown as KeyboardEvent;
/** Every command that has a key. */
const KEYED = tableFixture()
  .table.list()
  .filter((entry) => entry.key !== undefined)
  .map((entry) => entry.id);

function setup(open: { palette?: boolean; help?: boolean; menu?: boolean } = {}) {
  const ran: string[] = [];
  const commands = Object.fromEntries(KEYED.map((id) => [id, () => void ran.push(id)])) as Record<
    string,
    () => boolean | void
  >;
  commands.settings = () => false;
  const closePalette = vi.fn();
  const dispatch = shortcutDispatcher(
    (id) => (commands[id] ? commands[id]() : false),
    {
      paletteOpen: () => !!open.palette,
      helpOpen: () => !!open.help,
      overlayOpen: () => !!(open.palette || open.help || open.menu),
    },
    closePalette,
  );
  return { dispatch, ran, closePalette };
}

describe('shortcut dispatcher', () => {
  it('runs every command with a key when nothing is open', () => {
    const { dispatch, ran } = setup();
    const handled = KEYED.filter((id) => dispatch(id, press()));
    // Settings reports that it did nothing (no settings panel here).
    expect(handled).toEqual(KEYED.filter((id) => id !== 'settings'));
    expect(ran).toEqual(handled);
  });

  it.each([
    ['palette', { palette: true }],
    ['help', { help: true }],
    ['menu', { menu: true }],
  ] as [string, { palette?: boolean; help?: boolean; menu?: boolean }][])('does nothing but close the palette while the %s is open', (_name, open) => {
    const { dispatch, ran, closePalette } = setup(open);
    for (const id of ['help', 'new-tab', 'close-tab', 'capture', 'undo', 'focus-mode']) expect(dispatch(id, press())).toBe(false);
    expect(ran).toEqual([]);
    expect(dispatch('search', press())).toBe(!!open.palette);
    expect(closePalette).toHaveBeenCalledTimes(open.palette ? 1 : 0);
  });

  it.each([
    ['undo', { tagName: 'INPUT', type: 'text' }, false],
    ['redo', { tagName: 'TEXTAREA' }, false],
    ['back', { tagName: 'INPUT', type: 'search' }, false],
    ['forward', { tagName: 'DIV', isContentEditable: true }, false],
    ['back', { tagName: 'BUTTON' }, true],
    ['forward', { tagName: 'INPUT', type: 'checkbox' }, true],
  ])('leaves %s to a text field: from %j it is handled: %s', (id, target, handled) => {
    const { dispatch, ran } = setup();
    expect(dispatch(id, press(target))).toBe(handled);
    expect(ran).toEqual(handled ? [id] : []);
  });

  it('leaves undo and redo to a text field', () => {
    const { dispatch, ran } = setup();
    const input = { tagName: 'INPUT', type: 'text' };
    expect(dispatch('undo', press(input))).toBe(false);
    expect(dispatch('redo', press({ tagName: 'TEXTAREA' }))).toBe(false);
    expect(dispatch('new-tab', press(input))).toBe(true);
    expect(dispatch('undo', press({ tagName: 'BUTTON' }))).toBe(true);
    expect(ran).toEqual(['new-tab', 'undo']);
  });
});

describe('Escape', () => {
  it('closes the palette, then the help, then a menu, then settings', () => {
    const open = { palette: true, help: true, menu: true, settings: true };
    const closed: string[] = [];
    const targets = {
      paletteOpen: () => open.palette,
      closePalette: () => {
        open.palette = false;
        closed.push('palette');
      },
      helpOpen: () => open.help,
      closeHelp: () => {
        open.help = false;
        closed.push('help');
      },
      closeTopLayer: () => {
        if (!open.menu) return false;
        open.menu = false;
        closed.push('menu');
        return true;
      },
      settingsOpen: () => open.settings,
      closeSettings: () => {
        open.settings = false;
        closed.push('settings');
      },
    };
    const results = [1, 2, 3, 4, 5].map(() => escapeTopmost(targets));
    expect(closed).toEqual(['palette', 'help', 'menu', 'settings']);
    expect(results).toEqual([true, true, true, true, false]);
  });
});
