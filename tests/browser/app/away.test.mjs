// The away dialog in the built interface: a host that holds one absence
// (as the desktop host does until the page acknowledges it), each of the four
// answers and Escape, and axe-core on the dialog.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { injectedTitlebar } from '../support/browser.mjs';
import { axeViolations, screen, startApp } from './harness.mjs';

let app;
before(async () => {
  app = await startApp();
});
after(async () => {
  await app?.close();
});

const LUNCH = { id: 7, from: '2026-10-19T12:00:00+02:00', to: '2026-10-19T12:40:00+02:00', reason: 'idle' };

/** A page on a host holding `LUNCH` once `away()` is called; `host.acknowledged` lists what the page took. */
async function open(startAt = '2026-10-19T11:00:00') {
  const context = await app.browser.newContext({ viewport: { width: 1180, height: 780 }, timezoneId: 'Europe/Ljubljana' });
  const host = { held: [], acknowledged: [], asked: [] };
  await context.exposeFunction('__sarnTestHost', (command, args) => {
    if (command !== 'sarn_away') return { maximized: false };
    if (args.action === 'acknowledge') {
      host.acknowledged.push(...args.ids);
      host.held = host.held.filter((interval) => !args.ids.includes(interval.id));
      return {};
    }
    host.asked.push(args.minutes);
    return { detection: 'gnome', session: true, intervals: host.held };
  });
  await context.addInitScript(injectedTitlebar());
  const tab = await context.newPage();
  await tab.goto(app.server.appUrl('/#/time'));
  assert.equal(await screen(tab), 'workspace');
  await tab.evaluate((at) => window.__SARN_CLOCK__.set(at), startAt);
  await tab.getByLabel('What are you working on?').fill('Write report');
  await tab.getByRole('region', { name: 'Timer' }).getByRole('button', { name: 'Start timer' }).click();
  await tab.getByRole('region', { name: 'Timer' }).getByRole('button', { name: 'Stop timer' }).waitFor();
  await tab.evaluate(() => window.__SARN_CLOCK__.set('2026-10-19T12:41:00'));
  return { context, tab, host };
}

/** The host noticed the absence and tells the page; answers the dialog. */
async function away(tab, host, interval = LUNCH) {
  host.held = [interval];
  await tab.evaluate(() => window.dispatchEvent(new CustomEvent('sarn-away')));
  const dialog = tab.getByRole('alertdialog', { name: 'You were away for 40 min' });
  await dialog.waitFor();
  return dialog;
}

/** Completed entries' titles and whether a timer runs. */
async function entries(tab) {
  const titles = (await tab.locator('.entries .entry .title').allTextContents()).map((t) => t.trim()).sort();
  const running = (await tab.getByRole('region', { name: 'Timer' }).getByRole('button', { name: 'Stop timer' }).count()) > 0;
  return { titles, running };
}

