// Log time and the entry editor say what a save will store before it is
// stored: the quick text read back, an overnight session marked, a long or
// far-future entry asked about once, the week an entry outside the shown one
// went to; and refusals appear at the control that caused them. The clock is
// Monday 2027-01-04 at noon.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { startApp } from '../app/harness.mjs';
import { createProject, editor, go, openTime, setClock, timer } from './page.mjs';

let app;

before(async () => {
  app = await startApp();
});

after(async () => {
  await app?.close();
});

const MONDAY_NOON = '2027-01-04T12:00:00';

async function logTime(tab) {
  await tab.getByRole('main').getByRole('button', { name: 'Log time', exact: true }).click();
  await editor(tab).waitFor();
  return editor(tab);
}

async function setRate(tab, title, rate) {
  await go(tab, '#/time?view=projects');
  await tab.getByRole('button', { name: `Settings for ${title}` }).click();
  const dialog = tab.getByRole('dialog', { name: 'Project settings' });
  await dialog.getByLabel('Hourly rate').fill(rate);
  await dialog.getByRole('button', { name: 'Save changes' }).click();
  await dialog.waitFor({ state: 'detached' });
}

const preview = (pane) => pane.locator('[data-preview]');
const text = async (locator) => (await locator.textContent()).replace(/\s+/g, ' ').trim();

