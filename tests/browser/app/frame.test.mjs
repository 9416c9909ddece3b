// The workspace frame in the built interface: menus, the arrangeable rail,
// the projects sidebar with its splitter, focus mode and F6 regions.
import assert from 'node:assert/strict';
import { webcrypto } from 'node:crypto';
import { readFile, writeFile } from 'node:fs/promises';
import { after, before, describe, it } from 'node:test';
import { axeViolations, saved, screen, shoot, startApp } from './harness.mjs';

let app;

before(async () => {
  app = await startApp();
});

after(async () => {
  await app?.close();
});

const DEFAULT_TOP = ['capture', 'search', 'timer', 'timesheet', 'reports', 'worktime', 'projects'];
const DEFAULT_BOTTOM = ['theme', 'settings'];

/** Opens a place with reduced motion asked for, so boxes are measured where they end up. */
async function openTime(profile, hash = '#/time') {
  const tab = await profile.open(`/${hash}`);
  await tab.emulateMedia({ reducedMotion: 'reduce' });
  assert.equal(await screen(tab), 'workspace');
  await tab.locator('.time-page').waitFor();
  return tab;
}

const rail = (tab) => tab.getByRole('navigation', { name: 'Application tools' });
const tool = (tab, id) => rail(tab).locator(`[data-rail-id="${id}"]`);
const railIds = (tab, area) =>
  tab.locator(`[data-rail-area="${area}"] [data-rail-id]`).evaluateAll((tools) => tools.map((t) => t.dataset.railId));
const menu = (tab) => tab.getByRole('menu');
const itemTexts = async (locator) =>
  (await locator.getByRole('menuitem').allTextContents()).map((text) => text.trim().replace(/\s+/g, ' '));
const focused = (tab) =>
  tab.evaluate(() => {
    const active = document.activeElement;
    return active?.dataset.railId ?? active?.getAttribute('aria-label') ?? active?.textContent?.trim() ?? null;
  });
const sidebar = (tab) => tab.locator('aside#workspace-sidebar');
const splitter = (tab) => tab.getByRole('separator', { name: 'Projects width' });
const box = (locator) => locator.boundingBox();

async function view(tab, name) {
  await tab.waitForFunction((wanted) => document.querySelector('.time-page')?.dataset.view === wanted, name);
}

