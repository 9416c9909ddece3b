import { describe, expect, it, vi } from 'vitest';
import { tableFixture } from '../commands/fixture';
import { shortcutHandler } from './shortcuts';

interface FakePress {
  key: string;
  code: string;
  ctrlKey?: boolean;
  shiftKey?: boolean;
  altKey?: boolean;
  metaKey?: boolean;
  isComposing?: boolean;
  defaultPrevented?: boolean;
  altGraph?: boolean;
}

function keydown(press: FakePress) {
  const event = {
    ctrlKey: false,
    shiftKey: false,
    altKey: false,
    metaKey: false,
    isComposing: false,
    defaultPrevented: false,
    ...press,
    getModifierState: (name: string) => name === 'AltGraph' && press.altGraph === true,
    preventDefault: vi.fn(),
    stopPropagation: vi.fn(),
  };
  return event as unknown as KeyboardEvent & { preventDefault: ReturnType<typeof vi.fn> };
}

const { table } = tableFixture();
const commandFor = (combo: string) => table.commandForKey(combo);

describe('the shortcut listener', () => {
  it('finds the command of a key or alias in combo form', () => {
    expect(commandFor('mod+n')).toBe('capture');
    expect(commandFor('mod+shift+a')).toBe('capture');
    expect(commandFor('mod+y')).toBe('redo');
    expect(commandFor('mod+backslash')).toBe('navigation');
    expect(commandFor('shift+f6')).toBe('region-previous');
  });

  it.each<[string, FakePress, { inert?: boolean }, string | null]>([
    ['Ctrl+Z is undo', { key: 'z', code: 'KeyZ', ctrlKey: true }, {}, 'undo'],
    ['Ctrl+Shift+Z is redo', { key: 'Z', code: 'KeyZ', ctrlKey: true, shiftKey: true }, {}, 'redo'],
    ['a plain letter is nothing', { key: 'z', code: 'KeyZ' }, {}, null],
    ['composition is left alone', { key: 'z', code: 'KeyZ', ctrlKey: true, isComposing: true }, {}, null],
    ['a press already handled is left alone', { key: 'z', code: 'KeyZ', ctrlKey: true, defaultPrevented: true }, {}, null],
    ['AltGraph is left alone', { key: 'z', code: 'KeyZ', ctrlKey: true, altKey: true, altGraph: true }, {}, null],
    ['an inert workspace takes nothing', { key: 'n', code: 'KeyN', ctrlKey: true }, { inert: true }, null],
  ])('%s', (_name, press, { inert = false }, expected) => {
    const dispatch = vi.fn((_id: string) => true);
    const event = keydown(press);
    shortcutHandler({ commandFor, dispatch, inert: () => inert, apple: false })(event);
    expect(dispatch.mock.calls.map(([id]) => id)).toEqual(expected === null ? [] : [expected]);
    expect(event.preventDefault).toHaveBeenCalledTimes(expected === null ? 0 : 1);
  });

  it('keeps the default when the shell does not handle the shortcut', () => {
    const event = keydown({ key: 't', code: 'KeyT', ctrlKey: true });
    shortcutHandler({ commandFor, dispatch: () => false, apple: false })(event);
    expect(event.preventDefault).not.toHaveBeenCalled();
  });
});
