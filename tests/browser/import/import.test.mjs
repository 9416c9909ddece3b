// Importing time entries in the built interface: choose a Timewarrior export in
// Settings, read the preview, choose which of its tags are projects and which
// means billable, import, see the entries on the time page, and undo the whole
// import in one step. A long export is checked a slice at a time: the progress
// moves, the page keeps painting, and Cancel stops it.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { benchmarkExport } from '../../../bench/timewarrior-export.mjs';
import { screen, shoot, startApp, storedVault } from '../app/harness.mjs';
import { createProject, go, openTime, setClock } from '../time/page.mjs';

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
      // No project is called Garden yet: by default the tag stays a tag.
      await preview.getByText('3 entries, 0 new projects, 0 already here (skipped), 1 with errors').waitFor();
      await preview.getByText('Line 5: Still running: stop it in Timewarrior and export again').waitFor();

      // Chosen as a project, it becomes a new one.
      const tags = preview.getByRole('group', { name: 'Tags that are projects' });
      await tags.getByLabel('Garden').check();
      await preview.getByText('3 entries, 1 new projects, 0 already here (skipped), 1 with errors').waitFor();
      await preview.getByText('New projects: Garden').waitFor();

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

  it('counts as already here the sessions held in the volume of a closed year, as the write leaves them out', async () => {
    const closedYear = [
      '[',
      '{"id":3,"start":"20231016T090000Z","end":"20231016T103000Z","annotation":"Weeding"},',
      '{"id":2,"start":"20231017T090000Z","end":"20231017T100000Z","annotation":"Pruning"},',
      '{"id":1,"start":"20261020T080000Z","end":"20261020T081500Z","annotation":"Standup"}',
      ']',
    ].join('\n');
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
      const preview = settings.getByRole('region', { name: 'Import preview' });
      const choose = () =>
        settings.getByLabel('Time entries file').setInputFiles({ name: 'timew.json', mimeType: 'application/json', buffer: Buffer.from(closedYear) });
      await choose();
      await preview.getByText('3 entries, 0 new projects, 0 already here (skipped), 0 with errors').waitFor();
      // A file without tags says where its years go too.
      await preview.getByText('2023 goes straight to its yearly volume; 2026 stays open.').waitFor();
      await preview.getByRole('button', { name: 'Import' }).click();
      await tab.getByText('Imported 3 entries', { exact: true }).first().waitFor();
      await preview.waitFor({ state: 'detached' });

      // 2023 is now sealed in its volume: the same file again brings nothing new.
      await choose();
      await preview.getByText('0 entries, 0 new projects, 3 already here (skipped), 0 with errors').waitFor();
      assert.equal(await preview.getByRole('button', { name: 'Import' }).isDisabled(), true);
      await preview.getByRole('button', { name: 'Cancel' }).click();

      // The palette finds the sealed entry too: its year's volume is read for the search.
      await settings.locator('.back-button').click();
      await tab.locator('.time-page').waitFor();
      await tab.keyboard.press('Control+k');
      await tab.keyboard.type('Pruning');
      const palette = tab.getByRole('dialog', { name: 'Search time and commands' });
      await palette.getByRole('option', { name: /Pruning.*2023-10-17/ }).waitFor();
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
      await preview.getByText('20000 entries, 0 new projects, 0 already here (skipped), 0 with errors').waitFor();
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
      // Its closed years go straight to their yearly volumes (the years before last are closed on
      // any day this runs): the preview says so, and the whole file can be imported.
      await preview.getByText(/^2024(–\d{4})? goe?s? straight to (its|their) yearly volumes?/).waitFor();
      assert.equal(await preview.getByRole('button', { name: 'Import' }).isDisabled(), false);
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
      await preview.getByText('3 entries, 0 new projects, 0 already here (skipped), 1 with errors').waitFor();
      assert.deepEqual(profile.problems, []);
    } finally {
      await profile.context.close();
    }
  });

  it('says in its own words that a file is not JSON or not text, and brings every result into view', async () => {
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

      // A picture is no export of either kind; the message shows where the person looks.
      const png = Buffer.from('89504e470d0a1a0a0000000d49484452000000010000000108060000001f15c489', 'hex');
      await input.setInputFiles({ name: 'photo.png', mimeType: 'image/png', buffer: png });
      const refusal = settings.getByRole('status').filter({ hasText: 'This file is not a Timewarrior export or a CSV file' });
      await refusal.waitFor();
      assert.equal(await refusal.evaluate((node) => node === document.activeElement), true);
      assert.equal(await inView(tab, refusal), true);

      await input.setInputFiles({ name: 'timew.json', mimeType: 'application/json', buffer: Buffer.from(exportText) });
      const preview = settings.getByRole('region', { name: 'Import preview' });
      await preview.getByText('3 entries, 0 new projects').waitFor();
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

  it('takes as projects the tags that name one, even when other tags sort before them, and lets the person choose', async () => {
    // Timewarrior sorts each interval's tags: "admin", "billable" and "client" come before "project-07".
    const file = [
      '[',
      '{"id":4,"start":"20261019T070000Z","end":"20261019T080000Z","tags":["admin","billable","client","project-07"],"annotation":"Plan"},',
      '{"id":3,"start":"20261019T080000Z","end":"20261019T090000Z","tags":["admin","billable","client","project-07"],"annotation":"Build"},',
      '{"id":2,"start":"20261019T090000Z","end":"20261019T100000Z","tags":["client","project-08"],"annotation":"Call"},',
      '{"id":1,"start":"20261019T100000Z","end":"20261019T110000Z","tags":["billable","client","project-07"],"annotation":"Ship"}',
      ']',
    ].join('\n');
    const profile = await app.profile({ width: 1000, height: 600 });
    try {
      const tab = await openTime(profile);
      await setClock(tab, '2026-10-21T12:00:00');
      await createProject(tab, 'Project 07');
      await go(tab, '#/time');
      await tab.getByRole('button', { name: 'Settings' }).click();
      const settings = tab.getByRole('main', { name: 'Settings' });
      await settings.getByLabel('Time entries file').setInputFiles({
        name: 'timew.json',
        mimeType: 'application/json',
        buffer: Buffer.from(file),
      });
      const preview = settings.getByRole('region', { name: 'Import preview' });
      await preview.getByText('4 entries, 0 new projects, 0 already here (skipped), 0 with errors').waitFor();

      // The file's tags, most used first, with their counts; only the one naming a project is ticked.
      const tags = preview.getByRole('group', { name: 'Tags that are projects' });
      const rows = await tags.locator('li').evaluateAll((items) =>
        items.map((li) => [li.querySelector('.tag').textContent, li.querySelector('input').checked, li.querySelector('.count').textContent]),
      );
      assert.deepEqual(rows, [
        ['client', false, '4 entries'],
        ['billable', false, '3 entries'],
        ['project-07', true, '3 entries · Project 07'],
        ['admin', false, '2 entries'],
        ['project-08', false, '1 entry'],
      ]);
      // "billable" is offered first as the tag that means billable, and taken.
      const billable = preview.getByLabel('Tag that means billable');
      assert.equal(await billable.inputValue(), 'billable');
      assert.deepEqual(await billable.locator('option').allTextContents(), ['None', 'billable', 'client', 'project-07', 'admin', 'project-08']);
      assert.equal(await tags.getByLabel('billable').isDisabled(), true);
      await preview.getByText('Entries tagged “billable” are billable; the others are not.').waitFor();
      await shoot(tab, 'import-tags');

      // project-08 chosen as a project becomes a new one.
      await tags.getByLabel('project-08').check();
      await preview.getByText('4 entries, 1 new projects, 0 already here (skipped), 0 with errors').waitFor();
      await preview.getByText('New projects: project-08').waitFor();

      await preview.getByRole('button', { name: 'Import' }).click();
      const done = settings.getByRole('status').filter({ hasText: 'Imported 4 entries.' });
      await done.waitFor();
      assert.equal(await done.evaluate((node) => node === document.activeElement), true);
      assert.equal(await inView(tab, done), true);

      await settings.locator('.back-button').click();
      await tab.locator('.time-page').waitFor();
      await tab.waitForFunction(() => document.querySelectorAll('.entries .entry').length === 4);
      const meta = Object.fromEntries(
        await tab.locator('.entries .entry').evaluateAll((items) =>
          items.map((li) => [li.querySelector('.title').textContent.trim(), li.querySelector('.meta').textContent.trim()]),
        ),
      );
      assert.deepEqual(meta, {
        Plan: 'Project 07 · admin, client · Billable',
        Build: 'Project 07 · admin, client · Billable',
        Call: 'project-08 · client',
        Ship: 'Project 07 · client · Billable',
      });
      assert.deepEqual(profile.problems, []);
    } finally {
      await profile.context.close();
    }
  });
});

/** Whether the element lies inside the window. */
function inView(tab, locator) {
  return locator.evaluate((node) => {
    const box = node.getBoundingClientRect();
    return box.top >= 0 && box.bottom <= window.innerHeight;
  });
}