describe('menus', () => {
  it('opens "Time actions" inside the right edge, stays open on its anchor, and runs "Log time"', async () => {
    const profile = await app.profile();
    try {
      const tab = await openTime(profile);
      const button = tab.getByRole('button', { name: 'Time actions' });
      assert.equal(await button.getAttribute('aria-haspopup'), 'menu');
      await button.click();
      const actions = tab.getByRole('menu', { name: 'Time actions' });
      await actions.waitFor();
      assert.equal(await button.getAttribute('aria-expanded'), 'true');
      const width = await tab.evaluate(() => innerWidth);
      const anchor = await box(button);
      const placed = await box(actions);
      // The anchor sits near the right edge: the menu is shifted left to end 8 px inside.
      assert.ok(Math.abs(placed.x + placed.width - (width - 8)) <= 1, `right edge at ${placed.x + placed.width}`);
      assert.ok(Math.abs(placed.y - (anchor.y + anchor.height + 4)) <= 1, 'hangs 4 px below its button');
      assert.deepEqual(await itemTexts(actions), ['Log time CtrlN', 'Keyboard shortcuts F1']);
      assert.deepEqual(await axeViolations(tab), []);

      // A press on the anchor is not a press outside.
      await button.click();
      await tab.waitForTimeout(100);
      assert.equal(await actions.count(), 1);

      await actions.getByRole('menuitem', { name: 'Log time' }).click();
      await actions.waitFor({ state: 'detached' });
      await tab.waitForFunction(() => document.activeElement?.getAttribute('aria-label') === 'Entry description');
      assert.deepEqual(profile.problems, []);
    } finally {
      await profile.context.close();
    }
  });

  it('closes with Escape and Tab, returning focus, and Escape reaches a menu that lost focus', async () => {
    const profile = await app.profile();
    try {
      const tab = await openTime(profile);
      const button = tab.getByRole('button', { name: 'Time actions' });
      const actions = tab.getByRole('menu', { name: 'Time actions' });
      for (const key of ['Escape', 'Tab']) {
        await button.focus();
        await tab.keyboard.press('Enter');
        await actions.waitFor();
        await tab.waitForFunction(() => document.activeElement?.getAttribute('role') === 'menu');
        assert.equal(await actions.getAttribute('aria-activedescendant'), 'orra-menu-item-0');
        await tab.keyboard.press('ArrowDown');
        await tab.keyboard.press('ArrowDown');
        assert.equal(await actions.getAttribute('aria-activedescendant'), 'orra-menu-item-0', 'wraps');
        await tab.keyboard.press(key);
        await actions.waitFor({ state: 'detached' });
        assert.equal(await focused(tab), 'Time actions', key);
      }

      await button.click();
      await actions.waitFor();
      await tab.evaluate(() => document.querySelector('main')?.focus());
      await tab.keyboard.press('Escape');
      await actions.waitFor({ state: 'detached' });
      assert.deepEqual(profile.problems, []);
    } finally {
      await profile.context.close();
    }
  });

  it('opens above a tool near the bottom edge, and a press elsewhere closes it', async () => {
    const profile = await app.profile();
    try {
      const tab = await openTime(profile);
      const settings = tool(tab, 'settings');
      await settings.click({ button: 'right' });
      const arrange = tab.getByRole('menu', { name: 'Arrange rail' });
      await arrange.waitFor();
      const anchor = await box(settings);
      const placed = await box(arrange);
      assert.ok(Math.abs(placed.y + placed.height - (anchor.y - 4)) <= 1, 'ends 4 px above the tool');
      await tab.mouse.click(600, 300);
      await arrange.waitFor({ state: 'detached' });
    } finally {
      await profile.context.close();
    }
  });

  it('leaves no invisible menu behind when the menu code cannot load', async () => {
    const profile = await app.profile();
    try {
      await profile.context.route('**/MenuHost-*.js', (route) => route.abort());
      const tab = await openTime(profile);
      const button = tab.getByRole('button', { name: 'Time actions' });
      // The failed load closes the request it was loading for, and every later one.
      for (let i = 0; i < 2; i += 1) {
        await button.click();
        await tab.waitForFunction(
          () => document.querySelector('[aria-label="Time actions"]')?.getAttribute('aria-expanded') === 'false',
        );
        assert.equal(await focused(tab), 'Time actions');
      }
      assert.equal(await menu(tab).count(), 0);
      // Nothing open holds the shortcuts back.
      await tab.keyboard.press('Control+Backslash');
      await view(tab, 'projects');
    } finally {
      await profile.context.close();
    }
  });

  it('shows a sheet with a "Close" backdrop on a phone, and the phone sidebar floats', async () => {
    const profile = await app.profile({ width: 660, height: 780 });
    try {
      const tab = await openTime(profile);
      await tab.getByRole('button', { name: 'Time actions' }).click();
      const actions = tab.getByRole('menu', { name: 'Time actions' });
      await actions.waitFor();
      const placed = await box(actions);
      assert.ok(Math.abs(placed.x - 8) <= 1 && Math.abs(placed.x + placed.width - 652) <= 1, 'docked 8 px from the sides');
      assert.ok(Math.abs(placed.y + placed.height - 772) <= 1, 'docked 8 px from the bottom');
      assert.equal((await box(actions.getByRole('menuitem').first())).height, 44);
      await tab.getByRole('button', { name: 'Close', exact: true }).click();
      await actions.waitFor({ state: 'detached' });

      // The sidebar floats over the work area; a press on the main area closes it.
      await tool(tab, 'projects').click();
      await view(tab, 'projects');
      await sidebar(tab).waitFor();
      const floating = await box(sidebar(tab));
      assert.equal(Math.round(floating.width), 280);
      assert.equal(await splitter(tab).count(), 0);
      await tab.mouse.click(500, 400);
      await sidebar(tab).waitFor({ state: 'detached' });
      assert.deepEqual(profile.problems, []);
    } finally {
      await profile.context.close();
    }
  });
});

const BACKUP_PASS = 'a separate backup phrase';

