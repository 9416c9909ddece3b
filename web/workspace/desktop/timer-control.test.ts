import { describe, expect, it } from 'vitest';
import type { VaultDocument } from '../../engine/types';
import { lastEntry } from './timer-control';

const doc = (recs: Record<string, unknown>[]) =>
  ({ recs: Object.fromEntries(recs.map((r) => [r.id, r])) }) as unknown as VaultDocument;

describe('lastEntry (what Toggle starts again)', () => {
  it.each([
    ['the latest start wins over the order stored', [
      { id: 'timeentry:b', desc: 'later', start: '2026-10-19T14:00:00+02:00' },
      { id: 'timeentry:a', desc: 'earlier', start: '2026-10-19T09:00:00+02:00' },
    ], 'later'],
    ['a logged day counts from its start', [
      { id: 'timeentry:a', desc: 'timed', start: '2026-10-18T09:00:00+02:00' },
      { id: 'timeentry:b', desc: 'logged', date: '2026-10-19', minutes: 30 },
    ], 'logged'],
    ['archived entries and other records are passed over', [
      { id: 'timeentry:a', desc: 'kept', start: '2026-10-18T09:00:00+02:00' },
      { id: 'timeentry:b', desc: 'archived', start: '2026-10-19T09:00:00+02:00', archived: true },
      { id: 'project:z', title: 'Zeta' },
    ], 'kept'],
  ])('%s', (_, recs, desc) => {
    expect(lastEntry(doc(recs))?.desc).toBe(desc);
  });

  it('finds none in an empty vault', () => {
    expect(lastEntry(doc([]))).toBeNull();
  });
});
