// What a new user meets on the first day: logging past time with clock times
// and #projects, the keys landing where they type, Escape leaving the editor,
// and turning protection on.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { axeViolations, screen, shoot, startApp } from '../app/harness.mjs';
import { createProject, editor, go, openTime, setClock, timer } from './page.mjs';

const PASS = 'correct horse battery staple';

let app;

before(async () => {
  app = await startApp();
});

after(async () => {
  await app?.close();
});

const focusedLabel = (tab) => tab.evaluate(() => document.activeElement?.getAttribute('aria-label') ?? null);
const entry = (tab, desc) => tab.locator('.entries .entry', { hasText: desc });

async function openLogTime(tab) {
  await tab.getByRole('main').getByRole('button', { name: 'Log time', exact: true }).click();
  await editor(tab).waitFor();
}

describe('the first day', () => {
  it('logs clock ranges and quick text under a #project, shown in the week and the review', async () => {
    const profile = await app.profile({ timezoneId: 'Europe/Ljubljana' });
    try {
      const tab = await openTime(profile);
      await setClock(tab, '2026-10-21T16:00:00');
      await createProject(tab, 'Acme');
      await go(tab, '#/time');

      // Quick text in the description, nothing else filled in.
      await openLogTime(tab);
      assert.deepEqual(await axeViolations(tab), []);
      await shoot(tab, 'time-log-time-range');
      await editor(tab).getByLabel('Entry description').fill('9:00–10:30 review #acme');
      await editor(tab).getByRole('button', { name: 'Save entry' }).click();
      await editor(tab).waitFor({ state: 'detached' });
      const review = entry(tab, 'review');
      await review.waitFor();
      assert.match(await review.textContent(), /Acme/);
      assert.match(await review.textContent(), /1:30/);

      // The form's own clock fields, overlapping the first range, on a date typed in words.
      await openLogTime(tab);
      const pane = editor(tab);
      await pane.getByLabel('Entry description').fill('standup #acme #team');
      await pane.getByLabel('Entry date').fill('2026-10-21');
      await pane.getByLabel('Entry start time').fill('10');
      await pane.getByLabel('Entry end time').fill('10.15');
      await pane.getByRole('button', { name: 'Save entry' }).click();
      await pane.waitFor({ state: 'detached' });
      const standup = entry(tab, 'standup');
      await standup.waitFor();
      assert.match(await standup.textContent(), /Acme/);
      assert.match(await standup.textContent(), /team/);
      // Both are timed entries: the review finds them overlapping.
      await tab.getByText('Overlaps · 1').waitFor({ state: 'attached' });

      // Refusals stay in the form, in its own words.
      await openLogTime(tab);
      await pane.getByLabel('Entry description').fill('late');
      await pane.getByLabel('Entry start time').fill('22:00');
      await pane.getByLabel('Entry end time').fill('22:00');
      await pane.getByRole('button', { name: 'Save entry' }).click();
      await pane.getByRole('alert').filter({ hasText: 'Choose an end time other than the start time.' }).waitFor();
      await pane.getByLabel('Entry start time').fill('');
      await pane.getByLabel('Entry end time').fill('');
      await pane.getByLabel('Entry description').fill('review call');
      await pane.getByRole('button', { name: 'Save entry' }).click();
      await pane
        .getByRole('alert')
        .filter({ hasText: 'Enter a duration from 1 minute to 24 hours, such as 45m or 1h30.' })
        .waitFor();
      assert.deepEqual(profile.problems, []);
    } finally {
      await profile.context.close();
    }
  });

  it('files the timer under the project a #word names, and says so before the start', async () => {
    const profile = await app.profile();
    try {
      const tab = await openTime(profile);
      await createProject(tab, 'Acme');
      await go(tab, '#/time');
      const field = tab.getByLabel('What are you working on?');
      await field.fill('deploy #acme #urgent');
      await timer(tab).getByText('Files under Acme').waitFor();
      await field.fill('deploy #nowhere');
      await timer(tab).getByText('Files under Acme').waitFor({ state: 'detached' });
      await field.fill('deploy #acme #urgent');
      await timer(tab).getByRole('button', { name: 'Start timer' }).click();
      await timer(tab).getByRole('button', { name: 'Stop timer' }).waitFor();
      // The project's #word leaves the text; the tag's stays as typed.
      assert.equal(await timer(tab).locator('.heading').textContent(), 'deploy #urgent');
      assert.match(await timer(tab).locator('.line').textContent(), /Acme/);
      assert.deepEqual(profile.problems, []);
    } finally {
      await profile.context.close();
    }
  });

  it('puts the keys in the timer field, and Escape leaves the editor unless a draft would be lost', async () => {
    const profile = await app.profile();
    try {
      const tab = await openTime(profile);
      await tab.waitForFunction(() => document.activeElement?.getAttribute('aria-label') === 'What are you working on?');
      await tab.keyboard.type('typed at once');
      assert.equal(await tab.getByLabel('What are you working on?').inputValue(), 'typed at once');

      // A clean editor closes on Escape.
      await openLogTime(tab);
      assert.equal(await focusedLabel(tab), 'Entry description');
      await tab.keyboard.press('Escape');
      await editor(tab).waitFor({ state: 'detached' });

      // A changed one asks first: Keep editing keeps the draft, Escape again discards it.
      await openLogTime(tab);
      await tab.keyboard.type('half a thought');
      await tab.keyboard.press('Escape');
      const ask = editor(tab).getByRole('alertdialog');
      await ask.getByText('Discard the changes to this entry?').waitFor();
      assert.equal(await focusedLabel(tab), null);
      assert.equal(await tab.evaluate(() => document.activeElement?.textContent?.trim()), 'Keep editing');
      await tab.keyboard.press('Enter');
      await ask.waitFor({ state: 'detached' });
      assert.equal(await editor(tab).getByLabel('Entry description').inputValue(), 'half a thought');
      await tab.keyboard.press('Escape');
      await ask.waitFor();
      await tab.keyboard.press('Escape');
      await editor(tab).waitFor({ state: 'detached' });
      assert.deepEqual(profile.problems, []);
    } finally {
      await profile.context.close();
    }
  });

  it('says protection is on, takes the passphrase at once, and returns to Settings', async () => {
    const profile = await app.profile();
    try {
      const tab = await openTime(profile, '#/time?view=reports');
      await tab.getByRole('button', { name: 'Settings' }).click();
      await tab.getByRole('switch', { name: 'Password protection' }).click();
      const prompt = tab.getByRole('dialog', { name: 'Turn on password protection' });
      await prompt.getByLabel('New passphrase').fill(PASS);
      await prompt.getByLabel('Repeat passphrase').fill(PASS);
      await prompt.getByRole('button', { name: 'Continue' }).click();
      await tab.getByRole('button', { name: 'Unlock your space' }).waitFor({ timeout: 20_000 });
      assert.equal(await screen(tab), 'lock');
      await tab.getByRole('status').filter({ hasText: 'Protection is on. Unlock with your passphrase.' }).waitFor();

      // The typed passphrase goes straight into its field.
      await tab.waitForFunction(() => document.activeElement?.getAttribute('type') === 'password');
      await tab.keyboard.type(PASS);
      await tab.keyboard.press('Enter');
      await tab.getByRole('main', { name: 'Settings' }).waitFor({ timeout: 20_000 });
      assert.equal(await tab.getByRole('switch', { name: 'Password protection' }).getAttribute('aria-checked'), 'true');
      await tab.getByRole('button', { name: 'Back to time' }).click();
      await tab.locator('.time-page[data-view="reports"]').waitFor();
      assert.deepEqual(profile.problems, []);
    } finally {
      await profile.context.close();
    }
  });
});
