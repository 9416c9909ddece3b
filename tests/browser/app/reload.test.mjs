// Two windows on one vault: after the other window saved, every save here is
// refused. With protection off (a fresh vault's state) the error band offers
// Reload, and what was being typed in the timer comes along.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { screen, startApp } from './harness.mjs';

let app;
before(async () => {
  app = await startApp();
});
after(async () => {
  await app?.close();
});

const timer = (tab) => tab.getByRole('region', { name: 'Timer' });
const composer = (tab) => tab.getByLabel('What are you working on?');

/** Two windows on one vault; the second starts a timer. Answers the first. */
async function otherWindowTimer(open, description) {
  const first = await open('/#/time');
  assert.equal(await screen(first), 'workspace');
  const second = await open('/#/time');
  assert.equal(await screen(second), 'workspace');
  await composer(second).fill(description);
  await timer(second).getByRole('button', { name: 'Start timer' }).click();
  await timer(second).getByRole('button', { name: 'Stop timer' }).waitFor();
  return first;
}

describe('another window changed the vault', () => {
  it('offers Reload with protection off; the reload shows the other window’s entry and keeps the draft', async () => {
    const { context, open, problems } = await app.profile({ timezoneId: 'Europe/Ljubljana' });
    try {
      // The second window starts a timer, which every later save of the first misses.
      const first = await otherWindowTimer(open, 'Review from the other window');

      // The first window has a half-typed draft, and its next save is refused.
      await composer(first).fill('Call Acme about the invoice');
      await first.getByRole('button', { name: 'Switch colour theme' }).click();
      const band = first.locator('.error-band');
      await band.getByText('Another window changed this vault, so this window’s changes cannot be saved.', { exact: false }).waitFor();
      await band.getByRole('button', { name: 'Reload' }).click();

      await first.waitForEvent('load');
      assert.equal(await screen(first), 'workspace');
      await first.locator('.notice').filter({ hasText: 'Reloaded with the other window’s changes.' }).waitFor();
      // The other window's running entry is here, and so is the draft.
      await timer(first).getByRole('button', { name: 'Stop timer' }).waitFor();
      assert.equal(await timer(first).locator('h2').textContent().then((t) => t.trim()), 'Review from the other window');
      await timer(first).getByRole('button', { name: 'Stop timer' }).click();
      await timer(first).getByRole('button', { name: 'Start timer' }).waitFor();
      assert.equal(await composer(first).inputValue(), 'Call Acme about the invoice');

      // Saving works again, and the draft was saved into the vault: it is there after another reload.
      await first.getByRole('button', { name: 'Switch colour theme' }).click();
      await first.waitForTimeout(300);
      assert.equal(await first.locator('.error-band, .save-error').count(), 0);
      await first.reload();
      assert.equal(await screen(first), 'workspace');
      assert.equal(await composer(first).inputValue(), 'Call Acme about the invoice');
      assert.deepEqual(problems.filter((p) => !/Another window changed/.test(p)), []);
    } finally {
      await context.close();
    }
  });

  it('opens the editor again after the reload, with what was typed in it', async () => {
    const { context, open, problems } = await app.profile({ timezoneId: 'Europe/Ljubljana' });
    try {
      const first = await otherWindowTimer(open, 'From the other window');

      // The first window logs time; its save is refused, and the band offers Reload.
      const pane = first.getByRole('region', { name: 'Entry editor' });
      await first.getByRole('main').getByRole('button', { name: 'Log time', exact: true }).click();
      await pane.getByLabel('Entry description').fill('Notes from the call');
      await pane.getByLabel('Entry duration').fill('45m');
      await pane.getByRole('button', { name: 'Save entry' }).click();
      await pane.getByRole('alert').getByText('Another window changed this vault. Reload to go on with its changes.').waitFor();
      const band = first.locator('.error-band');
      await band.getByRole('button', { name: 'Reload' }).click();

      await first.waitForEvent('load');
      assert.equal(await screen(first), 'workspace');
      const reopened = first.getByRole('region', { name: 'Entry editor' });
      await reopened.waitFor();
      assert.equal(await reopened.getByLabel('Entry description').inputValue(), 'Notes from the call');
      assert.equal(await reopened.getByLabel('Entry duration').inputValue(), '45m');
      await reopened.getByRole('button', { name: 'Save entry' }).click();
      await reopened.waitFor({ state: 'detached' });
      await first.locator('.entries .entry', { hasText: 'Notes from the call' }).waitFor();
      // The other window's timer runs here too.
      await timer(first).getByRole('button', { name: 'Stop timer' }).waitFor();
      assert.equal(await timer(first).locator('h2').textContent().then((t) => t.trim()), 'From the other window');
      assert.deepEqual(problems.filter((p) => !/Another window changed/.test(p)), []);
    } finally {
      await context.close();
    }
  });
});
