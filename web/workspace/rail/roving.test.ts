import { describe, expect, it } from 'vitest';
import { rovingTarget, tabStop } from './roving';

const ids = ['capture', 'timer', 'reports', 'lock'];

describe('the rail tab stop', () => {
  it.each([
    ['the current tool', null, 'reports', 'reports'],
    ['the tool focused last, while focus is in the rail', 'timer', 'reports', 'timer'],
    ['the first tool when none is current', null, null, 'capture'],
    ['the current tool when the last one is gone (disabled or removed)', 'search', 'reports', 'reports'],
  ])('goes to %s', (_, last, current, expected) => {
    expect(tabStop(ids, last, current)).toBe(expected);
  });

  it.each([
    ['timer', 'ArrowDown', 'reports'],
    ['timer', 'ArrowRight', 'reports'],
    ['timer', 'ArrowUp', 'capture'],
    ['lock', 'ArrowDown', 'capture'],
    ['capture', 'ArrowLeft', 'lock'],
    ['reports', 'Home', 'capture'],
    ['timer', 'End', 'lock'],
    ['timer', 'Enter', null],
  ])('moves from %s on %s to %s', (from, key, expected) => {
    expect(rovingTarget(ids, from, key)).toBe(expected);
  });

  it('has nothing to move to in an empty rail', () => {
    expect([tabStop([], null, null), rovingTarget([], 'x', 'ArrowDown')]).toEqual([null, null]);
  });
});
