import { describe, expect, it } from 'vitest';
import { canImport, detailLines, formatOf, type ImportPreview } from './import-flow';

const base: ImportPreview = {
  kind: 'tracker-csv',
  entries: 2,
  newProjects: 1,
  skipped: 0,
  errors: 12,
  summary: '2 entries, 1 new projects, 0 already here (skipped), 12 with errors',
  projects: ['Garden'],
  unmatched: ['Garden'],
  firstErrors: Array.from({ length: 10 }, (_, i) => ({ line: i + 2, message: 'Billable is Yes or No' })),
  unrecognised: ['User', 'Email'],
  createProjects: true,
  request: { projects: [{ title: 'Garden' }], entries: [] },
};

describe('import flow', () => {
  it('reads JSON files and lists as Timewarrior exports, the rest as CSV', () => {
    const cases: [string, string, string][] = [
      ['timew.json', '', 'timewarrior'],
      ['export', '  [{"start":"20261019T070000Z"}]', 'timewarrior'],
      ['time.csv', 'Date,Description', 'csv'],
      ['TIME.JSON', 'Date,Description', 'timewarrior'],
    ];
    for (const [name, text, format] of cases) expect(formatOf(name, text), name).toBe(format);
  });

  it('lists new projects, unknown columns and the first errors with their lines, then how many more', () => {
    const lines = detailLines(base);
    expect(lines[0]).toBe('New projects: Garden');
    expect(lines[1]).toBe('Columns not recognised: User, Email');
    expect(lines[2]).toBe('Line 2: Billable is Yes or No');
    expect(lines.at(-1)).toBe('… and 2 more with errors');
  });

  it('offers Import only when something can be written', () => {
    expect(canImport(null)).toBe(false);
    expect(canImport(base)).toBe(true);
    expect(canImport({ ...base, entries: 0 })).toBe(false);
    expect(canImport({ ...base, blocked: 'The vault holds at most 20000 records…' })).toBe(false);
  });
});
