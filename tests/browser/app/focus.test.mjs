// Where focus goes when an overlay closes, and the passphrase prompt as a
// modal dialog, in the built app in Chromium with the title bar injected as
// the desktop host does.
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

/** The focused element's name, and whether it sits in the title bar. */
const focused = (tab) =>
  tab.evaluate(() => {
    const active = document.activeElement;
    return {
      name: (
        active?.getAttribute('aria-label') ??
        active?.labels?.[0]?.querySelector('span')?.textContent ??
        active?.textContent ??
        ''
      ).trim(),
      tag: active?.tagName ?? '',
      titlebar: active?.closest('[data-velto-titlebar]') !== null,
    };
  });

/** Runs `body` on a fresh profile's time page; no page problems may remain. */
async function onTimePage(body) {
  const profile = await app.profile();
  try {
    const tab = await profile.open('/#/time');
    await screen(tab);
    await tab.locator('.time-page').waitFor();
    await body(tab, tab.getByRole('main'));
    assert.deepEqual(profile.problems, []);
  } finally {
    await profile.context.close();
  }
}

const editor = (tab) => tab.getByRole('region', { name: 'Entry editor' });

/** Changes the open editor's description, presses Escape and discards the changes. */
async function discard(tab) {
  await editor(tab).getByLabel('Entry description').fill('A change to throw away');
  await tab.keyboard.press('Escape');
  await tab.getByRole('alertdialog').getByRole('button', { name: 'Discard changes' }).click();
  await editor(tab).waitFor({ state: 'detached' });
}

describe('focus after overlays', () => {
  it('returns to where the editor was opened after its discard question, else to the page', async () => {
    const profile = await app.profile();
    try {
      const tab = await profile.open('/#/time');
      assert.equal(await screen(tab), 'workspace');
      await tab.locator('.time-page').waitFor();

      // Opened from the page's button: focus goes back to it.
      await tab.getByRole('main').getByRole('button', { name: 'Log time', exact: true }).click();
      await discard(tab);
      assert.deepEqual(await focused(tab), { name: 'Log time', tag: 'BUTTON', titlebar: false });

      // Opened while the web view had put focus on a window control (as WebKitGTK may when
      // the window is activated): focus goes to the page's main region, not back there.
      await tab.getByRole('button', { name: 'Minimize window' }).focus();
      await tab.evaluate(() => window.dispatchEvent(new CustomEvent('velto-time-new')));
      await editor(tab).waitFor();
      await discard(tab);
      const after = await focused(tab);
      assert.equal(after.titlebar, false);
      assert.equal(after.tag, 'MAIN');
      // A typed space reaches no window control.
      await tab.keyboard.press('Space');
      assert.equal(profile.host.calls.includes('minimize'), false);
    } finally {
      await profile.context.close();
    }
  });

  it('stays on the page when a start, a save or Today removes the focused control', () =>
    onTimePage(async (tab, main) => {
      // Enter in the timer field starts the timer; the form it was in is gone.
      await tab.getByLabel('What are you working on?').fill('Morning review');
      await tab.keyboard.press('Enter');
      await main.getByRole('button', { name: 'Stop timer' }).waitFor();
      assert.deepEqual(await focused(tab), { name: 'Stop timer', tag: 'BUTTON', titlebar: false });

      // Log time saved with Enter: back to the button that opened it.
      await main.getByRole('button', { name: 'Log time', exact: true }).click();
      await editor(tab).getByLabel('Entry description').fill('Call with Bob 30m');
      await tab.keyboard.press('Enter');
      await editor(tab).waitFor({ state: 'detached' });
      assert.deepEqual(await focused(tab), { name: 'Log time', tag: 'BUTTON', titlebar: false });

      // An entry opened from its row and saved: back to the row.
      const row = main.getByRole('button', { name: /^Call with Bob/ });
      await row.focus();
      await tab.keyboard.press('Enter');
      await editor(tab).getByLabel('Entry description').fill('Call with Bob and Ana');
      await tab.keyboard.press('Enter');
      await editor(tab).waitFor({ state: 'detached' });
      const back = await focused(tab);
      assert.match(back.name, /^Call with Bob and Ana/);
      assert.equal(back.tag, 'BUTTON');

      // Today, pressed on a past week, is not shown on this week: Next week takes the focus.
      await main.getByRole('button', { name: 'Previous week' }).click();
      await main.getByRole('button', { name: 'Today', exact: true }).focus();
      await tab.keyboard.press('Enter');
      await main.getByRole('button', { name: 'Today', exact: true }).waitFor({ state: 'detached' });
      assert.deepEqual(await focused(tab), { name: 'Next week', tag: 'BUTTON', titlebar: false });
    }));

  it('keeps its place through the keys that settle first: Ctrl+N returns to where it was pressed, Ctrl+W to the tab now selected', () =>
    onTimePage(async (tab, main) => {
      await main.getByRole('button', { name: 'Previous week' }).focus();
      await tab.keyboard.press('Control+n');
      await editor(tab).getByLabel('Entry description').waitFor();
      await tab.keyboard.press('Escape');
      await editor(tab).waitFor({ state: 'detached' });
      assert.deepEqual(await focused(tab), { name: 'Previous week', tag: 'BUTTON', titlebar: false });

      await tab.keyboard.press('Control+t');
      await tab.locator('[data-tab-id]').nth(1).waitFor();
      await tab.locator('.time-page').waitFor();
      await main.getByRole('button', { name: 'Previous week' }).focus();
      await tab.keyboard.press('Control+w');
      await tab.locator('[data-tab-id]').nth(1).waitFor({ state: 'detached' });
      await tab.waitForFunction(() => document.activeElement?.getAttribute('role') === 'tab');
      assert.equal(await tab.evaluate(() => document.activeElement?.getAttribute('aria-selected')), 'true');
    }));

  it('keeps focus inside the passphrase prompt, runs no shortcut behind it, and gives focus back', async () => {
    const profile = await app.profile();
    try {
      const tab = await profile.open('/#/time');
      await screen(tab);
      await tab.getByRole('button', { name: 'Settings' }).click();
      const protection = tab.getByRole('switch', { name: 'Password protection' });
      await protection.click();
      const prompt = tab.getByRole('dialog', { name: 'Turn on password protection' });
      await prompt.waitFor();
      assert.equal((await focused(tab)).name, 'New passphrase');
      for (let i = 0; i < 6; i += 1) {
        await tab.keyboard.press(i % 2 ? 'Shift+Tab' : 'Tab');
        await tab.keyboard.press('Tab');
        assert.equal(await tab.evaluate(() => document.activeElement?.closest('dialog') !== null), true);
      }
      // The palette's shortcut does nothing behind the prompt.
      await tab.keyboard.press('Control+k');
      await tab.waitForTimeout(300);
      assert.equal(await tab.getByRole('dialog', { name: 'Search time and commands' }).count(), 0);
      await tab.keyboard.press('Escape');
      await prompt.waitFor({ state: 'detached' });
      await tab.waitForFunction(() => document.activeElement?.getAttribute('role') === 'switch', null, {
        timeout: 2000,
      });
      assert.equal(await tab.getByRole('heading', { name: 'Settings', level: 1 }).count(), 1);
    } finally {
      await profile.context.close();
    }
  });
});
