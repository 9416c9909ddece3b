import { describe, expect, it } from 'vitest';
import {
  billableChoices,
  billableLine,
  billableTagLine,
  canImport,
  checkInSlices,
  choicesOf,
  checkingText,
  detailLines,
  formatOf,
  importRequest,
  multiProjectLine,
  nextSliceRows,
  placementLine,
  withBillableTag,
  withProjectTag,
  type ImportPreview,
  type Importer,
} from './import-flow';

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
  billableByRate: 0,
  tags: [],
  billableTag: null,
  multiProject: 0,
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

  it('says how many entries a project’s rate makes billable, and can bring them in as not billable', () => {
    const lines: [number, string][] = [
      [0, ''],
      [1, '1 entry will be billable at its project’s rate.'],
      [3, '3 entries will be billable at their project’s rate.'],
    ];
    for (const [n, line] of lines) expect(billableLine({ ...base, billableByRate: n })).toBe(line);
    const three = { ...base, billableByRate: 3 };
    expect(importRequest(three, true)).toEqual({ ...base.request, notBillable: true });
    expect(importRequest(three, false)).toBe(base.request);
    expect(importRequest(base, true)).toBe(base.request);
  });

  it('passes the tags chosen as projects and the billable tag on from the preview', () => {
    const tags = (...list: [string, number, boolean][]) =>
      list.map(([tag, count, project]) => ({ tag, count, project, existing: null }));
    const preview: ImportPreview = {
      ...base,
      kind: 'timewarrior',
      tags: tags(['client', 9, false], ['project-07', 5, true], ['Billable', 4, false], ['admin', 2, true]),
      billableTag: 'Billable',
    };
    const choices = choicesOf(preview, true);
    expect(choices).toEqual({ createProjects: true, projectTags: ['project-07', 'admin'], billableTag: 'Billable' });
    const withClient = withProjectTag(choices, preview, 'client', true);
    expect(withClient.projectTags).toEqual(['client', 'project-07', 'admin']);
    // A second change while the first is still being checked keeps the first.
    expect(withProjectTag(withClient, preview, 'admin', false).projectTags).toEqual(['client', 'project-07']);
    // A tag that comes to mean billable is no longer a project.
    expect(withBillableTag(choices, 'admin')).toEqual({
      createProjects: true,
      projectTags: ['project-07'],
      billableTag: 'admin',
    });
    expect(withBillableTag(choices, null).billableTag).toBeNull();
    expect(billableChoices(preview)).toEqual(['Billable', 'client', 'project-07', 'admin']);
    expect(billableTagLine(preview)).toBe('Entries tagged “Billable” are billable; the others are not.');
    expect(billableTagLine({ ...preview, billableTag: null })).toBe('');
    expect(multiProjectLine({ ...preview, multiProject: 0 })).toBe('');
    expect(multiProjectLine({ ...preview, multiProject: 1 })).toMatch(/^1 entry has more than one project tag: /);
  });

  it('offers Import only when something can be written', () => {
    expect(canImport(null)).toBe(false);
    expect(canImport(base)).toBe(true);
    expect(canImport({ ...base, entries: 0 })).toBe(false);
    expect(canImport({ ...base, blocked: 'The vault holds at most 20000 records…' })).toBe(false);
  });

  it('sizes slices to about 20 ms of work, within bounds and growing at most fourfold', () => {
    const cases: [number, number, number][] = [
      [200, 10, 400], // fast: twice as many
      [200, 1, 800], // very fast: fourfold at most
      [200, 0, 800], // too fast to measure
      [1000, 100, 200], // slow: fewer
      [100, 10000, 20], // very slow: never below the floor
      [5000, 1, 5000], // never above the ceiling
    ];
    for (const [rows, ms, next] of cases) expect(nextSliceRows(rows, ms), `${rows} rows in ${ms} ms`).toBe(next);
  });

  it('words the progress of a check', () => {
    expect(checkingText(null)).toBe('Reading the file…');
    expect(checkingText({ checked: 4000, total: 20000 })).toBe('Checking… 4000 of 20000');
  });
});

/** A core that checks `total` rows in slices; `log` records the calls. */
function fakeImporter(total: number, fail?: { atStep: number }) {
  const log: string[] = [];
  let checked = 0;
  let steps = 0;
  const importer: Importer = {
    begin: (format, _text, choices) => {
      log.push(`begin ${format} ${choices.createProjects}`);
      checked = 0;
      return { checked, total };
    },
    step: (rows) => {
      log.push(`step ${rows}`);
      if (fail && ++steps === fail.atStep) throw new Error('The core gave up');
      checked = Math.min(total, checked + rows);
      return checked === total ? { checked, total, preview: { ...base, entries: total } } : { checked, total };
    },
    end: () => void log.push('end'),
    write: async () => '',
  };
  return { importer, log };
}

