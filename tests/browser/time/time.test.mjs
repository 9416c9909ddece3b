// The time page in the built interface, on the test clock: the timer, logged
// and corrected time, a conflicting save, splits with undo, reports and the
// CSV file, accessibility and screenshots of every view.
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { after, before, describe, it } from 'node:test';
import { axeViolations, screen, shoot, startApp, themeEvent } from '../app/harness.mjs';
import { createProject, editor, go, openTime, setClock, timer } from './page.mjs';

let app;

before(async () => {
  app = await startApp();
});

after(async () => {
  await app?.close();
});

const rowTitles = (tab) => tab.locator('.entries .entry .title').allTextContents();

async function startTimer(tab, desc, { project, tags, billable } = {}) {
  await tab.getByLabel('What are you working on?').fill(desc);
  if (project) await tab.getByLabel('Timer project').selectOption({ label: project });
  if (tags) await tab.getByLabel('Timer tags').fill(tags);
  if (billable) await tab.getByLabel('Billable').check();
  await timer(tab).getByRole('button', { name: 'Start timer' }).click();
  await timer(tab).getByRole('button', { name: 'Stop timer' }).waitFor();
}

async function stopTimer(tab) {
  await timer(tab).getByRole('button', { name: 'Stop timer' }).click();
  await timer(tab).getByRole('button', { name: 'Start timer' }).waitFor();
}

const rail = (tab) => tab.getByRole('navigation', { name: 'Application tools' });

async function logDuration(tab, desc, duration) {
  await tab.getByRole('main').getByRole('button', { name: 'Log time', exact: true }).click();
  await editor(tab).getByLabel('Entry description').fill(desc);
  await editor(tab).getByLabel('Entry duration').fill(duration);
  await editor(tab).getByRole('button', { name: 'Save entry' }).click();
  await editor(tab).waitFor({ state: 'detached' });
}