describe('the away dialog', () => {
  it('asks keyboard first, says when the person left, and passes axe', async () => {
    const { context, tab, host } = await open();
    try {
      const asked = await away(tab, host);
      await asked.getByText('You left at 12:00 while the timer was running.').waitFor();
      assert.equal(await tab.evaluate(() => document.activeElement?.textContent.trim()), 'Keep the time');
      assert.deepEqual(
        (await asked.getByRole('button').allTextContents()).map((t) => t.trim()),
        ['Keep the time', 'Discard it and keep the timer running', 'Discard it and stop the timer', 'Keep it as its own entry'],
      );
      assert.deepEqual(await axeViolations(tab, '[role="alertdialog"]'), []);
      // The workspace's shortcuts stay behind the question.
      await tab.keyboard.press('Control+k');
      await tab.waitForTimeout(200);
      assert.equal(await tab.getByRole('combobox', { name: 'Search time and commands' }).count(), 0);
      // Tab stays inside.
      for (let i = 0; i < 4; i += 1) await tab.keyboard.press('Tab');
      assert.equal(await tab.evaluate(() => document.activeElement?.textContent.trim()), 'Keep the time');
      assert.equal(host.asked.at(-1), 10);
    } finally {
      await context.close();
    }
  });

  const cases = [
    { answer: 'Keep the time', titles: [], running: true, toast: null },
    { answer: 'Escape', titles: [], running: true, toast: null },
    { answer: 'Discard it and keep the timer running', titles: ['Write report'], running: true, toast: 'Discarded the away time' },
    { answer: 'Discard it and stop the timer', titles: ['Write report'], running: false, toast: /when you left/ },
    { answer: 'Keep it as its own entry', titles: ['Away', 'Write report'], running: true, toast: 'Kept the away time as its own entry' },
  ];
  for (const c of cases) {
    it(`"${c.answer}" does what it says`, async () => {
      const { context, tab, host } = await open();
      try {
        const dialog = await away(tab, host);
        if (c.answer === 'Escape') await tab.keyboard.press('Escape');
        else await dialog.getByRole('button', { name: c.answer, exact: true }).click();
        await dialog.waitFor({ state: 'detached' });
        if (c.toast) await tab.locator('.notice-text').filter({ hasText: c.toast }).first().waitFor();
        // The list follows the saved answer; on a loaded machine that may take a moment.
        const wanted = { titles: c.titles, running: c.running };
        let seen = await entries(tab);
        for (let i = 0; i < 50 && JSON.stringify(seen) !== JSON.stringify(wanted); i += 1) {
          await tab.waitForTimeout(100);
          seen = await entries(tab);
        }
        assert.deepEqual(seen, wanted);
        assert.deepEqual(host.acknowledged, [LUNCH.id]);
        // Asking again finds nothing: the host forgot the answered absence.
        await tab.evaluate(() => window.dispatchEvent(new CustomEvent('sarn-away')));
        await tab.waitForTimeout(300);
        assert.equal(await tab.getByRole('alertdialog').count(), 0);
      } finally {
        await context.close();
      }
    });
  }

  it('settings say which detection is active and keep the threshold in the vault', async () => {
    const { context, tab, host } = await open();
    try {
      await tab.getByRole('button', { name: 'Settings' }).first().click();
      const settings = tab.getByRole('main', { name: 'Settings' });
      await settings
        .getByText('Detected through GNOME’s idle monitor, with screen locks and sleep from the session.')
        .waitFor();
      await settings.getByLabel('Ask about time away').selectOption('5');
      assert.equal(await settings.getByLabel('Ask about time away').inputValue(), '5');
      // The next question asks the host with the new threshold.
      await away(tab, host).catch(() => undefined);
      assert.equal(host.asked.at(-1), 5);
    } finally {
      await context.close();
    }
  });

  it('asks nothing when the timer stopped meanwhile', async () => {
    const { context, tab, host } = await open();
    try {
      await tab.getByRole('region', { name: 'Timer' }).getByRole('button', { name: 'Stop timer' }).click();
      await tab.getByRole('region', { name: 'Timer' }).getByRole('button', { name: 'Start timer' }).waitFor();
      host.held = [LUNCH];
      await tab.evaluate(() => window.dispatchEvent(new CustomEvent('sarn-away')));
      await tab.waitForTimeout(500);
      assert.equal(await tab.getByRole('alertdialog').count(), 0);
      assert.deepEqual(host.acknowledged, [LUNCH.id]);
    } finally {
      await context.close();
    }
  });

  // The person left right after starting (the absence even began a little
  // before the start): nothing of the session comes before the away time.
  const FROM_START = { id: 8, from: '2026-10-19T11:55:00+02:00', to: '2026-10-19T12:40:00+02:00', reason: 'idle' };
  const fromStart = [
    { answer: 'Discard it and keep the timer running', titles: [], running: true, toast: 'Discarded the away time' },
    { answer: 'Discard it and stop the timer', titles: [], running: false,
      toast: 'Removed Write report: you were away the whole time' },
    { answer: 'Keep it as its own entry', titles: ['Away'], running: true, toast: 'Kept the away time as its own entry' },
  ];
  for (const c of fromStart) {
    it(`away from the timer's start: "${c.answer}" does what it says and undoes`, async () => {
      const { context, tab, host } = await open('2026-10-19T12:00:00');
      try {
        const dialog = await away(tab, host, FROM_START);
        await dialog.getByText('You left at 12:00 while the timer was running.').waitFor();
        await dialog.getByRole('button', { name: c.answer, exact: true }).click();
        await dialog.waitFor({ state: 'detached' });
        const notice = tab.locator('.notice').filter({ hasText: c.toast }).first();
        await notice.waitFor();
        const settle = async (wanted) => {
          let seen = await entries(tab);
          for (let i = 0; i < 50 && JSON.stringify(seen) !== JSON.stringify(wanted); i += 1) {
            await tab.waitForTimeout(100);
            seen = await entries(tab);
          }
          return seen;
        };
        assert.deepEqual(await settle({ titles: c.titles, running: c.running }), { titles: c.titles, running: c.running });
        assert.deepEqual(host.acknowledged, [FROM_START.id]);
        if (c.running) {
          // The timer runs from the return, 12:40, a minute ago.
          await tab.getByRole('region', { name: 'Timer' }).getByText(/^0:01(:\d\d)?$/).waitFor();
        }

        await notice.getByRole('button', { name: /Undo/ }).click();
        assert.deepEqual(await settle({ titles: [], running: true }), { titles: [], running: true });
        await tab.getByRole('region', { name: 'Timer' }).getByText(/^0:41(:\d\d)?$/).waitFor();
      } finally {
        await context.close();
      }
    });
  }
});