describe('where the years of a file go', () => {
  const years = (list: [number, boolean][]) => ({ ...base, years: list.map(([year, volume]) => ({ year, entries: 10, volume })) });
  it.each([
    ['no years listed', base, ''],
    ['every year open', years([[2025, false], [2026, false]]), ''],
    ['one closed year', years([[2019, true], [2026, false]]), '2019 goes straight to its yearly volume; 2026 stays open.'],
    [
      'closed years with a gap',
      years([[2018, true], [2019, true], [2021, true], [2025, false], [2026, false]]),
      '2018–2019, 2021 go straight to their yearly volumes; 2025–2026 stay open.',
    ],
    ['only closed years', years([[2020, true], [2021, true]]), '2020–2021 go straight to their yearly volumes.'],
  ])('%s', (_name, preview, line) => {
    expect(placementLine(preview)).toBe(line);
  });
});

describe('checking a file in slices', () => {
  const time = () => {
    let t = 0;
    return () => (t += 5); // each slice takes 5 ms
  };

  it('pauses before every core call and reports progress until the preview', async () => {
    const { importer, log } = fakeImporter(3000);
    const seen: string[] = [];
    let pauses = 0;
    const preview = await checkInSlices(importer, 'timewarrior', '[]', { createProjects: false }, {
      progress: (p) => seen.push(`${p.checked}/${p.total}`),
      stopped: () => false,
      pause: async () => void pauses++,
      now: time(),
    });
    expect(preview?.entries).toBe(3000);
    expect(log).toEqual(['begin timewarrior false', 'step 200', 'step 800', 'step 3200']);
    expect(seen).toEqual(['0/3000', '200/3000', '1000/3000', '3000/3000']);
    expect(pauses).toBe(log.length);
  });

  it('stops at the next pause once cancelled, leaving the core to whoever cancelled', async () => {
    const { importer, log } = fakeImporter(20000);
    let cancelled = false;
    const preview = await checkInSlices(importer, 'csv', 'x', { createProjects: true }, {
      progress: (p) => {
        if (p.checked >= 1000) cancelled = true;
      },
      stopped: () => cancelled,
      pause: async () => {},
      now: time(),
    });
    expect(preview).toBeNull();
    expect(log).toEqual(['begin csv true', 'step 200', 'step 800']);
  });

  it('drops the check in the core when a slice fails, and says why', async () => {
    const { importer, log } = fakeImporter(20000, { atStep: 2 });
    const hooks = { progress: () => {}, stopped: () => false, pause: async () => {}, now: time() };
    await expect(checkInSlices(importer, 'csv', 'x', { createProjects: true }, hooks)).rejects.toThrow('The core gave up');
    expect(log.at(-1)).toBe('end');
  });
});

describe('a file reaching closed years that have volumes', () => {
  // A core whose count of new entries drops once the volumes of 2019 are
  // read, as sessions they hold are then already here.
  function withVolumes(fileYears: [number, boolean][], hasVolume: boolean) {
    const log: string[] = [];
    let read = false;
    const importer: Importer = {
      begin: () => {
        log.push('begin');
        return { checked: 0, total: 10 };
      },
      step: () => {
        const preview = {
          ...base,
          entries: read ? 4 : 10,
          skipped: read ? 6 : 0,
          years: fileYears.map(([year, volume]) => ({ year, entries: 5, volume })),
        };
        return { checked: 10, total: 10, preview };
      },
      end: () => void log.push('end'),
      write: async () => '',
      openYears: async (years) => {
        log.push(`open ${years.join(',')}`);
        const fresh = hasVolume && !read;
        read = true;
        return fresh;
      },
    };
    return { importer, log };
  }

  it.each([
    ['a closed year with a volume is read, then checked again', [[2019, true], [2026, false]], true, ['begin', 'open 2019', 'begin'], [4, 6]],
    ['a closed year without a volume is checked once', [[2019, true]], false, ['begin', 'open 2019'], [10, 0]],
    ['open years only: no volume is asked for', [[2025, false], [2026, false]], true, ['begin'], [10, 0]],
  ] as [string, [number, boolean][], boolean, string[], [number, number]][])('%s', async (_name, fileYears, hasVolume, calls, counts) => {
    const { importer, log } = withVolumes(fileYears, hasVolume);
    const preview = await checkInSlices(importer, 'timewarrior', '[]', { createProjects: false }, {
      progress: () => {},
      stopped: () => false,
      pause: async () => {},
    });
    expect(log).toEqual(calls);
    expect([preview?.entries, preview?.skipped]).toEqual(counts);
  });
});