describe('time page', () => {
  it('runs a timer that ticks, is named on the other views, and stops into the week', async () => {
    const profile = await app.profile();
    try {
      const tab = await openTime(profile);
      await setClock(tab, '2026-10-21T09:00:00');
      await createProject(tab, 'Acme Website');
      await go(tab, '#/time');

      await startTimer(tab, 'Write report', { project: 'Acme Website', tags: 'docs, client, docs', billable: true });
      await assert.doesNotReject(
        timer(tab).getByText('Acme Website · docs, client · Billable · Running since 2026-10-21 at 09:00').waitFor(),
      );
      assert.equal(await timer(tab).getByRole('heading').textContent(), 'Write report');
      // The composer keeps project and billable, clears description and tags.
      await tab.evaluate(() => window.__SARN_CLOCK__.advance(65_000));
      await timer(tab).getByText('0:01:05').waitFor();

      // The week list never shows the running entry.
      assert.deepEqual(await rowTitles(tab), []);

      await go(tab, '#/time?view=reports');
      const line = tab.getByRole('status').filter({ hasText: 'Timer running' });
      assert.equal((await line.locator('.running-text').textContent()).trim(), 'Timer running · Write report');
      await go(tab, '#/time?view=timesheet');
      await line.waitFor();
      assert.equal(await timer(tab).count(), 0, 'no composer on the timesheet');

      await go(tab, '#/time');
      await tab.evaluate(() => window.__SARN_CLOCK__.advance(90 * 60_000));
      await timer(tab).getByText('1:31:05').waitFor();
      await stopTimer(tab);
      assert.deepEqual(await rowTitles(tab), ['Write report']);
      assert.equal(await tab.locator('.entries .entry .range').textContent(), '09:00–10:31');
      assert.equal(await tab.locator('.entries .entry .duration').textContent(), '1:31');
      const wednesday = tab.locator('.chart .column.today');
      assert.equal(await wednesday.locator('.value').textContent(), '1:31');
      assert.equal(await wednesday.locator('.bar').evaluate((bar) => bar.style.height), '100%');
      assert.equal(await tab.locator('.page-footer .today strong').textContent(), '1:31');

      // Another week, and back.
      await tab.getByRole('button', { name: 'Previous week' }).click();
      await tab.locator('#week-title').filter({ hasNotText: 'This week' }).waitFor();
      assert.equal(await tab.locator('.week-total strong').textContent(), '0:00');
      await tab.getByRole('button', { name: 'Today', exact: true }).click();
      await tab.locator('#week-title').filter({ hasText: 'This week' }).waitFor();
      assert.equal(await tab.getByRole('button', { name: 'Today', exact: true }).count(), 0);

      // Continue starts a new running entry with the row's values.
      await tab.getByRole('button', { name: 'Continue Write report' }).click();
      await timer(tab).getByText('Acme Website · docs, client · Billable · Running since 2026-10-21 at 10:31').waitFor();
      await tab.evaluate(() => window.__SARN_CLOCK__.advance(60_000));
      await stopTimer(tab);

      // The project-narrowed page: the project's entries across all dates, no composer, no week.
      await go(tab, '#/time?view=projects');
      await tab.locator('.projects .row', { hasText: 'Acme Website' }).locator('.total').filter({ hasText: '1:32' }).waitFor();
      await tab.locator('.projects').getByRole('link', { name: 'Acme Website' }).click();
      await tab.waitForFunction(() => location.hash.includes('project=project'));
      const heading = tab.locator('#entries-heading');
      await heading.filter({ hasText: 'Acme Website' }).waitFor();
      assert.equal(await heading.locator('.total').textContent(), '1:32 total');
      assert.equal(await timer(tab).count(), 0);
      assert.equal(await tab.locator('.chart, .sheet').count(), 0);
      assert.equal(await tab.getByLabel('Filter project').count(), 0);
      assert.deepEqual(await rowTitles(tab), ['Write report', 'Write report']);

      // "Track time" starts an untitled timer on the project, with the composer's tags and billable flag.
      await go(tab, '#/time?view=projects');
      await tab.locator('.projects .row', { hasText: 'Acme Website' }).getByRole('button', { name: 'Track time' }).click();
      await line.filter({ hasText: 'Timer running · Untitled session' }).waitFor();
      await go(tab, '#/time');
      await timer(tab).getByText('Acme Website · Billable · Running since 2026-10-21 at 10:32').waitFor();
      await tab.evaluate(() => window.__SARN_CLOCK__.advance(60_000));
      await stopTimer(tab);
      assert.deepEqual(profile.problems, []);
    } finally {
      await profile.context.close();
    }
  });

  it('shows the whole clock as it grows past nine and ninety-nine hours', async () => {
    const profile = await app.profile();
    try {
      const tab = await openTime(profile);
      await setClock(tab, '2026-10-21T09:00:00');
      // The clock's box is sized by its text, not laid out around it, so it must still hold the text.
      const clock = timer(tab).locator('.clock');
      const fits = () => clock.evaluate((e) => e.scrollWidth <= e.clientWidth && e.scrollHeight <= e.clientHeight);
      assert.equal(await fits(), true, 'the idle clock');
      await startTimer(tab, 'Long haul');
      for (const [advance, text] of [
        [5_000, '0:00:05'],
        [10 * 3600_000, '10:00:05'],
        [90 * 3600_000, '100:00:05'],
      ]) {
        await tab.evaluate((ms) => window.__SARN_CLOCK__.advance(ms), advance);
        await clock.filter({ hasText: text }).waitFor();
        assert.equal(await fits(), true, text);
      }
      await stopTimer(tab);
      assert.deepEqual(profile.problems, []);
    } finally {
      await profile.context.close();
    }
  });

  it('keeps the composer draft through the shell flush and a reload; starting clears it', async () => {
    const profile = await app.profile();
    try {
      const tab = await openTime(profile);
      await createProject(tab, 'Acme Website');
      await go(tab, '#/time');
      await tab.getByLabel('What are you working on?').fill('Half-typed idea');
      await tab.getByLabel('Timer project').selectOption({ label: 'Acme Website' });
      await tab.getByLabel('Timer tags').fill('ideas, later');
      await tab.getByLabel('Billable').check();
      // Opening settings settles the workspace first, which stores the draft.
      await tab.getByRole('button', { name: 'Settings', exact: true }).click();
      await tab.getByRole('main', { name: 'Settings' }).waitFor();
      await tab.waitForTimeout(300);

      await tab.reload();
      await screen(tab);
      await tab.locator('.time-page').waitFor();
      assert.equal(await tab.getByLabel('What are you working on?').inputValue(), 'Half-typed idea');
      assert.equal(await tab.getByLabel('Timer project').locator('option:checked').textContent(), 'Acme Website');
      assert.equal(await tab.getByLabel('Timer tags').inputValue(), 'ideas, later');
      assert.equal(await tab.getByLabel('Billable').isChecked(), true);

      await timer(tab).getByRole('button', { name: 'Start timer' }).click();
      await timer(tab).getByText('Acme Website · ideas, later · Billable', { exact: false }).waitFor();
      await tab.reload();
      await screen(tab);
      await timer(tab).getByRole('button', { name: 'Stop timer' }).waitFor();
      await tab.evaluate(() => window.__SARN_CLOCK__.advance(5 * 60_000));
      await stopTimer(tab);
      assert.equal(await tab.getByLabel('What are you working on?').inputValue(), '');
      assert.equal(await tab.getByLabel('Timer tags').inputValue(), '');

      // With no draft kept, a start stores the vault once: its op, nothing more.
      await tab.evaluate(() => {
        window.__vaultWrites = 0;
        const put = IDBObjectStore.prototype.put;
        IDBObjectStore.prototype.put = function (value, key) {
          if (key === 'current') window.__vaultWrites += 1;
          return put.call(this, value, key);
        };
      });
      await tab.getByLabel('What are you working on?').fill('Next idea');
      await timer(tab).getByRole('button', { name: 'Start timer' }).click();
      await timer(tab).getByRole('button', { name: 'Stop timer' }).waitFor();
      await tab.waitForTimeout(500);
      assert.equal(await tab.evaluate(() => window.__vaultWrites), 1);
      await tab.evaluate(() => window.__SARN_CLOCK__.advance(5 * 60_000));
      await stopTimer(tab);

      // A project name still in its field is created when the workspace settles.
      await go(tab, '#/time?view=projects');
      await tab.getByLabel('Project name').fill('Garden Studio');
      await tab.getByRole('button', { name: 'Settings', exact: true }).click();
      await tab.getByRole('main', { name: 'Settings' }).waitFor();
      await tab.waitForTimeout(300);
      await tab.reload();
      await screen(tab);
      await tab.locator('.projects .row .title', { hasText: 'Garden Studio' }).waitFor();
      assert.deepEqual(profile.problems, []);
    } finally {
      await profile.context.close();
    }
  });

  it('moves between views from the rail and the history buttons, settling the open entry first', async () => {
    const profile = await app.profile();
    try {
      const tab = await openTime(profile);
      await setClock(tab, '2026-10-21T12:00:00');
      await logDuration(tab, 'Standup', '15m');
      const pressed = () => rail(tab).locator('[aria-pressed="true"][data-rail-id]').getAttribute('data-rail-id');
      assert.equal(await pressed(), 'timer');

      for (const [label, view] of [
        ['Reports', 'reports'],
        ['Timesheet', 'timesheet'],
        ['Projects', 'projects'],
        ['Timer', 'timer'],
      ]) {
        await rail(tab).getByRole('button', { name: label, exact: true }).click();
        await tab.waitForFunction((want) => document.querySelector('.time-page')?.dataset.view === want, view);
        assert.equal(await pressed(), view);
      }
      assert.equal(await tab.evaluate(() => location.hash), '#/time?view=timer');

      // A dirty editor is saved before the view changes.
      await tab.getByRole('button', { name: /^Standup/ }).click();
      await editor(tab).getByLabel('Entry description').fill('Standup with the team');
      await rail(tab).getByRole('button', { name: 'Timesheet', exact: true }).click();
      await tab.waitForFunction(() => location.hash === '#/time?view=timesheet');
      await editor(tab).waitFor({ state: 'detached' });
      assert.deepEqual(await rowTitles(tab), ['Standup with the team']);

      // So is one left dirty before Back; a draft that cannot be saved keeps the place.
      await tab.getByRole('button', { name: /^Standup/ }).click();
      await editor(tab).getByLabel('Entry duration').fill('two days');
      const back = tab.getByRole('navigation', { name: 'Time navigation' }).getByRole('button', { name: 'Back' });
      await back.click();
      await editor(tab).getByText('Enter a duration from 1 minute to 24 hours, such as 45m or 1h30.').waitFor();
      await tab.getByText('Error: Enter a duration from 1 minute to 24 hours, such as 45m or 1h30.').waitFor();
      assert.equal(await tab.evaluate(() => location.hash), '#/time?view=timesheet');
      await editor(tab).getByLabel('Entry duration').fill('20m');
      await back.click();
      await tab.waitForFunction(() => location.hash === '#/time?view=timer');
      await editor(tab).waitFor({ state: 'detached' });
      assert.equal(await tab.locator('.entries .entry .duration').textContent(), '0:20');
      assert.deepEqual(profile.problems, []);
    } finally {
      await profile.context.close();
    }
  });

  it('answers the workspace keys: undo and redo outside fields, new entry, settings, back', async () => {
    const profile = await app.profile();
    try {
      const tab = await openTime(profile);
      await logDuration(tab, 'Standup', '15m');
      await tab.getByRole('button', { name: 'Delete Standup' }).click();
      await tab.locator('.entries .entry').waitFor({ state: 'detached' });
      await tab.locator('body').focus();
      await tab.keyboard.press('Control+z');
      await tab.locator('.entries .entry .title', { hasText: 'Standup' }).waitFor();
      await tab.keyboard.press('Control+Shift+z');
      await tab.locator('.entries .entry').waitFor({ state: 'detached' });
      await tab.keyboard.press('Control+y');
      await tab.locator('.entries .entry').waitFor({ state: 'detached' });
      await tab.getByText('Nothing to redo').waitFor();

      // In a text field the keys belong to the field.
      await tab.getByLabel('Search entries').fill('abc');
      await tab.keyboard.press('Control+z');
      await tab.waitForTimeout(300);
      assert.equal(await tab.locator('.entries .entry').count(), 0);

      await tab.locator('body').focus();
      await tab.keyboard.press('Control+n');
      await tab.waitForFunction(() => document.activeElement?.getAttribute('aria-label') === 'Entry description');
      await editor(tab).getByRole('button', { name: 'Cancel' }).click();

      await tab.keyboard.press('Control+,');
      await tab.getByRole('main', { name: 'Settings' }).waitFor();
      await tab.keyboard.press('Escape');
      await tab.getByRole('main', { name: 'Settings' }).waitFor({ state: 'detached' });

      await rail(tab).getByRole('button', { name: 'Reports', exact: true }).click();
      await tab.waitForFunction(() => document.querySelector('.time-page')?.dataset.view === 'reports');
      await tab.keyboard.press('Alt+ArrowLeft');
      await tab.waitForFunction(() => document.querySelector('.time-page')?.dataset.view === 'timer');
      assert.deepEqual(profile.problems, []);
    } finally {
      await profile.context.close();
    }
  });

  it('opens an entry on "velto-time-edit" and fills the composer on "velto-time-draft"', async () => {
    const profile = await app.profile();
    try {
      const tab = await openTime(profile);
      await logDuration(tab, 'Reading', '45m');
      const id = await tab.locator('.entries .entry').getAttribute('data-entry');
      await tab.evaluate(() => window.dispatchEvent(new CustomEvent('velto-time-edit', { detail: 'timeentry:gone' })));
      await tab.evaluate(() => window.dispatchEvent(new CustomEvent('velto-time-draft', { detail: 'y'.repeat(600) })));
      assert.equal(await tab.getByLabel('What are you working on?').inputValue(), 'y'.repeat(500));
      assert.equal(await editor(tab).count(), 0, 'an unknown entry opens nothing');

      await tab.evaluate((entry) => window.dispatchEvent(new CustomEvent('velto-time-edit', { detail: entry })), id);
      assert.equal(await editor(tab).getByLabel('Entry description').inputValue(), 'Reading');
      assert.equal(await editor(tab).getByLabel('Entry duration').inputValue(), '45m');
      assert.deepEqual(profile.problems, []);
    } finally {
      await profile.context.close();
    }
  });

  it('logs time by duration, corrects a timed entry with offsets, refuses bad input in place', async () => {
    const profile = await app.profile();
    try {
      const tab = await openTime(profile);
      await setClock(tab, '2026-10-21T12:00:00');

      // Durations: "90" is ninety minutes, "9" nine hours, "0" is refused.
      await logDuration(tab, 'Planning', '90');
      await logDuration(tab, 'Workshop', '9');
      // A palette draft arrives cut to 500 characters and marks the editor changed.
      await tab.evaluate(() =>
        window.dispatchEvent(new CustomEvent('velto-time-entry-draft', { detail: 'x'.repeat(600) })),
      );
      assert.equal((await editor(tab).getByLabel('Entry description').inputValue()).length, 500);
      await editor(tab).getByLabel('Entry duration').fill('0');
      await editor(tab).getByRole('button', { name: 'Save entry' }).click();
      await editor(tab)
        .getByRole('alert')
        .filter({ hasText: 'Enter a duration from 1 minute to 24 hours, such as 45m or 1h30.' })
        .waitFor();
      // A dirty editor refuses another entry.
      await tab.locator('.entries .entry .open', { hasText: 'Planning' }).click();
      await editor(tab).getByRole('alert').filter({ hasText: 'Save or cancel the open entry first.' }).waitFor();
      assert.equal(await editor(tab).getByLabel('Entry description').inputValue(), 'x'.repeat(500));
      await editor(tab).getByRole('button', { name: 'Cancel' }).click();
      await editor(tab).waitFor({ state: 'detached' });

      const durations = await tab.locator('.entries .entry').evaluateAll((rows) =>
        rows.map((row) => `${row.querySelector('.title').textContent} ${row.querySelector('.duration').textContent}`),
      );
      assert.deepEqual(durations.sort(), ['Planning 1:30', 'Workshop 9:00']);

      // A timed session, then its start moved to the previous evening with another offset.
      await startTimer(tab, 'Deploy');
      await tab.evaluate(() => window.__SARN_CLOCK__.advance(40_000));
      await timer(tab).getByText('0:00:40').waitFor();
      await stopTimer(tab);
      assert.equal(
        await tab.locator('.entries .entry', { hasText: 'Deploy' }).locator('.duration').textContent(),
        '0:00:40',
      );

      await tab.locator('.entries .entry .open', { hasText: 'Deploy' }).click();
      const pane = editor(tab);
      assert.equal(await pane.getByLabel('Entry start', { exact: true }).inputValue(), '2026-10-21 12:00');
      assert.equal(await pane.getByLabel('Entry start UTC offset').inputValue(), '+00:00');
      await pane.getByLabel('Entry start', { exact: true }).fill('2026-10-20T23:30:00');
      await pane.getByLabel('Entry start UTC offset').fill('+02:00');
      await pane.getByLabel('Entry end', { exact: true }).fill('2026-10-21T01:15:00');
      await pane.getByLabel('Entry end UTC offset').fill('+02:00');
      await pane.getByText('105 minutes, ends the next day · Counts toward the start date.').waitFor();
      await pane.getByLabel('Entry end', { exact: true }).fill('2026-10-20T23:00:00');
      await pane.getByText('Choose an end after the start. · Counts toward the start date.').waitFor();
      await pane.getByRole('button', { name: 'Save entry' }).click();
      await pane.getByRole('alert').filter({ hasText: 'The end must be after the start.' }).waitFor();
      await pane.getByLabel('Entry end', { exact: true }).fill('2026-10-21T01:15:00');
      await pane.getByRole('button', { name: 'Save entry' }).click();
      await pane.waitFor({ state: 'detached' });

      // The entry moved to its new start date with its own offsets.
      const tuesday = tab.locator('.entries .day').filter({ has: tab.locator('.entry', { hasText: 'Deploy' }) });
      assert.match(await tuesday.locator('.day-head').textContent(), /20/);
      assert.equal(await tuesday.locator('.entry .range').textContent(), '23:30–01:15+1');
      assert.equal(await tuesday.locator('.entry .duration').textContent(), '1:45');

      // Deleting the last entry of a day removes its heading at once.
      await tab.getByRole('button', { name: 'Delete Deploy' }).click();
      await tuesday.waitFor({ state: 'detached' });
      assert.deepEqual(profile.problems, []);
    } finally {
      await profile.context.close();
    }
  });

  it('keeps the draft when another window changed the vault, and shows why in the editor', async () => {
    const profile = await app.profile();
    try {
      const first = await openTime(profile);
      await setClock(first, '2026-10-21T12:00:00');
      await logDuration(first, 'Review notes', '45m');

      const second = await openTime(profile);
      await setClock(second, '2026-10-21T12:00:00');
      await second.locator('.entries .entry .open', { hasText: 'Review notes' }).waitFor();

      await first.locator('.entries .entry .open', { hasText: 'Review notes' }).click();
      await editor(first).getByLabel('Entry description').fill('Review notes, first window');

      await second.locator('.entries .entry .open', { hasText: 'Review notes' }).click();
      await editor(second).getByLabel('Entry duration').fill('1h');
      await editor(second).getByRole('button', { name: 'Save entry' }).click();
      await editor(second).waitFor({ state: 'detached' });

      await editor(first).getByRole('button', { name: 'Save entry' }).click();
      const alert = editor(first).getByRole('alert');
      await alert.waitFor();
      assert.equal(await alert.textContent(), 'Another window changed this vault. Reload to go on with its changes.');
      assert.equal(await editor(first).getByLabel('Entry description').inputValue(), 'Review notes, first window');
      assert.equal(await first.locator('.entries .entry .duration').textContent(), '0:45');
      assert.equal(await second.locator('.entries .entry .duration').textContent(), '1:00');
    } finally {
      await profile.context.close();
    }
  });

  it('splits a reviewed session in two and undoes both halves at once', async () => {
    const profile = await app.profile();
    try {
      const tab = await openTime(profile);
      await setClock(tab, '2026-10-21T09:00:00');
      await startTimer(tab, 'Client call');
      await tab.evaluate(() => window.__SARN_CLOCK__.advance(2 * 3600_000));
      await timer(tab).getByText('2:00:00').waitFor();
      await stopTimer(tab);

      await tab.getByText('Split a completed session').click();
      await tab.getByRole('button', { name: 'Review split' }).click();
      await tab.getByRole('alert').filter({ hasText: 'Choose a completed timed session' }).waitFor();

      await tab.getByLabel('Session to split').selectOption({ label: '2026-10-21 · Client call · 09:00–11:00' });
      await tab.getByLabel('Split date and time').fill('2026-10-21T10:15:00');
      await tab.getByRole('button', { name: 'Review split' }).click();
      const reviewed = tab.getByRole('region', { name: 'Reviewed session split' });
      await reviewed.getByText('First: 2026-10-21T09:00:00+00:00 → 2026-10-21T10:15:00+00:00 · 75 minutes').waitFor();
      await reviewed.getByText('Second: 2026-10-21T10:15:00+00:00 → 2026-10-21T11:00:00+00:00 · 45 minutes').waitFor();
      // Changing a field discards the review.
      await tab.getByLabel('Split UTC offset').fill('+00:00 ');
      await reviewed.waitFor({ state: 'detached' });
      await tab.getByLabel('Split UTC offset').fill('+00:00');
      await tab.getByRole('button', { name: 'Review split' }).click();
      await reviewed.getByRole('button', { name: 'Apply reviewed split' }).click();
      await reviewed.waitFor({ state: 'detached' });

      const ranges = () => tab.locator('.entries .entry .range').allTextContents();
      assert.deepEqual(await ranges(), ['10:15–11:00', '09:00–10:15']);
      const toast = tab.getByText('Session split into two reviewed intervals');
      await toast.waitFor();
      await tab.getByRole('button', { name: 'Undo' }).click();
      await tab.waitForFunction(() => document.querySelectorAll('.entries .entry').length === 1);
      assert.deepEqual(await ranges(), ['09:00–11:00']);
      assert.deepEqual(profile.problems, []);
    } finally {
      await profile.context.close();
    }
  });

  it('reports a range and exports exactly the visible entries as CSV', async () => {
    const profile = await app.profile();
    try {
      const tab = await openTime(profile);
      await setClock(tab, '2026-10-21T12:00:00');
      await createProject(tab, 'Acme Website');
      await go(tab, '#/time');
      await logDuration(tab, '=SUM(A1)', '30m');
      // The rail's Log time opens a new entry with its description focused.
      await rail(tab).getByRole('button', { name: 'Log time' }).click();
      await tab.waitForFunction(() => document.activeElement?.getAttribute('aria-label') === 'Entry description');
      await editor(tab).getByLabel('Entry description').fill('say "hi"');
      await editor(tab).getByLabel('Entry duration').fill('1h30');
      await editor(tab).getByLabel('Entry project').selectOption({ label: 'Acme Website' });
      await editor(tab).getByLabel('Entry tags').fill('calls, team');
      await editor(tab).getByLabel('Billable').check();
      await editor(tab).getByRole('button', { name: 'Save entry' }).click();
      await editor(tab).waitFor({ state: 'detached' });
      await startTimer(tab, 'Running now');
      await tab.evaluate(() => window.__SARN_CLOCK__.advance(10 * 60_000));
      await timer(tab).getByText('0:10:00').waitFor();

      await go(tab, '#/time?view=reports');
      const metrics = await tab.locator('.metrics .metric').evaluateAll((items) =>
        items.map((item) => `${item.querySelector('dt').textContent}=${item.querySelector('dd').textContent}`),
      );
      assert.deepEqual(metrics, ['Total time=2:10', 'Billable time=1:30', 'Entries=3']);
      const groups = await tab.locator('.breakdown .group .name').allTextContents();
      assert.deepEqual(groups, ['Acme Website', 'No project']);

      await tab.getByLabel('Report from').fill('2026-10-19');
      await tab.getByLabel('Report to').fill('2026-10-25');
      const downloading = tab.waitForEvent('download');
      await tab.getByRole('button', { name: 'Export CSV' }).click();
      const download = await downloading;
      assert.equal(download.suggestedFilename(), 'time-2026-10-19-2026-10-25.csv');
      const bytes = await readFile(await download.path(), 'utf8');
      const lines = bytes.split('\r\n');
      assert.equal(lines[0], 'Date,Description,Project,Tags,Billable,Minutes,Start,End');
      assert.deepEqual(lines.slice(1), [
        '"2026-10-21","\'=SUM(A1)","","","No","30","",""',
        '"2026-10-21","say ""hi""","Acme Website","calls; team","Yes","90","",""',
        '"2026-10-21","Running now","","","No","10","2026-10-21T12:00:00+00:00",""',
      ]);
      assert.equal(bytes.endsWith('\n'), false);
      assert.equal(bytes.charCodeAt(0), 'D'.charCodeAt(0), 'no byte-order mark');

      // A reversed range: the alert, nothing else, and no export.
      await tab.getByLabel('Report from').fill('2026-10-20');
      await tab.getByLabel('Report to').fill('2026-10-19');
      await tab.getByRole('alert').filter({ hasText: 'Choose an end date on or after the start.' }).waitFor();
      assert.equal(await tab.locator('.metrics').count(), 0);
      assert.equal(await tab.getByRole('button', { name: 'Export CSV' }).isDisabled(), true);
      assert.deepEqual(profile.problems, []);
    } finally {
      await profile.context.close();
    }
  });

  it('exports exactly the report on screen, and a search typed in one view changes no other', async () => {
    const profile = await app.profile();
    try {
      const tab = await openTime(profile);
      await setClock(tab, '2026-10-21T12:00:00');
      // A blank project name gets the page's own words, not the browser's bubble.
      await go(tab, '#/time?view=projects');
      await tab.getByRole('button', { name: 'Create project' }).click();
      await tab.getByRole('alert').filter({ hasText: 'Give the project a name.' }).waitFor();
      await go(tab, '#/time');
      await logDuration(tab, 'Write docs', '30m');
      for (const [desc, date] of [
        ['Call client', '2026-10-20'],
        ['Old work', '2026-10-01'],
      ]) {
        await tab.getByRole('main').getByRole('button', { name: 'Log time', exact: true }).click();
        await editor(tab).getByLabel('Entry description').fill(desc);
        await editor(tab).getByLabel('Entry date').fill(date);
        await editor(tab).getByLabel('Entry duration').fill('1h');
        await editor(tab).getByRole('button', { name: 'Save entry' }).click();
        await editor(tab).waitFor({ state: 'detached' });
      }

      // A search in the timer view narrows its own list only.
      await tab.getByLabel('Search entries').fill('write');
      await tab.waitForFunction(() => document.querySelectorAll('.entries .entry').length === 1);
      await go(tab, '#/time?view=timesheet');
      assert.equal(await tab.locator('.week-total strong').textContent(), '1:30');

      await go(tab, '#/time?view=reports');
      const entriesMetric = () => tab.locator('.metrics .metric', { hasText: 'Entries' }).locator('dd').textContent();
      const exportFile = async () => {
        const downloading = tab.waitForEvent('download');
        await tab.getByRole('button', { name: 'Export CSV' }).click();
        const download = await downloading;
        const lines = (await readFile(await download.path(), 'utf8')).split('\r\n').slice(1);
        return { name: download.suggestedFilename(), descs: lines.map((line) => line.split(',')[1]) };
      };
      const cases = [
        { from: null, to: null, range: ['2026-10-19', '2026-10-21'], descs: ['"Write docs"', '"Call client"'] },
        { from: '2026-10-01', to: null, range: ['2026-10-01', '2026-10-21'], descs: ['"Write docs"', '"Call client"', '"Old work"'] },
        { from: '', to: '2026-10-20', range: ['2026-10-19', '2026-10-20'], descs: ['"Call client"'] },
        { from: '2026-10-01', to: '2026-10-20', range: ['2026-10-01', '2026-10-20'], descs: ['"Call client"', '"Old work"'] },
      ];
      for (const c of cases) {
        if (c.from !== null) await tab.getByLabel('Report from').fill(c.from);
        if (c.to !== null) await tab.getByLabel('Report to').fill(c.to);
        await tab.waitForFunction(
          (count) => document.querySelector('.metrics .metric:last-child dd')?.textContent === String(count),
          c.descs.length,
        );
        const shown = [await tab.getByLabel('Report from').inputValue(), await tab.getByLabel('Report to').inputValue()];
        assert.deepEqual(shown, c.range, JSON.stringify(c));
        const file = await exportFile();
        assert.equal(file.name, `time-${c.range[0]}-${c.range[1]}.csv`);
        assert.deepEqual(file.descs.sort(), [...c.descs].sort(), JSON.stringify(c));
        assert.equal(await entriesMetric(), String(c.descs.length));
      }

      // Back in the timer view the search is still there and still applies.
      await go(tab, '#/time');
      assert.equal(await tab.getByLabel('Search entries').inputValue(), 'write');
      assert.deepEqual(await rowTitles(tab), ['Write docs']);
      assert.deepEqual(profile.problems, []);
    } finally {
      await profile.context.close();
    }
  });

  it('records a timer across the autumn clock change with the offsets of the real moments', async () => {
    const profile = await app.profile({ timezoneId: 'Europe/Ljubljana' });
    try {
      // 02:30 summer time; the clocks go back at 03:00 and 02:30 comes again.
      await profile.context.clock.setFixedTime(new Date('2026-10-25T00:30:00Z'));
      const tab = await openTime(profile);
      await startTimer(tab, 'Night shift');
      // 02:45 in the second pass, an hour and a quarter later.
      await profile.context.clock.setFixedTime(new Date('2026-10-25T01:45:00Z'));
      await timer(tab).getByText('1:15:00').waitFor();
      await stopTimer(tab);
      assert.equal(await tab.locator('.entries .entry', { hasText: 'Night shift' }).locator('.duration').textContent(), '1:15');
      await tab.locator('.entries .entry .open', { hasText: 'Night shift' }).click();
      const pane = editor(tab);
      assert.deepEqual(
        [
          await pane.getByLabel('Entry start', { exact: true }).inputValue(),
          await pane.getByLabel('Entry start UTC offset').inputValue(),
          await pane.getByLabel('Entry end', { exact: true }).inputValue(),
          await pane.getByLabel('Entry end UTC offset').inputValue(),
        ],
        ['2026-10-25 02:30', '+02:00', '2026-10-25 02:45', '+01:00'],
      );
      assert.deepEqual(profile.problems, []);
    } finally {
      await profile.context.close();
    }
  });

  it('has no serious accessibility faults and is photographed in both themes and on a phone', async () => {
    for (const { width, height, prefix } of [
      { width: 1280, height: 900, prefix: '' },
      { width: 390, height: 844, prefix: 'phone-' },
    ]) {
      const profile = await app.profile({ width, height });
      try {
        const tab = await openTime(profile);
        await setClock(tab, '2026-10-21T09:00:00');
        await tab.getByText('Start with a moment.').waitFor();
        assert.deepEqual(await axeViolations(tab, '.time-page'), [], 'empty timer view');
        await shoot(tab, `${prefix}time-empty-light`);
        await createProject(tab, 'Acme Website');
        await createProject(tab, 'Garden Studio');
        await go(tab, '#/time');
        await logDuration(tab, 'Sprint planning', '1h15m');
        await startTimer(tab, 'Design review', { project: 'Acme Website', tags: 'design', billable: true });
        await tab.evaluate(() => window.__SARN_CLOCK__.advance(47 * 60_000));
        await stopTimer(tab);
        await startTimer(tab, 'Garden layout', { project: 'Garden Studio' });
        await tab.evaluate(() => window.__SARN_CLOCK__.advance(23 * 60_000 + 12_000));
        await timer(tab).getByText('0:23:12').waitFor();

        const views = [
          ['timer', '#/time'],
          ['timesheet', '#/time?view=timesheet'],
          ['reports', '#/time?view=reports'],
          ['projects', '#/time?view=projects'],
        ];
        for (const [name, hash] of views) {
          await go(tab, hash);
          for (const theme of ['light', 'dark']) {
            await themeEvent(tab, theme);
            assert.deepEqual(await axeViolations(tab, '.time-page'), [], `${name} in ${theme}`);
            await shoot(tab, `${prefix}time-${name}-${theme}`);
          }
        }
        await themeEvent(tab, 'light');
        await go(tab, '#/time');
        await tab.locator('.entries .entry .open', { hasText: 'Sprint planning' }).click();
        assert.deepEqual(await axeViolations(tab), [], 'editor');
        await shoot(tab, `${prefix}time-editor-light`);
        // Bar sizes and everything else rendered under the content-security policy.
        assert.deepEqual(await tab.evaluate(() => window.__violations), []);
        assert.deepEqual(profile.problems, []);
      } finally {
        await profile.context.close();
      }
    }
  });
});
