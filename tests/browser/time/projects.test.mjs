// A project's own settings sheet in the built interface: a rate that prices
// billable time in Reports, a rename, a new colour and archiving, each undone
// the normal ways; the sheet's focus, Escape and errors; its accessibility.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { axeViolations, shoot, startApp, themeEvent } from '../app/harness.mjs';
import { createProject, go, openTime, setClock } from './page.mjs';

let app;

before(async () => {
  app = await startApp();
});

after(async () => {
  await app?.close();
});

const sheet = (tab) => tab.getByRole('dialog', { name: 'Project settings' });
const activeTitles = (tab) => tab.locator('.projects > .rows .row .title').allTextContents();
const archivedTitles = (tab) => tab.locator('.projects .archived .row .title').allTextContents();
const focusedLabel = (tab) =>
  tab.evaluate(() => {
    const el = document.activeElement;
    return el?.getAttribute('aria-label') ?? el?.closest('label')?.firstChild?.textContent?.trim() ?? '';
  });
/** The Undo button of the notice that says `text`. */
const undoOf = (tab, text) =>
  tab.locator('.notice', { has: tab.getByText(text, { exact: true }) }).getByRole('button', { name: 'Undo' });

async function openSheet(tab, title) {
  await tab.getByRole('button', { name: `Settings for ${title}` }).click();
  await sheet(tab).waitFor();
}