/** Opens a backup file, lets `change` edit its vault document, and seals it again under the same passphrase. */
async function editBackup(path, change) {
  const envelope = JSON.parse(await readFile(path, 'utf8'));
  const { subtle } = webcrypto;
  const material = await subtle.importKey('raw', new TextEncoder().encode(BACKUP_PASS), 'PBKDF2', false, ['deriveKey']);
  const key = await subtle.deriveKey(
    { name: 'PBKDF2', salt: Buffer.from(envelope.salt, 'base64'), iterations: envelope.iterations, hash: 'SHA-256' },
    material,
    { name: 'AES-GCM', length: 256 },
    false,
    ['encrypt', 'decrypt'],
  );
  const additionalData = new TextEncoder().encode(
    `velto-vault-envelope-v1:${envelope.app}:${envelope.kdf}:${envelope.iterations}:${envelope.salt}`,
  );
  const plain = await subtle.decrypt(
    { name: 'AES-GCM', iv: Buffer.from(envelope.iv, 'base64'), additionalData },
    key,
    Buffer.from(envelope.ciphertext, 'base64'),
  );
  const document = JSON.parse(new TextDecoder().decode(plain));
  change(document);
  const iv = webcrypto.getRandomValues(new Uint8Array(12));
  const sealed = await subtle.encrypt(
    { name: 'AES-GCM', iv, additionalData },
    key,
    new TextEncoder().encode(JSON.stringify(document)),
  );
  envelope.iv = Buffer.from(iv).toString('base64');
  envelope.ciphertext = Buffer.from(sealed).toString('base64');
  await writeFile(path, JSON.stringify(envelope));
}

/** Settings → the backup passphrase prompt: answers the prompt and waits for the download. */
async function answerBackupPrompt(tab, click) {
  const prompt = tab.getByRole('dialog', { name: 'Choose a backup passphrase' });
  const [download] = await Promise.all([
    tab.waitForEvent('download'),
    (async () => {
      await click();
      await prompt.getByLabel('New passphrase').fill(BACKUP_PASS);
      await prompt.getByLabel('Repeat passphrase').fill(BACKUP_PASS);
      await prompt.getByRole('button', { name: 'Continue' }).click();
    })(),
  ]);
  return download;
}

