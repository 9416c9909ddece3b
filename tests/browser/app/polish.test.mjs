// Keys, commands and layout details a person meets in the first hour: the
// page actions and closing the window as commands, the rail's arrow keys,
// the palette's pointer, Ctrl+\ on a pinned tab, and the side pane's size.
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

const rail = (tab) => tab.getByRole('navigation', { name: 'Application tools' });
const editor = (tab) => tab.getByRole('region', { name: 'Entry editor' });
const palette = (tab) => tab.getByRole('dialog', { name: 'Search time and commands' });
const railFocus = (tab) => tab.evaluate(() => document.activeElement?.getAttribute('data-rail-id') ?? null);
const view = (tab, want) => tab.waitForFunction((name) => document.querySelector('.time-page')?.dataset.view === name, want);
const selectedOption = (tab) => palette(tab).locator('[role="option"][aria-selected="true"]').textContent().then((text) => text?.trim());

async function openTime(profile) {
  const tab = await profile.open('/#/time');
  assert.equal(await screen(tab), 'workspace');
  await tab.locator('.time-page').waitFor();
  return tab;
}

async function paletteCommand(tab, typed) {
  await tab.keyboard.press('Control+k');
  await palette(tab).waitFor();
  await tab.keyboard.type(typed);
}

describe('polish', () => {
  it('runs Export CSV, Import and Close window as commands', async () => {
    const profile = await app.profile();
    try {
      const tab = await openTime(profile);
      await tab.getByRole('main').getByRole('button', { name: 'Log time', exact: true }).click();
      await editor(tab).getByLabel('Entry description').fill('Write report');
      await editor(tab).getByLabel('Entry duration').fill('30m');
      await editor(tab).getByRole('button', { name: 'Save entry' }).click();
      await editor(tab).waitFor({ state: 'detached' });

      await paletteCommand(tab, '> export');
      const [download] = await Promise.all([tab.waitForEvent('download'), tab.keyboard.press('Enter')]);
      assert.match(download.suggestedFilename(), /\.csv$/);
      await view(tab, 'reports');

      // Asked for before the palette opens: the browser's chooser is caught only once that is set up.
      const choosing = tab.waitForEvent('filechooser');
      await paletteCommand(tab, '> import');
      await tab.keyboard.press('Enter');
      const chooser = await choosing;
      assert.equal(chooser.isMultiple(), false);
      assert.equal(
        await tab.evaluate(() => document.activeElement?.textContent?.trim()),
        'Import time entries…',
      );

      // Ctrl+Q asks to close as the window's close button does: saved first, then closed.
      await tab.keyboard.press('Escape');
      await tab.keyboard.press('Control+q');
      for (let i = 0; i < 50 && !profile.host.calls.includes('close'); i += 1) await tab.waitForTimeout(100);
      assert.ok(profile.host.calls.includes('close'), profile.host.calls.join(' '));
      assert.deepEqual(profile.problems, []);
    } finally {
      await profile.context.close();
    }
  });

  it('gives the rail one tab stop, moves through it with the arrows, and stops F6 on the current tool', async () => {
    const profile = await app.profile();
    try {
      const tab = await openTime(profile);
      const stops = () => rail(tab).locator('[data-rail-id][tabindex="0"]').evaluateAll((all) => all.map((el) => el.dataset.railId));
      assert.deepEqual(await stops(), ['timer']);

      await tab.keyboard.press('F6');
      assert.equal(await railFocus(tab), 'timer');
      for (const [key, want] of [
        ['ArrowDown', 'timesheet'],
        ['ArrowUp', 'timer'],
        ['End', 'lock'],
        ['ArrowDown', 'capture'],
        ['Home', 'capture'],
      ]) {
        await tab.keyboard.press(key);
        assert.equal(await railFocus(tab), want, key);
      }
      assert.deepEqual(await stops(), ['capture']);
      // Leaving the rail puts its stop back on the current tool.
      await tab.keyboard.press('F6');
      assert.deepEqual(await stops(), ['timer']);
      assert.deepEqual(profile.problems, []);
    } finally {
      await profile.context.close();
    }
  });

  it('keeps the highlight where the keys put it while the pointer rests over the list', async () => {
    const profile = await app.profile();
    try {
      const tab = await openTime(profile);
      await paletteCommand(tab, '> new');
      const second = palette(tab).getByRole('option').nth(1);
      const spot = await second.boundingBox();
      await tab.mouse.move(spot.x + 20, spot.y + spot.height / 2);
      await tab.mouse.move(spot.x + 24, spot.y + spot.height / 2);
      assert.match(await selectedOption(tab), /^New project/);

      await tab.keyboard.press('ArrowDown');
      assert.match(await selectedOption(tab), /^New tab/);
      // A report at the spot the pointer already rests on (as after a scroll) moves nothing.
      await tab.mouse.move(spot.x + 24, spot.y + spot.height / 2);
      assert.match(await selectedOption(tab), /^New tab/);
      await tab.mouse.move(spot.x + 30, spot.y + spot.height / 2);
      assert.match(await selectedOption(tab), /^New project/);
      assert.deepEqual(profile.problems, []);
    } finally {
      await profile.context.close();
    }
  });

  it('opens or selects a Projects tab on Ctrl+\\ from a pinned tab, leaving the pinned tab where it is', async () => {
    const profile = await app.profile();
    try {
      const tab = await openTime(profile);
      const tabs = () => strip(tab).getByRole('tab').allTextContents().then((all) => all.map((text) => text.trim()));
      await strip(tab).getByRole('tab', { name: 'Timer' }).hover();
      await strip(tab).getByRole('button', { name: 'Pin tab Timer' }).click();

      for (let round = 0; round < 2; round += 1) {
        await strip(tab).getByRole('tab', { name: 'Timer' }).click();
        await view(tab, 'timer');
        await tab.keyboard.press('Control+Backslash');
        await view(tab, 'projects');
        assert.deepEqual(await tabs(), ['Timer', 'Projects'], `round ${round}`);
        assert.equal(await strip(tab).locator('[role="tab"][aria-selected="true"]').textContent().then((t) => t?.trim()), 'Projects');
      }
      assert.deepEqual(profile.problems, []);
    } finally {
      await profile.context.close();
    }
  });

  it('sizes the side pane to min(480 px, the full width), with a drag strip only outside the phone layout', async () => {
    for (const [width, paneWidth, strip] of [
      [1180, 480, 40],
      [660, 660, 0],
    ]) {
      const profile = await app.profile({ width, height: 780 });
      try {
        const tab = await openTime(profile);
        await tab.keyboard.press('Control+n');
        await editor(tab).waitFor();
        const drawn = await tab.evaluate(() => ({
          pane: Math.round(document.querySelector('aside.side-pane').getBoundingClientRect().width),
          strip: Math.round(document.querySelector('aside.side-pane .pane-strip').getBoundingClientRect().height),
        }));
        assert.deepEqual(drawn, { pane: paneWidth, strip }, `${width} px window`);
        assert.deepEqual(profile.problems, []);
      } finally {
        await profile.context.close();
      }
    }
  });
});
