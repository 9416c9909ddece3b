import { describe, expect, it } from 'vitest';
import { withChanges, type HeldChanges } from './held-changes';
import type { VaultDocument } from './types';

describe('withChanges', () => {
  const doc: VaultDocument = {
    version: 2,
    recs: [{ id: 'a', n: 1 }, { id: 'b', n: 1 }],
    bodies: [['a', 'x']],
    activity: [],
    meta: { rev: 1 },
    prefs: { theme: 'dark' },
  };
  const none: HeldChanges = { recs: [], bodies: [], activity: [], meta: { rev: 2 } };

  it('replaces entries in place and appends new ones, sharing the rest and leaving the old copy', () => {
    const next = withChanges(doc, { ...none, recs: [[1, { id: 'b', n: 2 }], [2, { id: 'c', n: 1 }]], bodies: [[1, ['c', 'y']]] })!;
    expect(next.recs).toEqual([{ id: 'a', n: 1 }, { id: 'b', n: 2 }, { id: 'c', n: 1 }]);
    expect(next.recs![0]).toBe(doc.recs![0]);
    expect(next.bodies).toEqual([['a', 'x'], ['c', 'y']]);
    expect(doc.recs).toEqual([{ id: 'a', n: 1 }, { id: 'b', n: 1 }]);
    expect(Object.keys(next)).toEqual(Object.keys(doc));
  });

  it('replaces or drops the preferences only when they changed', () => {
    expect(withChanges(doc, none)!.prefs).toEqual({ theme: 'dark' });
    expect(withChanges(doc, { ...none, prefs: { theme: 'light' } })!.prefs).toEqual({ theme: 'light' });
    expect('prefs' in withChanges(doc, { ...none, prefs: null })!).toBe(false);
  });

  // Changes that do not fit the copy mean it is not the document the core
  // changed: it must be read again, never patched into something else.
  it.each([
    ['a place past the end', { recs: [[5, { id: 'z' }]] }],
    ['another entry in the place', { recs: [[0, { id: 'b', n: 3 }]] }],
    ['a negative place', { bodies: [[-1, ['q', 'r']]] }],
  ] as [string, Partial<HeldChanges>][])('refuses %s', (_name, changes) => {
    expect(withChanges(doc, { ...none, ...changes })).toBeNull();
  });
});
