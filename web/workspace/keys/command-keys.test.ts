import { describe, expect, it, vi } from 'vitest';
import { tableFixture } from '../commands/fixture';
import { commandKeyHandler } from './command-keys';

function keydown(key: string, held: { ctrl?: boolean; shift?: boolean; code?: string } = {}, target: unknown = null) {
  return {
    key,
    code: held.code ?? '',
    ctrlKey: held.ctrl === true,
    shiftKey: held.shift === true,
    altKey: false,
    metaKey: false,
    isComposing: false,
    defaultPrevented: false,
    target,
    getModifierState: () => false,
    preventDefault: vi.fn(),
    stopPropagation: vi.fn(),
  } as unknown as KeyboardEvent & { preventDefault: ReturnType<typeof vi.fn> };
}

function setup(open: { palette?: boolean } = {}) {
  const fixture = tableFixture();
  const closePalette = vi.fn();
  const overlays = { paletteOpen: open.palette === true, helpOpen: false, anyOpen: open.palette === true, closePalette };
  const handle = commandKeyHandler({ table: fixture.table, overlays, apple: false });
  return { ...fixture, handle, closePalette };
}

describe('the keys of the command table', () => {
  it.each([
    ['Ctrl+N logs time', keydown('n', { ctrl: true }), ['newEntry']],
    ['its alias Ctrl+Shift+A too', keydown('A', { ctrl: true, shift: true }), ['newEntry']],
    ['Ctrl+Y redoes', keydown('y', { ctrl: true }), ['redo']],
    ['F6 moves to the next region', keydown('F6'), ['region:1']],
    ['Ctrl+Z in a text field is left to the field', keydown('z', { ctrl: true }, { tagName: 'INPUT', type: 'text' }), []],
    ['a key no command has does nothing', keydown('j', { ctrl: true }), []],
  ])('%s', (_name, event, calls) => {
    const fixture = setup();
    fixture.handle(event);
    expect(fixture.calls).toEqual(calls);
    expect(event.preventDefault).toHaveBeenCalledTimes(calls.length === 0 ? 0 : 1);
  });

  it('runs a command registered after the listener started by its key, and forgets it once it is taken out', () => {
    const { table, handle } = setup();
    const run = vi.fn();
    const remove = table.register([{ id: 'mine', label: 'Mine', group: 'Workspace', key: 'Mod-j', run }]);
    handle(keydown('j', { ctrl: true }));
    remove();
    const later = keydown('j', { ctrl: true });
    handle(later);
    expect(run).toHaveBeenCalledTimes(1);
    expect(later.preventDefault).not.toHaveBeenCalled();
  });

  it('lets a press go on when its command cannot run, and only closes the palette while it is open', () => {
    const settings = (shown: boolean) => {
      const fixture = setup();
      fixture.state.settings = shown;
      const event = keydown(',', { ctrl: true, code: 'Comma' });
      fixture.handle(event);
      return [fixture.calls, event.preventDefault.mock.calls.length];
    };
    expect([settings(true), settings(false)]).toEqual([
      [['settings'], 1],
      [[], 0],
    ]);

    const open = setup({ palette: true });
    open.handle(keydown('n', { ctrl: true }));
    open.handle(keydown('k', { ctrl: true }));
    expect(open.calls).toEqual([]);
    expect(open.closePalette).toHaveBeenCalledTimes(1);
  });
});
