// The reports panel in the built interface, over a December of two projects
// restored into the page: last month by tag then by day with its chart and
// the chart's table; the entries table sorted from the keyboard and a row
// opened; a report saved as "Last month" and opened again from the palette,
// renamed, deleted and brought back; the summary CSV; a tag merged and the
// merge undone; accessibility; and billed time beside tracked time under
// 15-minute rounding.
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { after, before, describe, it } from 'node:test';
import { axeViolations, shoot, startApp } from '../app/harness.mjs';
import { editor, go, openTime, setClock } from '../time/page.mjs';
import { december, seedVault } from './seed.mjs';

let app;

before(async () => {
  app = await startApp();
});

after(async () => {
  await app?.close();
});

const panel = (tab) => tab.locator('.report');
const cellTexts = (rows) =>
  rows.evaluateAll((list) => list.map((row) => [...row.children].map((cell) => cell.textContent.trim())));

/** The reports view afresh (its choices start over), then last month. */
async function lastMonth(tab) {
  await go(tab, '#/time');
  await go(tab, '#/time?view=reports');
  await tab.getByLabel('Report range').selectOption('Last month');
  await tab.waitForFunction(() => document.querySelector('[aria-label="Report from"]')?.value === '2026-12-01');
  assert.equal(await tab.getByLabel('Report to').inputValue(), '2026-12-31');
}

/** Opens a profile with December restored into it and the clock on Monday 2027-01-04. */
async function withDecember(options) {
  const profile = await app.profile();
  const tab = await openTime(profile);
  await seedVault(tab, december(options));
  await setClock(tab, '2027-01-04T10:00:00');
  return { profile, tab };
}

