// Importing time entries in the built interface: choose a Timewarrior export in
// Settings, read the preview, import, see the entries on the time page, and
// undo the whole import in one step. A long export is checked a slice at a
// time: the progress moves, the page keeps painting, and Cancel stops it.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { benchmarkExport } from '../../../bench/timewarrior-export.mjs';
import { screen, startApp, storedVault } from '../app/harness.mjs';

let app;

before(async () => {
  app = await startApp();
});

after(async () => {
  await app?.close();
});

const exportText = [
  '[',
  '{"id":4,"start":"20261019T090000Z","end":"20261019T103000Z","tags":["Garden"],"annotation":"Weeding"},',
  '{"id":3,"start":"20261019T110000Z","end":"20261019T120000Z","tags":["Garden","slow"],"annotation":"Pruning"},',
  '{"id":2,"start":"20261020T080000Z","end":"20261020T081500Z","annotation":"Standup"},',
  '{"id":1,"start":"20261020T090000Z"}',
  ']',
].join('\n');

describe('import', () => {
  it('previews a Timewarrior export, imports it in one submission and undoes it in one step', async () => {
    const profile = await app.profile();
    try {
      const tab = await profile.open('/#/time');
      assert.equal(await screen(tab), 'workspace');
      await tab.evaluate(() => {
        window.__SARN_CLOCK__.set('2026-10-21T12:00:00');
        window.__SARN_CLOCK__.freeze(true);
      });
      await tab.getByRole('button', { name: 'Settings' }).click();
      const settings = tab.getByRole('main', { name: 'Settings' });
      await settings.getByRole('button', { name: 'Import time entries…' }).waitFor();
      await settings.getByLabel('Time entries file').setInputFiles({
        name: 'timew.json',
        mimeType: 'application/json',
        buffer: Buffer.from(exportText),
      });
      const preview = settings.getByRole('region', { name: 'Import preview' });
      await preview.getByText('3 entries, 1 new projects, 0 already here (skipped), 1 with errors').waitFor();
      await preview.getByText('New projects: Garden').waitFor();
      await preview.getByText('Line 5: Still running: stop it in Timewarrior and export again').waitFor();

      // Without new projects the sessions come in unfiled.
      await preview.getByLabel('Create projects for names not found here').uncheck();
      await preview.getByText('3 entries, 0 new projects, 0 already here (skipped), 1 with errors').waitFor();
      await preview.getByLabel('Create projects for names not found here').check();
      await preview.getByText('3 entries, 1 new projects').waitFor();

      await preview.getByRole('button', { name: 'Import' }).click();
      await tab.getByText('Imported 3 entries', { exact: true }).first().waitFor();
      await preview.waitFor({ state: 'detached' });

      await settings.locator('.back-button').click();
      await tab.locator('.time-page').waitFor();
      await tab.waitForFunction(() => document.querySelectorAll('.entries .entry').length === 3);
      const titles = await tab.locator('.entries .entry .title').allTextContents();
      assert.deepEqual([...titles].sort(), ['Pruning', 'Standup', 'Weeding']);

      // One undo takes the whole import back.
      await tab.keyboard.press('Control+z');
      await tab.waitForFunction(() => document.querySelectorAll('.entries .entry').length === 0);

      // Importing the same file twice adds nothing the second time.
      await tab.keyboard.press('Control+Shift+z');
      await tab.waitForFunction(() => document.querySelectorAll('.entries .entry').length === 3);
      await tab.getByRole('button', { name: 'Settings' }).click();
      await settings.getByLabel('Time entries file').setInputFiles({
        name: 'timew.json',
        mimeType: 'application/json',
        buffer: Buffer.from(exportText),
      });
      await preview.getByText('0 entries, 0 new projects, 3 already here (skipped), 1 with errors').waitFor();
      assert.equal(await preview.getByRole('button', { name: 'Import' }).isDisabled(), true);
      assert.deepEqual(profile.problems, []);
    } finally {
      await profile.context.close();
    }
  });

  it('checks 20000 intervals with moving progress while the page paints, and Cancel stops the check', async () => {
    const file = { name: 'timew.json', mimeType: 'application/json', buffer: Buffer.from(benchmarkExport()) };
    const profile = await app.profile({ timezoneId: 'Europe/Ljubljana' });
    try {
      const tab = await profile.open('/#/time');
      assert.equal(await screen(tab), 'workspace');
      await tab.getByRole('button', { name: 'Settings' }).click();
      const settings = tab.getByRole('main', { name: 'Settings' });
      const input = settings.getByLabel('Time entries file');
      const preview = settings.getByRole('region', { name: 'Import preview' });
      const progress = preview.getByRole('progressbar', { name: 'Checking the file' });
      const stored = await storedVault(tab);

      // Every progress text shown, and the frames painted while the check runs.
      await tab.evaluate(() => {
        window.__progress = [];
        window.__frames = 0;
        new MutationObserver(() => {
          const text = document.querySelector('[data-progress]')?.textContent;
          if (text && text !== window.__progress.at(-1)) window.__progress.push(text);
        }).observe(document.body, { subtree: true, childList: true, characterData: true });
        const frame = () => {
          window.__frames++;
          requestAnimationFrame(frame);
        };
        requestAnimationFrame(frame);
      });
      await input.setInputFiles(file);
      await progress.waitFor();
      const framesAtStart = await tab.evaluate(() => window.__frames);
      await preview.getByText('20000 entries, 18 new projects, 0 already here (skipped), 0 with errors').waitFor();
      const { texts, frames } = await tab.evaluate(() => ({ texts: window.__progress, frames: window.__frames }));
      const checked = texts
        .map((text) => /^Checking… (\d+) of 20000$/.exec(text))
        .filter(Boolean)
        .map((match) => Number(match[1]));
      assert.ok(checked.length >= 3, texts.join(' | '));
      assert.deepEqual(
        checked,
        [...checked].sort((a, b) => a - b),
        'the progress only moves forward',
      );
      assert.ok(checked.some((n) => n > 0 && n < 20000), texts.join(' | '));
      assert.ok(frames - framesAtStart >= 3, `frames painted during the check: ${frames - framesAtStart}`);
      // A full vault has no room for all of it: the preview says so and Import stays off.
      await preview.getByRole('alert').getByText(/^The vault holds at most 20000 records/).waitFor();
      assert.equal(await preview.getByRole('button', { name: 'Import' }).isDisabled(), true);
      await preview.getByRole('button', { name: 'Cancel' }).click();
      await preview.waitFor({ state: 'detached' });

      // Cancel while checking: the check stops, no preview comes, nothing is written.
      await input.setInputFiles(file);
      await tab.waitForFunction(() => /^Checking… [1-9]/.test(document.querySelector('[data-progress]')?.textContent ?? ''));
      await preview.getByRole('button', { name: 'Cancel' }).click();
      await preview.waitFor({ state: 'detached' });
      await tab.waitForTimeout(500);
      assert.equal(await preview.count(), 0, 'no preview after Cancel');
      assert.equal(await storedVault(tab), stored, 'nothing was written');

      // The next file is checked from its start.
      await input.setInputFiles({ name: 'timew.json', mimeType: 'application/json', buffer: Buffer.from(exportText) });
      await preview.getByText('3 entries, 1 new projects, 0 already here (skipped), 1 with errors').waitFor();
      assert.deepEqual(profile.problems, []);
    } finally {
      await profile.context.close();
    }
  });

  it('says in its own words that a file is not JSON, and brings the preview into view', async () => {
    const profile = await app.profile({ width: 1000, height: 520 });
    try {
      const tab = await profile.open('/#/time');
      assert.equal(await screen(tab), 'workspace');
      await tab.getByRole('button', { name: 'Settings' }).click();
      const settings = tab.getByRole('main', { name: 'Settings' });
      const input = settings.getByLabel('Time entries file');
      await input.setInputFiles({ name: 'notes.json', mimeType: 'application/json', buffer: Buffer.from('The quick notes I kept') });
      const message = await settings.getByRole('status').filter({ hasText: 'Timewarrior' }).textContent();
      assert.equal(
        message.trim(),
        'This is not a Timewarrior export: the file is not readable JSON. Choose what timew export writes ' +
          '(a JSON list of intervals) or a CSV file with start and end dates and times',
      );
      assert.doesNotMatch(message, /Malformed|parse error|last read/);

      await input.setInputFiles({ name: 'timew.json', mimeType: 'application/json', buffer: Buffer.from(exportText) });
      const preview = settings.getByRole('region', { name: 'Import preview' });
      await preview.getByText('3 entries, 1 new projects').waitFor();
      const importButton = preview.getByRole('button', { name: 'Import' });
      await tab.waitForFunction(() => {
        const button = [...document.querySelectorAll('.import-preview button')].find((b) => b.textContent.trim() === 'Import');
        const box = button?.getBoundingClientRect();
        return box !== undefined && box.top >= 0 && box.bottom <= window.innerHeight;
      });
      assert.equal(await importButton.isVisible(), true);
      assert.deepEqual(profile.problems, []);
    } finally {
      await profile.context.close();
    }
  });
});
