// Tabs and places in the built interface: each tab keeps its own view of a
// place (week, search, scroll); Alt+← and Alt+→ step through places except
// inside a text field; after Escape cancels a tab drag only the click that
// ends it is swallowed; every close is announced, focus lands on the
// selected tab after Delete, and pinned tabs stay first.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { screen, startApp, strip } from './harness.mjs';

let app;

before(async () => {
  app = await startApp();
});

after(async () => {
  await app?.close();
});

const weekTitle = (tab) => tab.locator('#week-title').textContent().then((text) => text?.trim());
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

  it('steps back with Alt+← outside text fields only, and lists the key in the help', async () => {
    const profile = await app.profile();
    try {
      const tab = await profile.open('/#/time');
      assert.equal(await screen(tab), 'workspace');
      const rail = tab.getByRole('navigation', { name: 'Application tools' });
      const shown = (view) => tab.waitForFunction((want) => document.querySelector('.time-page')?.dataset.view === want, view);
      await rail.getByRole('button', { name: 'Reports', exact: true }).click();
      await shown('reports');
      await rail.getByRole('button', { name: 'Timer', exact: true }).click();
      await shown('timer');

      const field = tab.getByRole('textbox', { name: 'What are you working on?' });
      await field.fill('review notes');
      await field.press('End');
      await field.press('Alt+ArrowLeft');
      await tab.waitForTimeout(300);
      assert.equal(await tab.evaluate(() => location.hash), '#/time?view=timer', 'the field keeps Alt+←');
      assert.equal(await field.inputValue(), 'review notes');

      await tab.getByRole('main').focus();
      await tab.keyboard.press('Alt+ArrowLeft');
      await shown('reports');
      await tab.keyboard.press('Alt+ArrowRight');
      await shown('timer');

      await tab.keyboard.press('F1');
      const help = tab.getByRole('dialog', { name: 'Keyboard shortcuts' });
      await help.getByRole('searchbox').fill('back');
      assert.deepEqual(await help.locator('dt').allTextContents(), ['Back', 'Move focus / move back']);
      assert.match(await help.locator('dd').first().textContent(), /Alt\s*\+\s*←/);
      assert.deepEqual(profile.problems, []);
    } finally {
      await profile.context.close();
    }
  });
});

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
