// Dragging a tab in the built interface: Escape cancels the drag, and only
// the click that ends the cancelled drag is swallowed, wherever the pointer
// was released.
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
const selectedTitle = (tab) => strip(tab).locator('[role="tab"][aria-selected="true"]').textContent().then((text) => text?.trim());
const box = (tab, title) => strip(tab).getByRole('tab', { name: title }).boundingBox();

async function twoTabs(profile) {
  const tab = await profile.open('/#/time');
  assert.equal(await screen(tab), 'workspace');
  await tab.locator('.time-page').waitFor();
  await tab.keyboard.press('Control+t');
  await tab.getByRole('navigation', { name: 'Application tools' }).getByRole('button', { name: 'Reports', exact: true }).click();
  await tab.waitForFunction(() =>
    [...document.querySelectorAll('[data-tab-id] [role="tab"]')].map((el) => el.textContent.trim()).join() === 'Timer,Reports',
  );
  return tab;
}

/** Drags the Timer tab along the strip, presses Escape, and releases at `release` (a point). */
async function cancelledDrag(tab, release) {
  const from = await box(tab, 'Timer');
  await tab.mouse.move(from.x + from.width / 2, from.y + from.height / 2);
  await tab.mouse.down();
  await tab.mouse.move(from.x + from.width / 2 + 40, from.y + from.height / 2, { steps: 4 });
  await tab.getByText('Release to place the tab here').waitFor();
  await tab.keyboard.press('Escape');
  await tab.getByText('Release to place the tab here').waitFor({ state: 'detached' });
  await tab.mouse.move(release.x, release.y, { steps: 3 });
  await tab.mouse.up();
}

describe('tab drag', () => {
  for (const [where, point] of [
    ['below the strip, over the page', async () => ({ x: 400, y: 300 })],
    ['over the Reports tab', async (tab) => {
      const reports = await box(tab, 'Reports');
      return { x: reports.x + reports.width / 2, y: reports.y + reports.height / 2 };
    }],
  ]) {
    it(`swallows only the release's click after Escape, released ${where}`, async () => {
      const profile = await app.profile();
      try {
        const tab = await twoTabs(profile);
        await cancelledDrag(tab, await point(tab));
        assert.equal(await selectedTitle(tab), 'Reports', 'the release selects nothing');
        // The next deliberate click on a tab selects it.
        await strip(tab).getByRole('tab', { name: 'Timer' }).click();
        await tab.waitForFunction(
          () => document.querySelector('[data-tab-id] [role="tab"][aria-selected="true"]')?.textContent.trim() === 'Timer',
        );
        assert.deepEqual(profile.problems, []);
      } finally {
        await profile.context.close();
      }
    });
  }
});