describe('reports', () => {
  let profile;
  let tab;

  before(async () => {
    ({ profile, tab } = await withDecember());
  });

  after(async () => {
    await profile?.context.close();
  });

  it('groups last month by tag, then by day, with the note, and draws its bars with a table beside them', async () => {
    await lastMonth(tab);
    await tab.getByLabel('Group by', { exact: true }).selectOption('tag');
    await tab.getByLabel('Then by').selectOption('day');
    const groups = tab.getByRole('table', { name: 'Time by tag, then day' });
    const rows = await cellTexts(groups.locator('tbody tr, tfoot tr'));
    assert.deepEqual(
      rows.map((row) => row.slice(0, 2)),
      [
        ['ui', '1:45'],
        ['ui, Tue 1. 12.', '1:00'],
        ['ui, Tue 8. 12.', '0:45'],
        ['client', '1:37'],
        ['client, Tue 1. 12.', '1:00'],
        ['client, Wed 2. 12.', '0:37'],
        ['No tag', '0:20'],
        ['No tag, Tue 15. 12.', '0:20'],
        ['Total', '2:42'],
      ],
    );
    assert.deepEqual(rows[0].slice(2), ['1:00', '60,00 €', '64.8 %']);
    await panel(tab).getByText('An entry with several tags counts in each of its tag groups').waitFor();

    // A bar a day, stacked by the tags; the focused bar says its figures and the arrows move along.
    const bars = panel(tab).locator('svg .bar');
    assert.equal(await bars.count(), 31);
    assert.equal(await bars.first().getAttribute('aria-label'), 'Tue 1 Dec: 1:00, ui 1:00, client 1:00');
    assert.equal(await bars.nth(1).locator('rect.part').count(), 1);
    await bars.first().focus();
    await tab.keyboard.press('ArrowRight');
    await panel(tab).locator('.figures', { hasText: 'Wed 2 Dec: 0:37, client 0:37' }).waitFor();
    const alternative = tab.getByRole('table', { name: 'Tracked time per day, as a table' });
    assert.deepEqual(await cellTexts(alternative.locator('thead tr')), [['Period', 'Time', 'ui', 'client', 'No tag']]);
    const periods = await cellTexts(alternative.locator('tbody tr'));
    assert.equal(periods.length, 31);
    assert.deepEqual(periods[0], ['Tue 1 Dec', '1:00', '1:00', '1:00', '0:00']);
    assert.deepEqual(periods[14], ['Tue 15 Dec', '0:20', '0:00', '0:00', '0:20']);
    await shoot(tab, 'reports-tag-day');
  });

  it('sorts the entries by a column from the keyboard and opens a row in the editor', async () => {
    await lastMonth(tab);
    const table = tab.getByRole('table', { name: 'Entries of the report' });
    const column = async (n) => (await cellTexts(table.locator('tbody tr.row'))).map((row) => row[n]);
    const duration = table.getByRole('button', { name: 'Duration' });
    await duration.focus();
    await tab.keyboard.press('Enter');
    await table.locator('th[aria-sort="ascending"]', { hasText: 'Duration' }).waitFor();
    assert.deepEqual(await column(2), ['0:20', '0:37', '0:45', '1:00']);
    await tab.keyboard.press('Enter');
    await table.locator('th[aria-sort="descending"]', { hasText: 'Duration' }).waitFor();
    assert.deepEqual(await column(2), ['1:00', '0:45', '0:37', '0:20']);
    // Ties fall to the date: the three Acme entries in date order, then Blue.
    await tab.keyboard.press('Tab');
    await tab.keyboard.press('Space');
    await table.locator('th[aria-sort="ascending"]', { hasText: 'Project' }).waitFor();
    assert.deepEqual(await column(4), ['Design', 'Design', 'Call', 'Review']);

    // Into the rows, down one, and Enter opens that entry.
    await table.locator('tbody tr.row').first().focus();
    await tab.keyboard.press('ArrowDown');
    await tab.keyboard.press('ArrowDown');
    await tab.keyboard.press('Enter');
    assert.equal(await editor(tab).getByLabel('Entry description').inputValue(), 'Call');
    await editor(tab).getByRole('button', { name: 'Cancel' }).click();
  });

  it('saves a report as "Last month", opens it again from the palette, renames, deletes and undoes', async () => {
    await lastMonth(tab);
    await tab.getByLabel('Then by').selectOption('description');
    await tab.getByLabel('Report name').fill('Last month');
    await tab.getByRole('button', { name: 'Save report' }).click();
    const saved = tab.getByRole('list', { name: 'Saved reports' });
    await saved.getByRole('button', { name: 'Last month', exact: true }).waitFor();

    // Another week on screen, then the saved report from the palette.
    await go(tab, '#/time');
    await go(tab, '#/time?view=reports');
    await tab.getByLabel('Report range').selectOption('This week');
    await tab.waitForFunction(() => document.querySelector('[aria-label="Report from"]')?.value === '2027-01-04');
    await tab.keyboard.press('Control+k');
    await tab.keyboard.type('> Last month');
    await tab.keyboard.press('Enter');
    await tab.waitForFunction(() => document.querySelector('[aria-label="Report from"]')?.value === '2026-12-01');
    assert.equal(await tab.getByLabel('Report range').inputValue(), 'Last month');
    assert.equal(await tab.getByLabel('Then by').inputValue(), 'description');
    await tab.getByRole('table', { name: 'Time by project, then description' }).waitFor();

    await saved.getByRole('button', { name: 'Rename Last month' }).click();
    await saved.getByLabel('New name of Last month').fill('December');
    await saved.getByRole('button', { name: 'Rename', exact: true }).click();
    await saved.getByRole('button', { name: 'December', exact: true }).waitFor();
    await saved.getByRole('button', { name: 'Delete December' }).click();
    await saved.waitFor({ state: 'detached' });
    const toast = tab.locator('.notice', { hasText: 'Deleted the report December' });
    await toast.getByRole('button', { name: 'Undo' }).click();
    await saved.getByRole('button', { name: 'December', exact: true }).waitFor();
  });

  it('exports the summary CSV of the report on screen', async () => {
    await lastMonth(tab);
    await tab.getByLabel('Then by').selectOption('description');
    const downloading = tab.waitForEvent('download');
    await tab.getByRole('button', { name: 'Export summary CSV' }).click();
    const download = await downloading;
    assert.equal(download.suggestedFilename(), 'time-summary-2026-12-01-2026-12-31.csv');
    assert.deepEqual((await readFile(await download.path(), 'utf8')).split('\r\n'), [
      'Project,Description,Minutes,Billable minutes,Amount,Share,Entries',
      '"Acme","","117","117","117.00","72.2","3"',
      '"Acme","Design","97","97","97.00","82.9","2"',
      '"Acme","Call","20","20","20.00","17.1","1"',
      '"Blue","","45","0","0.00","27.8","1"',
      '"Blue","Review","45","0","0.00","100.0","1"',
      '"Total","","162","117","117.00","100.0","4"',
    ]);
  });

  it('merges a tag into another across the entries, and the merge undoes', async () => {
    await lastMonth(tab);
    const tags = tab.getByRole('list', { name: 'Tags' });
    await tags.getByRole('button', { name: 'Rename the tag ui' }).click();
    await tags.getByLabel('New name of the tag ui').fill('client');
    await tags.getByRole('button', { name: 'Rename or merge' }).click();
    const toast = tab.locator('.notice', { hasText: 'Merged ui into client on 2 entries' });
    await toast.waitFor();
    await tags.getByText('4 entries · 2:37').waitFor();
    assert.equal(await tags.locator('li').count(), 1);
    await toast.getByRole('button', { name: 'Undo' }).click();
    await tags.getByText('2 entries · 1:45').waitFor();
  });

  it('finds no serious accessibility fault in the grouped report, its chart and its tables', async () => {
    await lastMonth(tab);
    await tab.getByLabel('Group by', { exact: true }).selectOption('tag');
    await tab.getByLabel('Then by').selectOption('day');
    await tab.getByRole('table', { name: 'Time by tag, then day' }).waitFor();
    assert.deepEqual(await axeViolations(tab, '.report'), []);
  });
});

