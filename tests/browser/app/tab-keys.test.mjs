// Tabs from the keyboard in the built interface: every close is announced,
// focus lands on the selected tab after Delete, and pinned tabs stay first.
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
const titles = (tab) => strip(tab).getByRole('tab').allTextContents().then((all) => all.map((text) => text.trim()));
const count = (tab, n) => tab.waitForFunction((want) => document.querySelectorAll('[data-tab-id] [role="tab"]').length === want, n);

async function threeTabs(profile) {
  const tab = await profile.open('/#/time');
  assert.equal(await screen(tab), 'workspace');
  await tab.locator('.time-page').waitFor();
  const rail = tab.getByRole('navigation', { name: 'Application tools' });
  for (const [n, view] of [
    [2, 'Reports'],
    [3, 'Timesheet'],
  ]) {
    await tab.keyboard.press('Control+t');
    await count(tab, n);
    await rail.getByRole('button', { name: view, exact: true }).click();
  }
  await tab.waitForFunction(() => location.hash === '#/time?view=timesheet');
  return tab;
}

describe('tabs from the keyboard', () => {
  it('announces each of two closes in a row, and focuses the selected tab after Delete', async () => {
    const profile = await app.profile();
    try {
      const tab = await threeTabs(profile);
      await tab.evaluate(() => {
        window.__said = [];
        const region = document.querySelector('div.visually-hidden[role="status"]');
        new MutationObserver(() => window.__said.push(region.textContent)).observe(region, {
          childList: true,
          characterData: true,
          subtree: true,
        });
      });
      await strip(tab).getByRole('tab', { name: 'Timesheet' }).focus();
      await tab.keyboard.press('Delete');
      await count(tab, 2);
      await tab.waitForFunction(() => document.activeElement?.getAttribute('aria-selected') === 'true');
      await tab.keyboard.press('Delete');
      await count(tab, 1);
      await tab.waitForFunction(() => window.__said.length >= 2);
      const said = await tab.evaluate(() => window.__said.map((text) => text.trim()));
      assert.deepEqual(said, ['Tab closed.', 'Tab closed.']);
      assert.equal(await tab.evaluate(() => document.activeElement?.getAttribute('aria-selected')), 'true');
      assert.deepEqual(profile.problems, []);
    } finally {
      await profile.context.close();
    }
  });

  it('keeps pinned tabs before the unpinned ones', async () => {
    const profile = await app.profile();
    try {
      const tab = await threeTabs(profile);
      await strip(tab).getByRole('tab', { name: 'Timesheet' }).hover();
      await strip(tab).getByRole('button', { name: 'Pin tab Timesheet' }).click();
      await tab.waitForFunction(
        () => document.querySelector('[data-tab-id] [role="tab"]')?.textContent.trim() === 'Timesheet',
      );
      assert.deepEqual(await titles(tab), ['Timesheet', 'Timer', 'Reports']);
      assert.deepEqual(profile.problems, []);
    } finally {
      await profile.context.close();
    }
  });
});
