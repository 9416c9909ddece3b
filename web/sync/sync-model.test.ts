import { describe, expect, it } from 'vitest';
import {
  currentLog,
  deviceRows,
  framesOf,
  newDeviceId,
  notLogged,
  readOffset,
  snapshotResult,
  stateText,
  storedOps,
} from './sync-model';

describe('the state in words', () => {
  it('says the most pressing thing first', () => {
    const cases: [Parameters<typeof stateText>[0], string][] = [
      [{ on: true, waiting: 0, writeError: '', readError: '' }, 'Up to date'],
      [{ on: true, waiting: 1, writeError: '', readError: '' }, '1 change waiting to be written'],
      [{ on: true, waiting: 3, writeError: '', readError: '' }, '3 changes waiting to be written'],
      [{ on: true, waiting: 3, writeError: 'No space left on device', readError: '' }, 'Cannot write to the folder: No space left on device'],
      [{ on: true, waiting: 0, writeError: '', readError: 'This sync log was written in format 2' }, 'Cannot read the folder: This sync log was written in format 2'],
      [{ on: false, waiting: 2, writeError: 'x', readError: '' }, 'Not syncing'],
    ];
    for (const [status, text] of cases) expect(stateText(status)).toBe(text);
  });
});

describe('which log to read, and from where', () => {
  it('reads the highest-numbered log on from the last read, and a rewritten one from the start', () => {
    expect(currentLog([{ name: 'about', size: 3 }, { name: 'log-9', size: 5 }, { name: 'log-10', size: 1 }])).toEqual({ name: 'log-10', size: 1 });
    expect(currentLog([{ name: 'about', size: 3 }])).toBeNull();
    const mark = { file: 'log-1', size: 400, last: 0 };
    const cases: [typeof mark | undefined, { name: string; size: number }, number][] = [
      [undefined, { name: 'log-1', size: 400 }, 0],
      [mark, { name: 'log-1', size: 900 }, 400],
      [mark, { name: 'log-1', size: 400 }, 400],
      [mark, { name: 'log-2', size: 900 }, 0], // compacted into a new file
      [mark, { name: 'log-1', size: 100 }, 0], // replaced by a shorter file of the same name
    ];
    for (const [m, log, from] of cases) expect(readOffset(m, log)).toBe(from);
  });
});

describe('pending changes', () => {
  const op = (base: number, at: string) => ({ base, changes: [{ id: 'e1', key: 'note', v: 'x', at }] });

  it('keeps only the ops the stored vault holds, and of those only what the log lacks', () => {
    const pending = [op(4, '1798963200000-0000-deva'), op(5, '1798963200001-0000-deva')];
    // Killed after storing revision 5 (the op based on 4), before the one based on 5 was stored.
    expect(storedOps(pending, 5)).toEqual([pending[0]]);
    expect(storedOps(pending, 6)).toEqual(pending);
    expect(storedOps(pending, 4)).toEqual([]);
    // Killed after the append, before pending was cleared: the log has the first op already.
    expect(notLogged(pending, '1798963200000-0000-deva')).toEqual([pending[1]]);
    expect(notLogged(pending, null)).toEqual(pending);
  });
});

describe('the first log', () => {
  it('creates every record and body the vault holds', () => {
    const result = snapshotResult({
      version: 2,
      recs: [{ id: 'p1', type: 'project' }, { type: 'broken' }],
      bodies: [['n1', 'text']],
    });
    expect(result.changes).toEqual([
      { kind: 'rec', id: 'p1', before: null, after: { id: 'p1', type: 'project' } },
      { kind: 'body', id: 'n1', before: null, after: 'text' },
    ]);
  });

  it('cuts a compacted log into frames at line ends', () => {
    const text = 'a'.repeat(5) + '\n' + 'b'.repeat(5) + '\n' + 'c'.repeat(20) + '\n';
    const frames = framesOf(text, 8);
    expect(frames.join('')).toBe(text);
    expect(frames).toEqual(['aaaaa\n', 'bbbbb\n', 'c'.repeat(20) + '\n']);
    expect(framesOf('')).toEqual([]);
  });
});

describe('devices', () => {
  it('lists this computer first, then the others by their names, with their last change', () => {
    const rows = deviceRows(
      ['deva', 'devb', 'devc'],
      { devb: { file: 'log-1', size: 1, last: Date.UTC(2027, 0, 4, 9, 15), name: 'Desktop' } },
      { device: 'deva', name: 'Laptop', last: 0 },
      'UTC',
    );
    expect(rows).toEqual([
      { device: 'deva', name: 'Laptop', last: 'no changes yet', own: true },
      { device: 'devb', name: 'Desktop', last: '4 Jan 2027, 09:15', own: false },
      { device: 'devc', name: 'Device devc', last: 'no changes yet', own: false },
    ]);
  });

  it('draws ids of the allowed letters', () => {
    const id = newDeviceId((n) => Uint8Array.from({ length: n }, (_, i) => i * 17));
    expect(id).toMatch(/^[a-z0-9]{16}$/);
  });
});