describe('the entries table with long texts', () => {
  it('shows every column within the panel, cutting long texts short instead of scrolling sideways', async () => {
    const profile = await app.profile();
    const tab = await openTime(profile);
    try {
      const long = 'review the onboarding workshop notes with the client and draft the follow-up proposal';
      const tags = ['follow-up', 'onsite', 'pairing', 'billing', 'urgent'];
      await seedVault(tab, [
        ...december(),
        ['time.add', { id: 'f', fields: { date: '2026-12-20', minutes: 50, desc: long, project: 'project:acme', tags, billable: true } }],
      ]);
      await setClock(tab, '2027-01-04T10:00:00');
      await lastMonth(tab);
      const table = tab.getByRole('table', { name: 'Entries of the report' });
      await table.getByRole('row').filter({ hasText: 'onboarding' }).waitFor();
      const fit = await tab.locator('.detail .scroller').evaluate((el) => ({ scroll: el.scrollWidth, client: el.clientWidth }));
      assert.ok(fit.scroll <= fit.client, `the table is ${fit.scroll} px wide in ${fit.client} px`);
      const amount = await table.getByRole('columnheader', { name: 'Amount' }).boundingBox();
      const box = await tab.locator('.detail .scroller').boundingBox();
      assert.ok(amount && box && amount.x + amount.width <= box.x + box.width + 1, 'the Amount column is in view');
    } finally {
      await profile.context.close();
    }
  });
});

describe('reports under a rounding rule', () => {
  it('shows billed beside tracked in the figures, the groups, the entries and the summary CSV', async () => {
    const { profile, tab } = await withDecember({ rounding: true });
    try {
      await lastMonth(tab);
      const metrics = await panel(tab).locator('.metrics .metric').allInnerTexts();
      assert.deepEqual(
        metrics.map((text) => text.replace(/\s+/g, ' ').trim()),
        ['Tracked 2:42', 'Billed 3:00', 'Billed amount 135,00 €', 'Entries 4'],
      );
      const groups = tab.getByRole('table', { name: 'Time by project' });
      assert.deepEqual(await cellTexts(groups.locator('thead tr')), [
        ['Project', 'Tracked', 'Billed', 'Billable', 'Amount', 'Billed amount', 'Share'],
      ]);
      assert.deepEqual((await cellTexts(groups.locator('tbody tr'))).map((row) => row.slice(0, 3)), [
        ['Acme', '1:57', '2:15'],
        ['Blue', '0:45', '0:45'],
      ]);
      const table = tab.getByRole('table', { name: 'Entries of the report' });
      const rows = await cellTexts(table.locator('tbody tr.row'));
      assert.deepEqual(
        rows.map((row) => row.slice(2, 4)),
        [
          ['1:00', '1:00'],
          ['0:37', '0:45'],
          ['0:45', '0:45'],
          ['0:20', '0:30'],
        ],
      );
      const downloading = tab.waitForEvent('download');
      await tab.getByRole('button', { name: 'Export summary CSV' }).click();
      const csv = (await readFile(await (await downloading).path(), 'utf8')).split('\r\n');
      assert.equal(csv[0], 'Project,Minutes,Billed minutes,Billable minutes,Amount,Billed amount,Share,Entries');
      assert.equal(csv.at(-1), '"Total","162","180","117","117.00","135.00","100.0","4"');
      await shoot(tab, 'reports-billed');
    } finally {
      await profile.context.close();
    }
  });
});
