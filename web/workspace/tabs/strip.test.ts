import { describe, expect, it } from 'vitest';
import { autoScroll, density, dropOrder, revealOffset, spacerWidth, tabWidth, wheelScroll } from './strip';

describe('tab strip geometry', () => {
  it.each([
    [148, 0, 148],
    [1000, 3, 148],
    [400, 4, 97],
    [100, 5, 40],
    [35, 3, 35],
    [28, 10, 28],
  ])('gives %i px to %i tabs a width of %i', (available, n, width) => {
    expect(tabWidth(available, n)).toBe(width);
  });

  it('names the densities', () => {
    expect([148, 99, 64, 63].map(density)).toEqual(['normal', 'compact', 'compact', 'dense']);
  });

  it('keeps places for closed tabs while holding, in whole steps', () => {
    // Five places held, three tabs left, all in view: two steps less the trailing gap.
    expect(spacerWidth(5, 3, 96, 1000)).toBe(2 * 100 - 4);
    expect(spacerWidth(3, 3, 96, 1000)).toBe(0);
    // Overflowing 250 px of room by 46 px: pad to the next whole step.
    expect(spacerWidth(3, 3, 96, 250)).toBe(50);
  });

  it('turns a vertical wheel into horizontal steps', () => {
    const wheel = (deltaY: number, deltaMode = 0, deltaX = 0, ctrlKey = false) => ({ deltaX, deltaY, deltaMode, ctrlKey, metaKey: false });
    expect(wheelScroll(wheel(3), 100, 800)).toBe(100);
    expect(wheelScroll(wheel(-250), 100, 800)).toBe(-250);
    expect(wheelScroll(wheel(3, 1), 100, 800)).toBe(108);
    expect(wheelScroll(wheel(-1, 2), 100, 800)).toBe(-800);
    expect(wheelScroll(wheel(3, 0, 10), 100, 800)).toBe(0);
    expect(wheelScroll(wheel(3, 0, 0, true), 100, 800)).toBe(0);
  });

  it('reveals a cut-off tab in whole steps', () => {
    const list = { left: 0, right: 300 };
    expect(revealOffset(250, { left: -30, right: 70 }, list, 100)).toBe(200);
    expect(revealOffset(0, { left: 250, right: 350 }, list, 100)).toBe(100);
    expect(revealOffset(0, { left: 10, right: 110 }, list, 100)).toBeNull();
  });

  it('drops a dragged tab before the first tab whose middle is right of the pointer', () => {
    const others = [
      { id: 'a', middle: 50 },
      { id: 'c', middle: 250 },
    ];
    expect(dropOrder('b', others, 10)).toEqual(['b', 'a', 'c']);
    expect(dropOrder('b', others, 100)).toEqual(['a', 'b', 'c']);
    expect(dropOrder('b', others, 400)).toEqual(['a', 'c', 'b']);
  });

  it('scrolls toward a near edge while dragging', () => {
    const list = { left: 100, right: 500 };
    expect(autoScroll(300, list)).toBe(0);
    expect(autoScroll(130, list)).toBe(-2);
    expect(autoScroll(100, list)).toBe(-12);
    expect(autoScroll(490, list)).toBeCloseTo(26 / 3);
  });
});
