import { describe, expect, it } from 'vitest';
import { regionOrder } from './regions';

describe('region cycling order', () => {
  it.each([
    [5, 2, 1, [3, 4, 0, 1, 2]],
    [5, 4, 1, [0, 1, 2, 3, 4]],
    [5, 0, -1, [4, 3, 2, 1, 0]],
    [5, -1, 1, [0, 1, 2, 3, 4]],
    [5, -1, -1, [4, 3, 2, 1, 0]],
    [0, -1, 1, []],
  ] as const)('%i regions from %i going %i: %j', (count, current, direction, order) => {
    expect(regionOrder(count, current, direction)).toEqual(order);
  });
});
