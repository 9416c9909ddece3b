import { describe, expect, it } from 'vitest';
import { MAX_DOCUMENT_RECORDS, roomWarning } from './room';
import { MAX_DOCUMENT_BYTES } from './envelope';

describe('roomWarning', () => {
  it.each([
    ['both bounds low', { records: 100, bytes: 1000 }, null],
    ['just under 80 % of the records', { records: 15999, bytes: 1000 }, null],
    ['80 % of the records', { records: 16000, bytes: 1000 }, 80],
    ['18000 projects', { records: 18000, bytes: 2_000_000 }, 90],
    ['80 % of the size, few records', { records: 500, bytes: Math.ceil(MAX_DOCUMENT_BYTES * 0.8) }, 80],
    ['past a bound', { records: MAX_DOCUMENT_RECORDS + 5, bytes: 0 }, 100],
  ])('%s', (_name, usage, percent) => {
    expect(roomWarning(usage)?.percent ?? null).toBe(percent);
  });

  it('names the bound that is fuller', () => {
    expect(roomWarning({ records: 18000, bytes: 0 })?.text).toMatch(/^This vault holds 18000 of the 20000 records/);
    expect(roomWarning({ records: 10, bytes: MAX_DOCUMENT_BYTES * 0.85 })?.text).toMatch(/fill 85 % of the room/);
  });
});
