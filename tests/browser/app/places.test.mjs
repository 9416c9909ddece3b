// Places in the built interface: each tab keeps its own view of a place
// (week, search, scroll) when the person switches between tabs, and Alt+←
// and Alt+→ step through the places except inside a text field.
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