describe('rail', () => {
  it('normalises a stored order that lacks tools, as a restored vault brings it', async () => {
    const profile = await app.profile();
    try {
      const tab = await openTime(profile);
      await tool(tab, 'settings').click();
      const download = await answerBackupPrompt(tab, () => tab.getByRole('button', { name: 'Export backup' }).click());
      const path = await download.path();
      await editBackup(path, (document) => {
        document.prefs = { ...document.prefs, 'velto.rail': { top: ['timer', 'capture'], bottom: ['settings'] } };
      });

      await tab.getByRole('button', { name: 'Restore backup' }).click();
      const dialog = tab.getByRole('dialog', { name: 'Restore an encrypted backup' });
      await dialog.getByLabel('Backup file').setInputFiles(path);
      await dialog.getByLabel('Backup passphrase').fill(BACKUP_PASS);
      await dialog.getByLabel('I understand this replaces the current vault').check();
      await answerBackupPrompt(tab, () => dialog.getByRole('button', { name: 'Restore backup' }).click());
      await tab.waitForEvent('load', { timeout: 20_000 });
      assert.equal(await screen(tab), 'workspace');
      await tab.locator('.time-page').waitFor();
      // The missing tools join their own groups before their default followers, else at the end.
      assert.deepEqual(await railIds(tab, 'top'), ['search', 'timer', 'capture', 'timesheet', 'reports', 'worktime', 'projects']);
      assert.deepEqual(await railIds(tab, 'bottom'), ['theme', 'settings']);
      assert.equal(await tab.locator('.arrange-rail > [data-rail-id]').last().getAttribute('data-rail-id'), 'lock');
    } finally {
      await profile.context.close();
    }
  });

  it('arranges tools from the menu and the keys, announces it, keeps it across a reload and resets', async () => {
    const profile = await app.profile();
    try {
      const tab = await openTime(profile);
      assert.deepEqual(await railIds(tab, 'top'), DEFAULT_TOP);

      await tool(tab, 'capture').click({ button: 'right' });
      const arrange = tab.getByRole('menu', { name: 'Arrange rail' });
      const moveUp = arrange.getByRole('menuitem', { name: 'Move up' });
      assert.equal(await moveUp.getAttribute('aria-disabled'), 'true');
      // The menu takes focus once placed; measure the item only then and once it
      // stands still, and enter it from outside, so the pointer crosses its edge.
      await tab.waitForFunction(() => document.activeElement?.getAttribute('role') === 'menu');
      await moveUp.hover({ trial: true });
      const item = await moveUp.boundingBox();
      await tab.mouse.move(item.x + item.width / 2, item.y - 40);
      await tab.mouse.move(item.x + item.width / 2, item.y + item.height / 2, { steps: 4 });
      await tab.getByRole('tooltip').filter({ hasText: 'Already first.' }).waitFor();
      await shoot(tab, 'frame-arrange-menu');
      assert.deepEqual(await itemTexts(arrange), [
        'Move up Alt⇧↑',
        'Move down Alt⇧↓',
        'Move to bottom area',
        'Reset rail order',
      ]);
      await arrange.getByRole('menuitem', { name: 'Move down' }).click();
      await arrange.waitFor({ state: 'detached' });
      assert.deepEqual(await railIds(tab, 'top'), ['search', 'capture', 'timer', 'timesheet', 'reports', 'worktime', 'projects']);
      assert.equal(await focused(tab), 'capture');

      // Keys: the first tool cannot go up; Alt+Shift+→ moves Timer to the end of the other area.
      await tool(tab, 'search').focus();
      await tab.keyboard.press('Alt+Shift+ArrowUp');
      assert.deepEqual(await railIds(tab, 'top'), ['search', 'capture', 'timer', 'timesheet', 'reports', 'worktime', 'projects']);
      await tool(tab, 'timer').focus();
      await saved(tab, () => tab.keyboard.press('Alt+Shift+ArrowRight'));
      assert.deepEqual(await railIds(tab, 'bottom'), [...DEFAULT_BOTTOM, 'timer']);
      await tab.getByText('Timer moved to the bottom area').waitFor({ state: 'attached' });
      await tab.waitForFunction(() => document.activeElement?.dataset.railId === 'timer');

      await tab.reload();
      await tab.locator('.time-page').waitFor();
      assert.deepEqual(await railIds(tab, 'top'), ['search', 'capture', 'timesheet', 'reports', 'worktime', 'projects']);
      assert.deepEqual(await railIds(tab, 'bottom'), [...DEFAULT_BOTTOM, 'timer']);
      // Lock is fixed: last, outside both groups, with no menu.
      assert.equal(await tab.locator('.arrange-rail > [data-rail-id]').last().getAttribute('data-rail-id'), 'lock');
      await tool(tab, 'lock').click({ button: 'right' });
      await tab.waitForTimeout(200);
      assert.equal(await menu(tab).count(), 0);

      await tool(tab, 'reports').click({ button: 'right' });
      await tab.getByRole('menuitem', { name: 'Reset rail order' }).click();
      assert.deepEqual(await railIds(tab, 'top'), DEFAULT_TOP);
      assert.deepEqual(await railIds(tab, 'bottom'), DEFAULT_BOTTOM);
      assert.deepEqual(profile.problems, []);
    } finally {
      await profile.context.close();
    }
  });

  it('drags a tool to a new place without running it', async () => {
    const profile = await app.profile();
    try {
      const tab = await openTime(profile);
      const from = await box(tool(tab, 'reports'));
      const to = await box(tool(tab, 'capture'));
      await tab.mouse.move(from.x + 18, from.y + 20);
      await tab.mouse.down();
      await tab.mouse.move(from.x + 18, from.y + 14, { steps: 2 });
      await tab.mouse.move(to.x + 18, to.y + 6, { steps: 6 });
      await tab.locator('.rail-drop-line').waitFor();
      assert.equal(await tool(tab, 'reports').evaluate((el) => getComputedStyle(el).opacity), '0.25');
      await tab.mouse.up();
      assert.deepEqual(await railIds(tab, 'top'), ['reports', 'capture', 'search', 'timer', 'timesheet', 'worktime', 'projects']);
      await tab.waitForTimeout(200);
      assert.equal(await tab.locator('.time-page').getAttribute('data-view'), 'timer', 'the release did not click');

      // Escape cancels a drag.
      const timer = await box(tool(tab, 'timer'));
      await tab.mouse.move(timer.x + 18, timer.y + 20);
      await tab.mouse.down();
      await tab.mouse.move(timer.x + 18, timer.y + 200, { steps: 4 });
      await tab.keyboard.press('Escape');
      await tab.mouse.up();
      assert.deepEqual(await railIds(tab, 'top'), ['reports', 'capture', 'search', 'timer', 'timesheet', 'worktime', 'projects']);
    } finally {
      await profile.context.close();
    }
  });
});

