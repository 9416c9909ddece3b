import { describe, expect, it } from 'vitest';
import {
  DEFAULT_CHOICES,
  chartBars,
  checkedName,
  choicesOf,
  detailsLines,
  filtersInWords,
  groupingWith,
  pageFor,
  plainBreakdown,
  queryOf,
  renamed,
  rowAfterKey,
  rowWindow,
  savedReportsOf,
  sortAfter,
  withSaved,
  without,
  type ReportChoices,
  type SavedReport,
  type Series,
} from './model';

const page = { from: '2026-12-01', to: '2026-12-31', project: '', text: '', today: '2027-01-04' };
const choices = (over: Partial<ReportChoices> = {}): ReportChoices => ({ ...DEFAULT_CHOICES, ...over });

describe('the query', () => {
  it('takes the page project unless several projects are chosen, and a named range with today', () => {
    expect(queryOf(choices(), { ...page, project: 'project:a' }).projects).toEqual(['project:a']);
    expect(queryOf(choices({ projects: ['project:b', ''] }), { ...page, project: 'project:a' }).projects).toEqual([
      'project:b',
      '',
    ]);
    const named = queryOf(choices({ range: 'Last month' }), page);
    expect(named.range).toBe('Last month');
    expect(named.today).toBe('2027-01-04');
    expect(queryOf(choices(), page)).not.toHaveProperty('range');
  });

  it.each([
    { group: ['project'], level: 1, value: 'description', out: ['project', 'description'] },
    { group: ['project', 'description'], level: 1, value: '', out: ['project'] },
    { group: ['project', 'day'], level: 0, value: 'day', out: ['day'] },
    { group: ['tag', 'day'], level: 0, value: 'month', out: ['month', 'day'] },
  ] as const)('grouping $group, $value at level $level', ({ group, level, value, out }) => {
    expect(groupingWith(group, level, value)).toEqual(out);
  });

  it('keeps the page breakdown only while nothing narrows, regroups or rounds', () => {
    expect(plainBreakdown(choices(), false)).toBe(true);
    expect(plainBreakdown(choices({ range: 'This week' }), false)).toBe(true);
    expect(plainBreakdown(choices(), true)).toBe(false);
    expect(plainBreakdown(choices({ tags: ['ui'] }), false)).toBe(false);
    expect(plainBreakdown(choices({ billable: 'no' }), false)).toBe(false);
    expect(plainBreakdown(choices({ group: ['project', 'day'] }), false)).toBe(false);
  });
});

describe('saved reports', () => {
  const dates = { from: '2026-12-01', to: '2026-12-31' };
  const list: SavedReport[] = withSaved([], 'Monthly', choices({ range: 'Last month', tags: ['ui'] }), dates);

  it('keeps a named range by its name and a custom range by its dates', () => {
    expect(list[0]).toMatchObject({ name: 'Monthly', range: 'Last month', from: '', to: '' });
    const custom = withSaved([], 'Winter', choices(), dates);
    expect(custom[0]).toMatchObject({ range: '', from: '2026-12-01', to: '2026-12-31' });
    expect(choicesOf(list[0]!)).toEqual(choices({ range: 'Last month', tags: ['ui'] }));
  });

  it.each([
    { name: '   ', error: 'Name the report' },
    { name: 'monthly', error: 'A saved report already has that name' },
    { name: 'x'.repeat(81), error: 'Keep a report name to 80 characters' },
  ])('refuses the name "$name"', ({ name, error }) => {
    expect(() => withSaved(list, name, choices(), dates)).toThrow(error);
  });

  it('renames (also to another case of its own name) and deletes, refusing a report that is gone', () => {
    expect(renamed(list, 'Monthly', ' MONTHLY ').map((r) => r.name)).toEqual(['MONTHLY']);
    const two = withSaved(list, 'Weekly', choices({ range: 'This week' }), dates);
    expect(() => renamed(two, 'Weekly', 'Monthly')).toThrow('A saved report already has that name');
    expect(without(two, 'Monthly').map((r) => r.name)).toEqual(['Weekly']);
    expect(() => without(two, 'Yearly')).toThrow('That report is no longer saved');
    expect(checkedName(two, ' Yearly ')).toBe('Yearly');
  });

  it('reads back only well-formed reports from the preferences', () => {
    const read = savedReportsOf([
      { name: 'Good', range: 'Last week', group: ['tag', 'day', 'month'], billable: 'yes', tagMode: 'all' },
      { name: '' },
      'text',
      { name: 'Odd', range: 'Next decade', group: ['colour'], billable: 'maybe', projects: ['project:a', 4] },
    ]);
    expect(read).toEqual([
      { name: 'Good', range: 'Last week', from: '', to: '', projects: [], tags: [], tagMode: 'all', billable: 'yes', group: ['tag', 'day'] },
      { name: 'Odd', range: '', from: '', to: '', projects: ['project:a'], tags: [], tagMode: 'any', billable: 'all', group: ['project'] },
    ]);
    expect(savedReportsOf(null)).toEqual([]);
  });
});

