import { describe, expect, it } from 'vitest';
import { PALETTE_ENTRIES, searchReach, volumeLabel } from './volumes';

describe('the volumes a search reads', () => {
  const dates = (n: number, last: string) => Array.from({ length: n }, () => last);
  it.each([
    ['nothing found yet: every year', [], null],
    ['fewer than the search lists: every year', dates(PALETTE_ENTRIES - 1, '2026-05-01'), null],
    ['a full list: only from its oldest hit on', [...dates(PALETTE_ENTRIES - 1, '2026-05-01'), '2023-02-03'], { from: '2023-02-03', to: '9999-12-31' }],
  ] as [string, string[], { from: string; to: string } | null][])('%s', (_name, found, reach) => {
    expect(searchReach(found)).toEqual(reach);
  });
});

describe('a volume named in messages', () => {
  it.each([
    ['2019', '2019'],
    ['2019.01-06', 'January–June 2019'],
    ['2019.07-07', 'July 2019'],
  ])('%s', (key, label) => {
    expect(volumeLabel(key)).toBe(label);
  });
});
