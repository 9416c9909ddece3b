// What a person types on the time page is kept as typed: #words in the timer
// and in Log time, long pastes, minutes in quick text, a clock range across
// midnight, report dates that can be emptied and retyped, and a past week
// whose total names that week.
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

const LIMIT_NOTE = 'Descriptions hold up to 500 characters: 1500 were left out';

async function openLogTime(tab) {
  await tab.getByRole('main').getByRole('button', { name: 'Log time', exact: true }).click();
  await editor(tab).getByLabel('Entry description').waitFor();
}

async function save(tab) {
  await editor(tab).getByRole('button', { name: 'Save entry' }).click();
  await editor(tab).waitFor({ state: 'detached' });
}

describe('typed text on the time page', () => {
  it('keeps #482 and other #words in the timer’s text, files under a named project, and says what a paste lost', async () => {
    const profile = await app.profile();
    try {
      const tab = await openTime(profile);
      await setClock(tab, '2026-10-21T09:00:00');
      await createProject(tab, 'Acme');
      await go(tab, '#/time');

      const field = tab.getByLabel('What are you working on?');
      await field.fill('Review PR #482 #urgent #acme');
      await timer(tab).getByText('Files under Acme').waitFor();
      await timer(tab).getByText('Adds tag urgent').waitFor();
      await timer(tab).getByRole('button', { name: 'Start timer' }).click();
      await timer(tab).getByRole('button', { name: 'Stop timer' }).waitFor();
      assert.equal(await timer(tab).getByRole('heading').textContent(), 'Review PR #482 #urgent');
      await timer(tab).getByText(/^Acme · urgent · Running since/).waitFor();
      await tab.evaluate(() => window.__SARN_CLOCK__.advance(60_000));
      await timer(tab).getByRole('button', { name: 'Stop timer' }).click();
      await timer(tab).getByRole('button', { name: 'Start timer' }).waitFor();

      // A digits-only #word alone is text only: no tag is announced or stored.
      await field.fill('Review PR #482');
      assert.equal(await timer(tab).getByText(/^Adds tag/).count(), 0);

      // A paste longer than a description holds is cut, and the field says so.
      await field.fill('x'.repeat(2000));
      await timer(tab).getByRole('status').filter({ hasText: LIMIT_NOTE }).waitFor();
      assert.equal((await field.inputValue()).length, 500);
      await field.fill('short');
      await timer(tab).getByRole('status').filter({ hasText: LIMIT_NOTE }).waitFor({ state: 'detached' });

      await openLogTime(tab);
      const desc = editor(tab).getByLabel('Entry description');
      await desc.fill('y'.repeat(2000));
      await editor(tab).getByRole('status').filter({ hasText: LIMIT_NOTE }).waitFor();
      assert.equal((await desc.inputValue()).length, 500);

      // Quick text keeps #482 in the description too, and takes minutes.
      await desc.fill('Fix #482 30m #acme');
      await save(tab);
      await tab.locator('.entries .entry .title', { hasText: 'Fix #482' }).waitFor();
      const row = tab.locator('.entries .entry', { hasText: 'Fix #482' });
      assert.equal(await row.locator('.duration').textContent(), '0:30');
      assert.match(await row.locator('.meta').textContent(), /Acme/);
      assert.deepEqual(profile.problems, []);
    } finally {
      await profile.context.close();
    }
  });

  it('logs a clock range that ends after midnight as the next day, saying so before the save', async () => {
    const profile = await app.profile();
    try {
      const tab = await openTime(profile);
      await setClock(tab, '2026-10-21T09:00:00');
      await openLogTime(tab);
      await editor(tab).getByLabel('Entry description').fill('Release night');
      await editor(tab).getByLabel('Entry date').fill('2026-10-20');
      await editor(tab).getByLabel('Entry start time').fill('22:00');
      await editor(tab).getByLabel('Entry end time').fill('1:00');
      const nextDay = editor(tab).locator('.next-day');
      await nextDay.filter({ hasText: 'ends the next day · 3:00' }).waitFor();
      await editor(tab).getByLabel('Entry end time').fill('23:00');
      await nextDay.waitFor({ state: 'detached' });
      await editor(tab).getByLabel('Entry end time').fill('1:00');
      await save(tab);
      const row = tab.locator('.entries .entry', { hasText: 'Release night' });
      assert.equal(await row.locator('.range').textContent(), '22:00–01:00+1');
      assert.equal(await row.locator('.duration').textContent(), '3:00');
      assert.deepEqual(profile.problems, []);
    } finally {
      await profile.context.close();
    }
  });

  it('lets a report date be emptied and retyped, showing the range it stands for meanwhile', async () => {
    const profile = await app.profile();
    try {
      const tab = await openTime(profile);
      await setClock(tab, '2026-10-21T09:00:00');
      await go(tab, '#/time?view=reports');
      const from = tab.getByLabel('Report from');
      await from.fill('2026-10-01');
      await tab.locator('.report .range').filter({ hasText: /Oct 1\b/ }).waitFor();

      await from.fill('');
      await tab.waitForTimeout(300);
      assert.equal(await from.inputValue(), '', 'an emptied field stays empty while it has focus');
      await tab.locator('.report .range').filter({ hasText: /Oct 19\b/ }).waitFor();
      await from.pressSequentially('2026-10-05');
      assert.equal(await from.inputValue(), '2026-10-05');
      await tab.locator('.report .range').filter({ hasText: /Oct 5\b/ }).waitFor();

      const to = tab.getByLabel('Report to');
      await to.fill('');
      await tab.waitForTimeout(300);
      assert.equal(await to.inputValue(), '');
      await to.blur();
      assert.equal(await to.inputValue(), '2026-10-21', 'left empty, it shows the day it stands for');
      assert.deepEqual(profile.problems, []);
    } finally {
      await profile.context.close();
    }
  });

  it('names the week a total counts, and draws no bar for an empty day', async () => {
    const profile = await app.profile();
    try {
      const tab = await openTime(profile);
      await setClock(tab, '2026-10-21T09:00:00');
      await openLogTime(tab);
      await editor(tab).getByLabel('Entry description').fill('Planning');
      await editor(tab).getByLabel('Entry duration').fill('90m');
      await save(tab);

      const total = tab.locator('.week-total');
      assert.equal((await total.textContent()).trim(), '1:30 this week');
      const heights = await tab.locator('.chart .bar').evaluateAll((bars) => bars.map((bar) => bar.style.height));
      assert.deepEqual(heights, ['0%', '0%', '100%', '0%', '0%', '0%', '0%']);

      const cases = [
        ['Previous week', /^0:00 last week$/],
        ['Previous week', /^0:00 in the week of Oct 5$/],
      ];
      for (const [button, wanted] of cases) {
        await tab.getByRole('button', { name: button }).click();
        await total.filter({ hasText: wanted }).waitFor();
      }
      assert.doesNotMatch(await tab.locator('#week-title').textContent(), /This week/);
      assert.deepEqual(profile.problems, []);
    } finally {
      await profile.context.close();
    }
  });
});