describe('the entries table', () => {
  it('turns the sorted column and starts another ascending', () => {
    expect(sortAfter({ column: 'date', direction: 'asc' }, 'date')).toEqual({ column: 'date', direction: 'desc' });
    expect(sortAfter({ column: 'date', direction: 'desc' }, 'amount')).toEqual({ column: 'amount', direction: 'asc' });
  });

  it.each([
    { name: 'the top', count: 18823, top: 0, want: { first: 0, last: 21, before: 0, after: (18823 - 21) * 36 } },
    { name: 'far down', count: 18823, top: 36 * 10000, want: { first: 9992, last: 10021, before: 9992 * 36, after: (18823 - 10021) * 36 } },
    { name: 'the end', count: 30, top: 36 * 25, want: { first: 17, last: 30, before: 17 * 36, after: 0 } },
    { name: 'no rows', count: 0, top: 0, want: { first: 0, last: 0, before: 0, after: 0 } },
  ])('draws only the rows on screen: $name', ({ count, top, want }) => {
    expect(rowWindow(count, 36, top, 420)).toEqual(want);
  });

  it('asks for whole pages that hold the rows drawn', () => {
    expect(pageFor({ first: 0, last: 21, before: 0, after: 0 }, 120)).toEqual({ offset: 0, limit: 120 });
    expect(pageFor({ first: 110, last: 140, before: 0, after: 0 }, 120)).toEqual({ offset: 0, limit: 240 });
    expect(pageFor({ first: 9992, last: 10021, before: 0, after: 0 }, 120)).toEqual({ offset: 9960, limit: 120 });
  });

  it.each([
    ['ArrowDown', 3, 4],
    ['ArrowUp', 0, 0],
    ['PageDown', 95, 99],
    ['Home', 50, 0],
    ['End', 5, 99],
    ['a', 5, null],
  ] as const)('%s from row %i goes to %s', (key, at, want) => {
    expect(rowAfterKey(key, at, 100, 10)).toBe(want);
  });
});

describe('the chart', () => {
  const series = (stacks: number, periods: { height: number; partHeights: number[] }[]): Series => ({
    unit: 'day',
    stacks: Array.from({ length: stacks }, (_, i) => ({ key: `s${i}`, name: `S${i}`, minutes: 0 })),
    periods: periods.map((p, i) => ({ key: `d${i}`, from: '', to: '', label: `D${i}`, minutes: 0, parts: [], ...p })),
  });

  it('stacks the parts from the bottom and leaves empty parts out', () => {
    const [bar] = chartBars(series(3, [{ height: 100, partHeights: [50, 0, 25] }]), 100, 200);
    expect(bar!.parts).toEqual([
      { stack: 0, y: 100, height: 100 },
      { stack: 2, y: 50, height: 50 },
    ]);
  });

  it('shares the bar between tag parts that add up to more than it', () => {
    const [bar] = chartBars(series(2, [{ height: 50, partHeights: [50, 50] }]), 100, 200);
    expect(bar!.parts).toEqual([
      { stack: 0, y: 150, height: 50 },
      { stack: 1, y: 100, height: 50 },
    ]);
  });

  it('draws one stack at the bar height, floor included, and spaces bars evenly', () => {
    const bars = chartBars(series(1, [{ height: 2, partHeights: [0.5] }, { height: 0, partHeights: [0] }]), 200, 100);
    expect(bars.map((b) => b.parts)).toEqual([[{ stack: 0, y: 98, height: 2 }], []]);
    expect(bars.map((b) => [b.x, b.width])).toEqual([
      [12.5, 75],
      [112.5, 75],
    ]);
  });
});

describe('words', () => {
  const name = (id: string) => ({ 'project:a': 'Acme', 'project:b': 'Blue' })[id] ?? id;

  it.each([
    { c: choices(), p: '', text: '', want: 'All projects · grouped by project' },
    {
      c: choices({ projects: ['project:a', 'project:b'], tags: ['ui', 'web'], tagMode: 'all', billable: 'yes', group: ['project', 'day'] }),
      p: '',
      text: '',
      want: 'Acme, Blue · tagged with all of ui, web · billable only · grouped by project, then day',
    },
    { c: choices({ tags: ['ui', 'web'], billable: 'no' }), p: 'project:a', text: ' review ', want: 'Acme · tagged ui or web · not billable only · matching “review” · grouped by project' },
  ])('$want', ({ c, p, text, want }) => {
    expect(filtersInWords(c, { project: p, text }, name)).toBe(want);
  });

  it('prints the seller details that are filled in', () => {
    expect(detailsLines({ business: { name: 'Ana Novak s.p.', address: 'Trg 1\n\n1000 Ljubljana', email: '', iban: 'SI56 1234' } })).toEqual([
      'Ana Novak s.p.',
      'Trg 1',
      '1000 Ljubljana',
      'IBAN SI56 1234',
    ]);
    expect(detailsLines(null)).toEqual([]);
  });
});