describe('sidebar, focus mode and splitter', () => {
  it('toggles the projects sidebar with Ctrl+\\ and the toggle, and lists the projects', async () => {
    const profile = await app.profile();
    try {
      const tab = await openTime(profile);
      const toggle = tab.locator('.sidebar-toggle');
      assert.equal(await toggle.getAttribute('aria-label'), 'Enter focus mode');

      await tab.keyboard.press('Control+Backslash');
      await view(tab, 'projects');
      await sidebar(tab).waitFor();
      assert.equal(await toggle.getAttribute('aria-label'), 'Hide sidebar');
      assert.equal(await toggle.getAttribute('aria-expanded'), 'true');
      assert.equal(await tool(tab, 'projects').getAttribute('aria-expanded'), 'true');
      const nav = sidebar(tab).getByRole('navigation', { name: 'Projects' });
      assert.equal(await nav.getByRole('link', { name: 'All projects' }).getAttribute('aria-current'), 'page');
      await nav.getByText('Your projects will appear here.').waitFor();

      await nav.getByRole('button', { name: 'New project' }).click();
      await tab.waitForFunction(() => document.activeElement?.hasAttribute('data-project-name'));
      await tab.keyboard.type('Garden Studio');
      await tab.getByRole('button', { name: 'Create project' }).click();
      const link = nav.getByRole('link', { name: 'Garden Studio' });
      await link.waitFor();
      assert.deepEqual(await axeViolations(tab), []);
      await shoot(tab, 'frame-projects-sidebar');
      await link.click();
      await tab.waitForFunction(() => location.hash.startsWith('#/time?view=projects&project=project%3A'));
      assert.equal(await link.getAttribute('aria-current'), 'page');

      await tab.keyboard.press('Control+Backslash');
      await sidebar(tab).waitFor({ state: 'detached' });
      assert.equal(await toggle.getAttribute('aria-label'), 'Show sidebar');
      await toggle.click();
      await sidebar(tab).waitFor();

      // Another view hides the sidebar; its toggle turns into the focus mode switch.
      await tool(tab, 'timer').click();
      await view(tab, 'timer');
      assert.equal(await sidebar(tab).count(), 0);
      assert.deepEqual(profile.problems, []);
    } finally {
      await profile.context.close();
    }
  });

  it('enters focus mode, keeps it across a reload, and leaves it', async () => {
    const profile = await app.profile();
    try {
      const tab = await openTime(profile);
      const toggle = tab.locator('.sidebar-toggle');
      await saved(tab, () => toggle.click());
      assert.equal(await toggle.getAttribute('aria-label'), 'Exit focus mode');
      await tool(tab, 'timer').waitFor({ state: 'detached' });
      assert.equal(await tab.locator('.top-strip').evaluate((el) => getComputedStyle(el).paddingLeft), '64px');
      await tab.reload();
      await tab.locator('.time-page').waitFor();
      assert.equal(await toggle.getAttribute('aria-label'), 'Exit focus mode');
      assert.equal(await tool(tab, 'timer').count(), 0);
      await tab.keyboard.press('Control+Alt+Shift+KeyF');
      await tool(tab, 'timer').waitFor();
      assert.equal(await toggle.getAttribute('aria-label'), 'Enter focus mode');
    } finally {
      await profile.context.close();
    }
  });

  it('resizes with keys, hides on Enter or a narrow drag, resets on double click, and keeps the width', async () => {
    const profile = await app.profile();
    try {
      const tab = await openTime(profile, '#/time?view=projects');
      // The projects view shows its sidebar unless it was hidden.
      await sidebar(tab).waitFor();
      const width = async () => Math.round((await box(sidebar(tab))).width);
      // The width settles a frame after a show, a reload or a pointer move: wait for it,
      // and report the width seen when it never comes.
      const widthIs = (wanted, message) =>
        tab
          .waitForFunction(
            (w) => Math.round(document.querySelector('#workspace-sidebar')?.getBoundingClientRect().width ?? -1) === w,
            wanted,
            { timeout: 5_000 },
          )
          .catch(async () => assert.equal(await width(), wanted, message));
      assert.equal(await splitter(tab).getAttribute('aria-valuenow'), '280');
      assert.equal(await splitter(tab).getAttribute('aria-valuemin'), '200');
      assert.equal(await splitter(tab).getAttribute('aria-valuemax'), '420');
      await splitter(tab).hover();
      await tab.getByRole('tooltip').filter({ hasText: 'Drag to resize · double-click to reset' }).waitFor();
      await tab.mouse.move(700, 300);

      await splitter(tab).focus();
      await tab.keyboard.press('ArrowRight');
      await tab.locator('.splitter-readout', { hasText: '296 px' }).waitFor();
      assert.equal(await splitter(tab).getAttribute('aria-valuenow'), '296');
      await tab.keyboard.press('Home');
      assert.equal(await splitter(tab).getAttribute('aria-valuenow'), '200');
      await tab.keyboard.press('Control+End');
      assert.equal(await splitter(tab).getAttribute('aria-valuenow'), '200', 'a modifier swallows the key');
      await saved(tab, () => tab.keyboard.press('End'));
      assert.equal(await splitter(tab).getAttribute('aria-valuenow'), '420');
      await widthIs(420);

      await tab.reload();
      await sidebar(tab).waitFor();
      await widthIs(420);

      // Enter hides; showing again keeps the width.
      await splitter(tab).focus();
      await tab.keyboard.press('Enter');
      await sidebar(tab).waitFor({ state: 'detached' });
      assert.equal(await focused(tab), 'Show sidebar');
      await tab.keyboard.press('Control+Backslash');
      await sidebar(tab).waitFor();
      await widthIs(420);

      await splitter(tab).dblclick();
      await tab.waitForFunction(() => document.querySelector('#workspace-sidebar')?.getBoundingClientRect().width === 280);

      // A drag below the threshold hides the sidebar and leaves the saved width alone.
      const edge = await box(splitter(tab));
      await tab.mouse.move(edge.x + 4, edge.y + 200);
      await tab.mouse.down();
      await tab.mouse.move(edge.x - 100, edge.y + 200, { steps: 5 });
      await tab.mouse.move(edge.x - 190, edge.y + 200, { steps: 5 });
      await widthIs(200, 'never narrower than the minimum while dragging');
      await tab.mouse.up();
      await sidebar(tab).waitFor({ state: 'detached' });
      await tab.locator('.sidebar-toggle').click();
      await sidebar(tab).waitFor();
      await widthIs(280);

      // A drag past the maximum saves the maximum.
      const again = await box(splitter(tab));
      await tab.mouse.move(again.x + 4, again.y + 200);
      await tab.mouse.down();
      await tab.mouse.move(again.x + 324, again.y + 200, { steps: 5 });
      await widthIs(600, 'follows the pointer during the drag');
      await tab.mouse.up();
      await widthIs(420);
      assert.deepEqual(profile.problems, []);
    } finally {
      await profile.context.close();
    }
  });
});