describe('log time', () => {
  it('marks an overnight session, and asks once before saving an entry over 12 hours', async () => {
    const profile = await app.profile();
    try {
      const tab = await openTime(profile);
      await setClock(tab, MONDAY_NOON);
      const pane = await logTime(tab);
      await pane.getByLabel('Entry description').fill('Deploy');
      await pane.getByLabel('Entry start time').fill('10:30');
      await pane.getByLabel('Entry end time').fill('9:00');
      // Before Save: the end is on the next day, and the entry is 22:30 long.
      await pane.getByText('ends the next day · 22:30', { exact: true }).waitFor();
      assert.equal(await text(preview(pane)), 'Saves Mon 4 Jan · 10:30–09:00 (ends the next day) · 22:30 · No project');

      await pane.getByRole('button', { name: 'Save entry' }).click();
      const question = pane.getByRole('alertdialog');
      await question.getByText('This entry is 22:30 long. Save it?', { exact: true }).waitFor();
      // Changing it withdraws the question; the next Save asks again.
      await question.getByRole('button', { name: 'Change it' }).click();
      await question.waitFor({ state: 'detached' });
      assert.equal(await tab.locator('.entries .entry').count(), 0, 'nothing saved before the answer');
      await pane.getByRole('button', { name: 'Save entry' }).click();
      await question.getByRole('button', { name: 'Save it' }).click();
      await pane.waitFor({ state: 'detached' });

      const row = tab.locator('.entries .entry', { hasText: 'Deploy' });
      assert.equal(await row.locator('.range').textContent(), '10:30–09:00+1');
      assert.equal(await row.locator('.mark').getAttribute('aria-label'), 'ends the next day');
      assert.equal(await row.locator('.duration').textContent(), '22:30');

      // Corrected to 30 hours: the editor says so and asks the same question.
      await row.locator('.open').click();
      await pane.getByLabel('Entry end', { exact: true }).fill('2027-01-05 16:30');
      await pane.getByText('1800 minutes, ends the next day', { exact: false }).waitFor();
      await pane.getByRole('button', { name: 'Save entry' }).click();
      await question.getByText('This entry is 30:00 long. Save it?', { exact: true }).waitFor();
      await question.getByRole('button', { name: 'Save it' }).click();
      await pane.waitFor({ state: 'detached' });
      await row.locator('.duration').filter({ hasText: '30:00' }).waitFor();
      assert.equal(await row.locator('.mark').textContent(), '+1');
      assert.deepEqual(profile.problems, []);
    } finally {
      await profile.context.close();
    }
  });

  it('previews its quick text, and bills a project with a rate as the timer does', async () => {
    const profile = await app.profile();
    try {
      const tab = await openTime(profile);
      await setClock(tab, MONDAY_NOON);
      await createProject(tab, 'Acme Website');
      await setRate(tab, 'Acme Website', '90');
      await go(tab, '#/time');

      const pane = await logTime(tab);
      const desc = pane.getByLabel('Entry description');
      // "yesterday" is not a day of the quick text: the preview shows it stays in the description.
      await desc.fill('2h call yesterday');
      await preview(pane).filter({ hasText: 'Saves call yesterday Mon 4 Jan · 2:00 · No project' }).waitFor();
      await desc.fill('9:00-10:30 review #acme #ops');
      await preview(pane)
        .filter({ hasText: 'Saves review Mon 4 Jan · 09:00–10:30 · 1:30 · Acme Website · tags ops · Billable' })
        .waitFor();
      assert.equal(await pane.getByLabel('Billable').isChecked(), true);
      // A range that ends before it starts is not quick text: Save's refusal shows before Save.
      await desc.fill('10:30-9:00 call');
      await preview(pane).filter({ hasText: 'Write it like 2h review call 19. 10. or 9:00–10:30 review' }).waitFor();
      await desc.fill('9:00-10:30 review #acme #ops');
      await pane.getByRole('button', { name: 'Save entry' }).click();
      await pane.waitFor({ state: 'detached' });
      const row = tab.locator('.entries .entry', { hasText: 'review' });
      assert.equal(await row.locator('.meta').innerText(), 'Acme Website · ops · Billable');

      // The composer follows the same rule, and a box the person unticks stays unticked.
      await tab.getByLabel('What are you working on?').fill('standup #acme');
      const billable = timer(tab).getByLabel('Billable');
      await tab.waitForFunction(() =>
        document.querySelector('.composer .billable input')?.matches(':checked'),
      );
      await timer(tab).getByRole('button', { name: 'Start timer' }).click();
      await timer(tab).getByText('Acme Website · Billable · Running since 2027-01-04 at 12:00').waitFor();
      await tab.evaluate(() => window.__SARN_CLOCK__.advance(60_000));
      await timer(tab).getByRole('button', { name: 'Stop timer' }).click();
      await tab.getByLabel('Timer project').selectOption({ label: 'Acme Website' });
      assert.equal(await billable.isChecked(), true);
      await billable.uncheck();
      await tab.getByLabel('What are you working on?').fill('unbilled');
      await timer(tab).getByRole('button', { name: 'Start timer' }).click();
      await timer(tab).getByText('Acme Website · Running since 2027-01-04 at 12:01').waitFor();
      assert.deepEqual(profile.problems, []);
    } finally {
      await profile.context.close();
    }
  });

  it('says which week an entry outside the shown one was saved to, and shows it', async () => {
    const profile = await app.profile();
    try {
      const tab = await openTime(profile);
      await setClock(tab, MONDAY_NOON);
      let pane = await logTime(tab);
      await pane.getByLabel('Entry description').fill('Year end');
      await pane.getByLabel('Entry duration').fill('1h');
      await pane.getByLabel('Entry date').fill('2026-12-31');
      await pane.getByRole('button', { name: 'Save entry' }).click();
      await pane.waitFor({ state: 'detached' });
      const notice = tab.locator('[data-toast]', { hasText: 'Saved to the week of 28 Dec' });
      await notice.waitFor();
      assert.equal(await tab.locator('.entries .entry').count(), 0);
      await notice.getByRole('button', { name: 'Show' }).click();
      await tab.locator('.entries .entry', { hasText: 'Year end' }).waitFor();
      assert.equal(await tab.getByRole('button', { name: 'Today', exact: true }).count(), 1);
      await tab.getByRole('button', { name: 'Today', exact: true }).click();
      await tab.locator('#week-title').filter({ hasText: 'This week' }).waitFor();

      // A date more than a year ahead is asked about first.
      pane = await logTime(tab);
      await pane.getByLabel('Entry description').fill('Far');
      await pane.getByLabel('Entry duration').fill('1h');
      await pane.getByLabel('Entry date').fill('9999-12-31');
      await pane.getByRole('button', { name: 'Save entry' }).click();
      await pane
        .getByRole('alertdialog')
        .getByText('This entry is dated Friday, 31 December 9999, more than a year from today. Save it?')
        .waitFor();
      await pane.getByRole('button', { name: 'Save it' }).click();
      await pane.waitFor({ state: 'detached' });
      await tab.locator('[data-toast]', { hasText: 'Saved to the week of 27 Dec 9999' }).waitFor();
      assert.deepEqual(profile.problems, []);
    } finally {
      await profile.context.close();
    }
  });

  it('shows a refusal at the control that caused it, and locks the delete of an invoiced entry', async () => {
    const profile = await app.profile();
    try {
      const tab = await openTime(profile);
      await setClock(tab, MONDAY_NOON);
      await createProject(tab, 'Acme Website');
      // A second project of the same name is refused at the create form, not at the top of the page.
      await tab.getByLabel('Project name').fill('Acme Website');
      await tab.getByRole('button', { name: 'Create project' }).click();
      const refusal = tab.locator('.projects').getByRole('alert');
      await refusal.waitFor();
      assert.match(await refusal.textContent(), /Acme Website exists/);
      assert.equal(await tab.locator('.page-error').count(), 0);
      // It goes once the person moves on.
      await tab.locator('.page-footer').click();
      await refusal.waitFor({ state: 'detached' });

      // An entry on an issued invoice.
      await tab.getByLabel('Project name').fill('');
      await setRate(tab, 'Acme Website', '60');
      await go(tab, '#/time');
      const pane = await logTime(tab);
      await pane.getByLabel('Entry description').fill('Design');
      await pane.getByLabel('Entry duration').fill('1h');
      await pane.getByLabel('Entry project').selectOption({ label: 'Acme Website' });
      await pane.getByRole('button', { name: 'Save entry' }).click();
      await pane.waitFor({ state: 'detached' });

      await tab.getByRole('button', { name: 'Settings' }).first().click();
      await tab.getByLabel('Your name or business').fill('Ollen Studio');
      await tab.getByLabel('Address').first().fill('Main street 1\n1000 Ljubljana');
      await tab.getByRole('button', { name: 'Save details' }).click();
      await tab.getByText('Saved. Invoices print these details.').waitFor();
      await tab.getByRole('button', { name: 'Back to time' }).click();

      await go(tab, '#/time?view=reports');
      await tab.getByLabel('Report project').selectOption({ label: 'Acme Website' });
      await tab.getByRole('button', { name: 'Invoice billable time…' }).click();
      await tab.getByRole('button', { name: 'Draft invoice' }).click();
      await tab.waitForFunction(() => location.hash.startsWith('#/invoices/draft/'));
      const details = tab.getByRole('form', { name: 'Draft details' });
      await details.getByLabel('Bill to').fill('Acme d.o.o.');
      await details.getByRole('button', { name: 'Save changes' }).click();
      await tab.locator('.invoice-place').getByText('Acme d.o.o.').first().waitFor();
      await tab.locator('.invoice-place').getByRole('button', { name: 'Issue', exact: true }).click();
      await tab.getByRole('button', { name: 'Issue invoice' }).click();
      await tab.getByText('Issued invoice 1/2027', { exact: true }).waitFor();

      await go(tab, '#/time');
      const row = tab.locator('.entries .entry', { hasText: 'Design' });
      const remove = row.getByRole('button', { name: 'Delete Design' });
      const reason = 'On invoice 1/2027: void the invoice to change it';
      assert.equal(await remove.isDisabled(), true);
      assert.equal(await remove.getAttribute('title'), reason);
      assert.equal(await row.locator('.delete').getAttribute('title'), reason);

      // Had it been pressed from a view not yet up to date, the refusal shows at the row.
      await remove.evaluate((button) => {
        button.disabled = false;
        button.click();
      });
      const rowRefusal = row.getByRole('alert');
      await rowRefusal.getByText(reason, { exact: true }).waitFor();
      assert.equal(await tab.locator('.page-error').count(), 0);
      assert.equal(await row.count(), 1);
      await tab.getByLabel('Search entries').click();
      await rowRefusal.waitFor({ state: 'detached' });
      assert.equal(await row.count(), 1);
      assert.deepEqual(profile.problems, []);
    } finally {
      await profile.context.close();
    }
  });

  it('keeps the composer\'s placeholder and the entry titles readable beside the editor', async () => {
    const profile = await app.profile({ width: 1000, height: 800 });
    try {
      const tab = await openTime(profile);
      await setClock(tab, MONDAY_NOON);
      const pane = await logTime(tab);
      await pane.getByLabel('Entry description').fill('Review the quarterly report with the client team');
      await pane.getByLabel('Entry duration').fill('1h');
      await pane.getByRole('button', { name: 'Save entry' }).click();
      await pane.waitFor({ state: 'detached' });
      await logTime(tab);
      const fits = await tab.evaluate(() => {
        const field = document.querySelector('.composer input.desc');
        const style = getComputedStyle(field);
        const context = document.createElement('canvas').getContext('2d');
        context.font = `${style.fontWeight} ${style.fontSize} ${style.fontFamily}`;
        const title = document.querySelector('.entries .entry .title');
        return {
          placeholder: field.clientWidth >= context.measureText(field.placeholder).width,
          title: title.scrollHeight <= title.clientHeight + 1 && title.scrollWidth <= title.clientWidth + 1,
        };
      });
      assert.deepEqual(fits, { placeholder: true, title: true });
      assert.deepEqual(profile.problems, []);
    } finally {
      await profile.context.close();
    }
  });
});
