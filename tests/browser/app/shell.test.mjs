// The Time shell in the built interface: start-up places, the settings
// location, history positions and the title bar's navigation.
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

const hash = (tab) => tab.evaluate(() => location.hash);
const barButton = (tab, name) => tab.locator(`header.velto-titlebar button[aria-label="${name}"]`);

describe('time shell', () => {
  it('lands on #/time from an empty hash, "#/" or "#/inbox" without a history entry', async () => {
    const { context, open, problems } = await app.profile();
    try {
      for (const start of ['/', '/#/', '/#/inbox']) {
        const tab = await open(start);
        await screen(tab);
        await tab.waitForFunction(() => location.hash === '#/time');
        // The start entry was replaced, not added to: it carries the first position.
        assert.deepEqual(await tab.evaluate(() => history.state), { orra: 0 }, start);
        assert.equal(await tab.getByRole('button', { name: 'Back', exact: true }).last().isDisabled(), true);
        assert.equal(await tab.locator('main[data-page="time"]').count(), 1);
        await tab.close();
      }
      assert.deepEqual(problems, []);
    } finally {
      await context.close();
    }
  });

  it('follows typed places with a new position, and pushes Back and Forward to the title bar', async () => {
    const { context, open, problems } = await app.profile();
    try {
      const tab = await open('/#/time');
      await screen(tab);
      const nav = tab.getByRole('navigation', { name: 'Time navigation' });
      const back = nav.getByRole('button', { name: 'Back' });
      const forward = nav.getByRole('button', { name: 'Forward' });
      assert.equal(await back.isDisabled(), true);
      assert.equal(await barButton(tab, 'Back').isDisabled(), true);

      await tab.evaluate(() => {
        location.hash = '#/time?view=reports';
      });
      await tab.getByRole('navigation', { name: 'Time path' }).getByText('Reports').waitFor();
      assert.equal(await back.isEnabled(), true);
      assert.equal(await barButton(tab, 'Back').isEnabled(), true);

      await back.click();
      await tab.waitForFunction(() => location.hash === '#/time');
      assert.equal(await forward.isEnabled(), true);
      assert.equal(await barButton(tab, 'Forward').isEnabled(), true);
      const crumb = tab.getByRole('navigation', { name: 'Time path' }).locator('[aria-current="page"]');
      assert.equal(await crumb.textContent(), 'Timer');

      // An unknown view keeps the title "Time" and reaches the page unchanged.
      await tab.evaluate(() => {
        location.hash = '#/time?view=unknown';
      });
      await tab.waitForFunction(() => document.querySelector('[aria-current="page"]')?.textContent === 'Time');
      assert.equal(await forward.isDisabled(), true);
      assert.deepEqual(problems, []);
    } finally {
      await context.close();
    }
  });

  it('opens "#/settings" as the settings panel over the last time place, and Escape or Back to time closes it', async () => {
    const { context, open, problems } = await app.profile();
    try {
      const tab = await open('/#/time?view=timesheet');
      await screen(tab);
      await tab.evaluate(() => {
        location.hash = '#/settings';
      });
      await tab.getByRole('heading', { name: 'Settings', level: 1 }).waitFor();
      assert.equal(await hash(tab), '#/time?view=timesheet');
      assert.equal(await tab.locator('.work-area').isHidden(), true);
      assert.equal(await tab.evaluate(() => document.activeElement?.textContent?.trim()), 'Back to time');

      await tab.keyboard.press('Escape');
      await tab.getByRole('heading', { name: 'Settings', level: 1 }).waitFor({ state: 'detached' });
      assert.equal(await tab.locator('.work-area').isVisible(), true);

      // Opened from the rail, focus returns to the rail button.
      const settings = tab.getByRole('button', { name: 'Settings' });
      await settings.focus();
      await settings.press('Enter');
      await tab.getByRole('button', { name: 'Back to time' }).click();
      assert.equal(await tab.evaluate(() => document.activeElement?.getAttribute('aria-label')), 'Settings');
      assert.deepEqual(problems, []);
    } finally {
      await context.close();
    }
  });

  it('moves the window from the empty top strip, and says so when the host refuses', async () => {
    const { context, host, open } = await app.profile();
    try {
      const tab = await open('/#/time');
      await screen(tab);
      const strip = tab.locator('.top-strip');
      const box = await strip.boundingBox();
      const x = box.x + box.width / 3;
      const y = box.y + box.height / 2;
      host.calls.length = 0;
      await tab.mouse.move(x, y);
      await tab.mouse.down();
      await tab.mouse.up();
      await tab.mouse.dblclick(x, y);
      await tab.waitForTimeout(200);
      assert.deepEqual(
        host.calls.filter((call) => call !== 'state'),
        ['drag', 'drag', 'toggle-maximize'],
      );

      await tab.evaluate(() => {
        window.__VELTO_HOST__ = { invoke: () => Promise.reject(new Error('refused')) };
      });
      await tab.mouse.move(x, y);
      await tab.mouse.down();
      await tab.mouse.up();
      await tab.locator('[data-toast]').filter({ hasText: 'Window control unavailable. Use the desktop window menu.' }).waitFor();
    } finally {
      await context.close();
    }
  });

  it('opens Timesheet at the top of the work area, wherever another view or tab left the scroll', async () => {
    const profile = await app.profile({ height: 420 });
    try {
      const tab = await profile.open('/#/time');
      assert.equal(await screen(tab), 'workspace');
      await tab.locator('.time-page').waitFor();
      const editor = tab.getByRole('region', { name: 'Entry editor' });
      for (const desc of ['Write report', 'Call the bank', 'Plan the week', 'Review designs', 'Answer mail']) {
        await tab.getByRole('main').getByRole('button', { name: 'Log time', exact: true }).click();
        await editor.getByLabel('Entry description').fill(desc);
        await editor.getByLabel('Entry duration').fill('30m');
        await editor.getByRole('button', { name: 'Save entry' }).click();
        await editor.waitFor({ state: 'detached' });
      }
      const main = tab.getByRole('main');
      const scrolledDown = () =>
        main.evaluate((element) => {
          element.scrollTop = element.scrollHeight;
          return element.scrollTop;
        });
      const scrollTop = () => main.evaluate((element) => element.scrollTop);
      const showTimesheet = async () => {
        await tab.getByRole('navigation', { name: 'Application tools' }).getByRole('button', { name: 'Timesheet', exact: true }).click();
        await tab.locator('.time-page[data-view="timesheet"]').waitFor();
      };

      assert.ok((await scrolledDown()) > 0, 'the timer view scrolls');
      await showTimesheet();
      assert.ok(await main.evaluate((element) => element.scrollHeight > element.clientHeight), 'the timesheet scrolls');
      assert.equal(await scrollTop(), 0);

      // A new tab at the timer, scrolled down, then Timesheet there too.
      await tab.keyboard.press('Control+t');
      await tab.locator('.time-page[data-view="timer"]').waitFor();
      assert.ok((await scrolledDown()) > 0);
      await showTimesheet();
      assert.equal(await scrollTop(), 0);
      assert.deepEqual(profile.problems, []);
    } finally {
      await profile.context.close();
    }
  });

  it('shows a fault that nothing else caught as a notice', async () => {
    const { context, open } = await app.profile();
    try {
      const tab = await open('/#/time');
      await screen(tab);
      await tab.evaluate(() => {
        void Promise.reject(new Error('The disk went away'));
      });
      await tab.locator('[data-toast]').filter({ hasText: 'Error: The disk went away' }).waitFor();
    } finally {
      await context.close();
    }
  });
});