describe('project settings', () => {
  it('sets a rate that prices billable time in Reports', async () => {
    const profile = await app.profile();
    try {
      const tab = await openTime(profile);
      await setClock(tab, '2026-10-21T12:00:00');
      await createProject(tab, 'Acme Website');
      await openSheet(tab, 'Acme Website');
      // Focus starts in the sheet, on the name.
      assert.equal(await focusedLabel(tab), 'Name');

      const rate = sheet(tab).getByLabel('Hourly rate');
      for (const [typed, message] of [
        ['0.234', 'Enter an amount like 1.234,56'],
        ['80 apples', 'Enter an amount like 1.234,56'],
        ['-80', "A rate can't be negative"],
      ]) {
        await rate.fill(typed);
        await sheet(tab).getByRole('button', { name: 'Save changes' }).click();
        await sheet(tab).getByText(message).waitFor();
        assert.equal(await rate.getAttribute('aria-invalid'), 'true', typed);
      }
      await rate.fill('80');
      await sheet(tab).getByRole('button', { name: 'Save changes' }).click();
      await sheet(tab).waitFor({ state: 'detached' });
      await tab.getByText('Changed hourly rate', { exact: true }).waitFor();
      // Focus is back on the opener.
      assert.equal(await focusedLabel(tab), 'Settings for Acme Website');

      // Reopened, the rate reads as the core writes money.
      await openSheet(tab, 'Acme Website');
      assert.equal(await sheet(tab).getByLabel('Hourly rate').inputValue(), '80,00');
      await tab.keyboard.press('Escape');
      await sheet(tab).waitFor({ state: 'detached' });

      // A new user's path: billable time under the project, then Reports.
      await go(tab, '#/time');
      await tab.getByRole('main').getByRole('button', { name: 'Log time', exact: true }).click();
      const editor = tab.getByRole('region', { name: 'Entry editor' });
      await editor.getByLabel('Entry description').fill('Homepage');
      await editor.getByLabel('Entry duration').fill('1h30');
      await editor.getByLabel('Entry project').selectOption({ label: 'Acme Website' });
      await editor.getByLabel('Billable').check();
      await editor.getByRole('button', { name: 'Save entry' }).click();
      await editor.waitFor({ state: 'detached' });
      await go(tab, '#/time?view=reports');
      const amount = tab.locator('.metrics .metric-amount');
      await amount.locator('dd', { hasText: '120,00 €' }).waitFor();
      assert.equal(await amount.locator('dt').textContent(), 'Billable amount');

      // Undoing the rate takes the amount with it; time already logged keeps its project.
      await tab.locator('body').focus();
      await tab.keyboard.press('Control+z');
      await tab.keyboard.press('Control+z');
      await amount.locator('dd', { hasText: '0,00 €' }).waitFor();
      assert.deepEqual(profile.problems, []);
    } finally {
      await profile.context.close();
    }
  });

  it('renames, recolours and archives a project, and undoes each', async () => {
    const profile = await app.profile();
    try {
      const tab = await openTime(profile);
      await createProject(tab, 'Acme Website');
      await createProject(tab, 'Garden Studio');
      await openSheet(tab, 'Acme Website');

      const name = sheet(tab).getByLabel('Name');
      await name.fill('   ');
      await sheet(tab).getByRole('button', { name: 'Save changes' }).click();
      await sheet(tab).getByText("Name can't be empty").waitFor();
      // A name another page has is refused by the vault, in its words.
      await name.fill('Garden Studio');
      await sheet(tab).getByRole('button', { name: 'Save changes' }).click();
      await sheet(tab).getByRole('alert').getByText('A project called Garden Studio exists').waitFor();

      await name.fill('Acme Co');
      await sheet(tab).getByText('Teal', { exact: true }).click();
      assert.equal(await sheet(tab).getByRole('radio', { name: 'Teal' }).isChecked(), true);
      await sheet(tab).getByRole('button', { name: 'Save changes' }).click();
      await sheet(tab).waitFor({ state: 'detached' });
      assert.deepEqual(await activeTitles(tab), ['Acme Co', 'Garden Studio']);
      const mark = tab.locator('.projects > .rows .row').first().locator('.t-mark');
      assert.equal(await mark.getAttribute('data-color'), 'teal');

      // Ctrl/⌘ Z undoes the newer change (the colour), the notice's Undo the rename.
      await tab.keyboard.press('Control+z');
      await tab.waitForFunction(
        () => document.querySelector('.projects > .rows .row .t-mark')?.getAttribute('data-color') !== 'teal',
      );
      assert.deepEqual(await activeTitles(tab), ['Acme Co', 'Garden Studio']);
      await undoOf(tab, 'Renamed to Acme Co').click();
      await tab.locator('.projects > .rows .row .title', { hasText: 'Acme Website' }).waitFor();
      // Undoing a rename stays on the projects view.
      assert.equal(await tab.evaluate(() => location.hash), '#/time?view=projects');

      // Archive: the project leaves the active rows for the Archived group.
      await openSheet(tab, 'Acme Website');
      await sheet(tab).getByRole('button', { name: 'Archive project' }).click();
      await sheet(tab).getByRole('button', { name: 'Restore project' }).waitFor();
      await tab.keyboard.press('Escape');
      await sheet(tab).waitFor({ state: 'detached' });
      assert.deepEqual(await activeTitles(tab), ['Garden Studio']);
      assert.deepEqual(await archivedTitles(tab), ['Acme Website']);
      await tab.getByRole('heading', { name: /^Archived/ }).waitFor();
      assert.equal(await tab.locator('.projects .count').textContent(), '1 total');
      // Its row moved, so focus goes to its settings button in the new place.
      assert.equal(await focusedLabel(tab), 'Settings for Acme Website');
      // Archived projects are not offered to the timer.
      await go(tab, '#/time');
      assert.deepEqual(await tab.getByLabel('Timer project').locator('option').allTextContents(), [
        'No project',
        'Garden Studio',
      ]);
      await go(tab, '#/time?view=projects');

      await undoOf(tab, 'Archived Acme Website').click();
      await tab.locator('.projects > .rows .row .title', { hasText: 'Acme Website' }).waitFor();
      assert.equal(await tab.locator('.projects .archived').count(), 0);

      // Restoring from the sheet, and undoing that with the keys.
      await openSheet(tab, 'Acme Website');
      await sheet(tab).getByRole('button', { name: 'Archive project' }).click();
      await sheet(tab).getByRole('button', { name: 'Restore project' }).click();
      await sheet(tab).getByRole('button', { name: 'Archive project' }).waitFor();
      await tab.getByText('Restored Acme Website', { exact: true }).waitFor();
      await tab.keyboard.press('Escape');
      await sheet(tab).waitFor({ state: 'detached' });
      await tab.keyboard.press('Control+z');
      await tab.locator('.projects .archived .row .title', { hasText: 'Acme Website' }).waitFor();
      assert.deepEqual(profile.problems, []);
    } finally {
      await profile.context.close();
    }
  });

  it('asks before Escape drops typed changes', async () => {
    const profile = await app.profile();
    try {
      const tab = await openTime(profile);
      await createProject(tab, 'Acme Website');
      await openSheet(tab, 'Acme Website');
      await sheet(tab).getByLabel('Name').fill('Acme Shop');
      await tab.keyboard.press('Escape');
      await sheet(tab).getByText('Discard your changes to this project?').waitFor();
      await sheet(tab).getByRole('button', { name: 'Keep editing' }).click();
      assert.equal(await sheet(tab).getByLabel('Name').inputValue(), 'Acme Shop');
      assert.equal(await focusedLabel(tab), 'Name');

      await tab.keyboard.press('Escape');
      await sheet(tab).getByRole('button', { name: 'Discard changes' }).click();
      await sheet(tab).waitFor({ state: 'detached' });
      assert.deepEqual(await activeTitles(tab), ['Acme Website']);
      assert.deepEqual(profile.problems, []);
    } finally {
      await profile.context.close();
    }
  });

  it('holds still while its fields take focus, and keeps names readable beside the Log time pane', async () => {
    const profile = await app.profile({ width: 900, height: 760 });
    try {
      const tab = await openTime(profile);
      await createProject(tab, 'Acme Website');
      await openSheet(tab, 'Acme Website');
      // Where each field of the sheet sits, and how tall the sheet's form is.
      const layout = () =>
        tab.evaluate(() => {
          const form = document.querySelector('dialog form');
          const boxes = [...form.querySelectorAll('input, button')].map((el) => {
            const box = (el.closest('label') ?? el).getBoundingClientRect();
            return `${Math.round(box.top)}:${Math.round(box.height)}`;
          });
          return { height: Math.round(form.getBoundingClientRect().height), boxes };
        });
      await sheet(tab).getByLabel('Name').focus();
      const still = await layout();
      // Tab through the fields; arrows move through (and choose) the colours.
      const steps = ['Tab', 'ArrowRight', 'ArrowRight', 'ArrowDown', 'Tab', 'Shift+Tab', 'Shift+Tab'];
      for (const key of steps) {
        await tab.keyboard.press(key);
        assert.deepEqual(await layout(), still, `after ${key}`);
      }
      await tab.keyboard.press('Escape');
      await sheet(tab).getByRole('button', { name: 'Discard changes' }).click();
      await sheet(tab).waitFor({ state: 'detached' });

      await tab.getByRole('navigation', { name: 'Application tools' }).getByRole('button', { name: 'Log time' }).click();
      await tab.getByRole('region', { name: 'Entry editor' }).waitFor();
      // The name shows whole, not cut to a letter and an ellipsis.
      const [shown, whole] = await tab
        .locator('.projects > .rows .row .title')
        .first()
        .evaluate((el) => [el.clientWidth, el.scrollWidth]);
      assert.ok(shown >= whole, `a project name shows ${shown} of its ${whole} px`);
      assert.deepEqual(profile.problems, []);
    } finally {
      await profile.context.close();
    }
  });

  it('has no serious accessibility faults and is photographed', async () => {
    const profile = await app.profile({ width: 1280, height: 900 });
    try {
      const tab = await openTime(profile);
      await createProject(tab, 'Acme Website');
      await createProject(tab, 'Garden Studio');
      await openSheet(tab, 'Garden Studio');
      await sheet(tab).getByRole('button', { name: 'Archive project' }).click();
      await sheet(tab).getByRole('button', { name: 'Restore project' }).waitFor();
      await tab.keyboard.press('Escape');
      await sheet(tab).waitFor({ state: 'detached' });
      assert.deepEqual(await axeViolations(tab, '.time-page'), [], 'projects with an archived one');
      await shoot(tab, 'time-projects-archived-light');

      await openSheet(tab, 'Acme Website');
      await sheet(tab).getByLabel('Hourly rate').fill('12,345');
      await sheet(tab).getByRole('button', { name: 'Save changes' }).click();
      await sheet(tab).getByText('Enter an amount like 1.234,56').waitFor();
      for (const theme of ['light', 'dark']) {
        await themeEvent(tab, theme);
        assert.deepEqual(await axeViolations(tab), [], `the sheet with an error in ${theme}`);
        await shoot(tab, `time-project-sheet-${theme}`);
      }
      // The question before typed changes are dropped.
      await tab.keyboard.press('Escape');
      await sheet(tab).getByRole('button', { name: 'Keep editing' }).waitFor();
      assert.deepEqual(await axeViolations(tab), [], 'the sheet asking before it closes');
      assert.deepEqual(profile.problems, []);
    } finally {
      await profile.context.close();
    }
  });
});