describe('regions', () => {
  it('F6 and Shift+F6 visit the regions in order, including the settings panel', async () => {
    const profile = await app.profile();
    try {
      const tab = await openTime(profile);
      const region = () =>
        tab.evaluate(() => document.activeElement?.closest('[data-region]')?.getAttribute('data-region') ?? null);

      // Ctrl+Shift+E opens the projects view with its sidebar and moves focus into it.
      await tab.keyboard.press('Control+Shift+KeyE');
      await view(tab, 'projects');
      await tab.waitForFunction(() => document.activeElement?.closest('#workspace-sidebar') !== null);
      assert.equal(await focused(tab), 'All projects');
      await tab.evaluate(() => document.activeElement?.blur());

      const forward = [];
      for (let i = 0; i < 5; i += 1) {
        await tab.keyboard.press('F6');
        forward.push(await region());
      }
      assert.deepEqual(forward, ['rail', 'sidebar', 'tabs', 'reading', 'rail']);
      // The rail's stop is the current tool, not the button above the tools.
      assert.equal(await focused(tab), 'projects');
      await tab.keyboard.press('Shift+F6');
      assert.equal(await region(), 'reading');
      await tab.keyboard.press('Shift+F6');
      assert.equal(await region(), 'tabs');
      assert.equal(await focused(tab), 'Projects');
      await tab.keyboard.press('Shift+F6');
      assert.equal(await region(), 'sidebar');
      assert.equal(await focused(tab), 'All projects');

      // With the settings panel open, F6 from the rail moves into it.
      await tool(tab, 'settings').click();
      await tab.getByRole('heading', { name: 'Settings', level: 1 }).waitFor();
      await tool(tab, 'timer').focus();
      await tab.keyboard.press('F6');
      assert.equal(await region(), 'settings');
      await tab.keyboard.press('F6');
      assert.equal(await region(), 'rail');
      assert.deepEqual(profile.problems, []);
    } finally {
      await profile.context.close();
    }
  });
});
