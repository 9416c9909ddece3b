import { describe, expect, it } from 'vitest';
import { menuKey, placeMenu, pressSparesMenu, SEPARATOR, stepEnabled, type MenuItem } from './menu-model';

const run = () => {};
const items: MenuItem[] = [
  { label: 'Disabled first', disabled: 'Already first.', run },
  { label: 'A', run },
  SEPARATOR,
  { label: 'No action' },
  { label: 'B', run },
  { label: 'Disabled last', disabled: 'Already last.', run },
];

describe('menu keys', () => {
  it.each([
    ['ArrowDown', 1, { kind: 'move', active: 4 }],
    ['ArrowDown', 4, { kind: 'move', active: 1 }], // wraps past the disabled and inert items
    ['ArrowUp', 1, { kind: 'move', active: 4 }],
    ['ArrowUp', -1, { kind: 'move', active: 4 }],
    ['ArrowDown', -1, { kind: 'move', active: 1 }],
    ['Home', 4, { kind: 'move', active: 1 }],
    ['End', 1, { kind: 'move', active: 4 }],
    ['Enter', 4, { kind: 'activate', index: 4 }],
    [' ', 1, { kind: 'activate', index: 1 }],
    ['Enter', 0, { kind: 'none' }],
    ['Escape', 1, { kind: 'close' }],
    ['Tab', 1, { kind: 'close' }],
    ['x', 1, { kind: 'none' }],
  ])('%j from %i gives %j', (key, active, expected) => {
    expect(menuKey(key, items, active)).toEqual(expected);
  });

  it('has no active item and activates nothing when every item is disabled', () => {
    const dead: MenuItem[] = [{ label: 'Move up', disabled: 'Already first.', run }, SEPARATOR, { label: 'Later' }];
    expect(stepEnabled(dead, -1, 1)).toBe(-1);
    expect(menuKey('End', dead, -1)).toEqual({ kind: 'move', active: -1 });
    expect(menuKey('Enter', dead, -1)).toEqual({ kind: 'none' });
  });
});

describe('menu placement', () => {
  const window = { windowWidth: 1000, windowHeight: 800 };
  const menu = { width: 220, height: 200, x: 0, y: 0 };

  it.each([
    ['below a button with room below', { left: 100, top: 100, bottom: 130 }, { left: 100, top: 134, maxHeight: 658 }],
    // 800 − 8 − 760 − 4 = 28 below, 730 − 4 − 8 = 718 above: it opens above the button.
    ['above a button near the bottom', { left: 100, top: 730, bottom: 760 }, { left: 100, top: 526, maxHeight: 718 }],
    // 100 px from the right edge: its right edge stays 8 px inside.
    ['shifted left at the right edge', { left: 900, top: 100, bottom: 130 }, { left: 772, top: 134, maxHeight: 658 }],
    ['8 px inside the left edge', { left: -40, top: 100, bottom: 130 }, { left: 8, top: 134, maxHeight: 658 }],
  ])('%s', (_name, anchor, expected) => {
    expect(placeMenu({ ...menu, ...window, anchor })).toEqual(expected);
  });

  it('takes the side with more room and scrolls when it fits on neither', () => {
    const tall = { ...menu, ...window, height: 500 };
    // 392 above, 382 below: more room above, so it starts at the top margin.
    expect(placeMenu({ ...tall, anchor: { left: 10, top: 404, bottom: 406 } })).toEqual({
      left: 10,
      top: 8,
      maxHeight: 392,
    });
    // More room below: it hangs below the anchor.
    expect(placeMenu({ ...tall, anchor: { left: 10, top: 300, bottom: 330 } })).toEqual({
      left: 10,
      top: 334,
      maxHeight: 458,
    });
    // An anchor scrolled out of the window is clamped into it first.
    expect(placeMenu({ ...menu, ...window, anchor: { left: 10, top: -90, bottom: -60 } })).toEqual({
      left: 10,
      top: 12,
      maxHeight: 780,
    });
  });

  it('hangs a point menu from its point, kept inside the window', () => {
    expect(placeMenu({ ...menu, ...window, anchor: null, x: 300, y: 200 })).toEqual({ left: 300, top: 200, maxHeight: 784 });
    expect(placeMenu({ ...menu, ...window, anchor: null, x: 990, y: 790 })).toEqual({ left: 772, top: 592, maxHeight: 784 });
  });
});

describe('a press outside the menu', () => {
  const element = (marked: boolean) => ({ hasAttribute: (name: string) => marked && name === 'data-menu' });
  const anchor = element(false);

  it.each([
    ['on the anchor', [anchor], false],
    ['inside the anchor', [element(false), anchor, element(false)], false],
    ['inside an element marked data-menu', [element(false), element(true)], false],
    ['anywhere else', [element(false), element(false)], true],
  ])('%s closes the menu: %s', (_name, path, closes) => {
    expect(pressSparesMenu(path as unknown as EventTarget[], anchor as unknown as EventTarget)).toBe(!closes);
  });
});
