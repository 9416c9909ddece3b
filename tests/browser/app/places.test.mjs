// Places in the built interface: each tab keeps its own view of a place
// (week, search, scroll) when the person switches between tabs.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { screen, startApp } from './harness.mjs';

let app;

before(async () => {
  app = await startApp();
});

after(async () => {
  await app?.close();
});

const strip = (tab) => tab.getByRole('group', { name: 'Tabs and workspace controls' });
const weekTitle = (tab) => tab.locator('#week-title').textContent().then((text) => text?.trim());

describe('places', () => {
  it('keeps each Timer tab at its own week while switching between them', async () => {
    const profile = await app.profile();
    try {
      const tab = await profile.open('/#/time');
      assert.equal(await screen(tab), 'workspace');
      await tab.locator('#week-title').waitFor();
      const thisWeek = await weekTitle(tab);

      await tab.keyboard.press('Control+t');
      await tab.waitForFunction(() => document.querySelectorAll('[data-tab-id] [role="tab"]').length === 2);
      await tab.locator('#week-title').waitFor();
      await tab.getByRole('button', { name: 'Previous week' }).click();
      await tab.getByRole('button', { name: 'Previous week' }).click();
      await tab.waitForFunction((shown) => document.querySelector('#week-title')?.textContent?.trim() !== shown, thisWeek);
      const pastWeek = await weekTitle(tab);

      const tabs = strip(tab).getByRole('tab');
      for (const [index, expected] of [
        [0, thisWeek],
        [1, pastWeek],
        [0, thisWeek],
        [1, pastWeek],
      ]) {
        await tabs.nth(index).click();
        await tab.waitForFunction(
          ([at, want]) =>
            document.querySelectorAll('[data-tab-id] [role="tab"]')[at]?.getAttribute('aria-selected') === 'true' &&
            document.querySelector('#week-title')?.textContent?.trim() === want,
          [index, expected],
        );
      }
      assert.deepEqual(profile.problems, []);
    } finally {
      await profile.context.close();
    }
  });
});
