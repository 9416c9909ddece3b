// Nothing leaves the machine: every request the running app makes during a
// full flow (first start, timer, logged time, reports and their CSV file,
// settings, backup export and restore) is recorded, and each one is for the
// app's own files. Requests the policy blocked count too.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { screen, startApp } from './harness.mjs';

const BACKUP_PASS = 'a separate backup phrase';

let app;
before(async () => {
  app = await startApp();
});
after(async () => {
  await app?.close();
});

describe('network', () => {
  it('a full flow requests nothing but the app’s own files', async () => {
    const { context, open, problems } = await app.profile();
    const requests = [];
    context.on('request', (request) => requests.push(request.url()));
    // Connections a page opens without a request event of their own.
    context.on('websocket', (socket) => requests.push(socket.url()));
    // Requests the policy refused, from every page the flow loads (a restore reloads).
    const refused = [];
    await context.exposeFunction('__sarnRefused', (text) => refused.push(text));
    await context.addInitScript(() => {
      document.addEventListener('securitypolicyviolation', (event) =>
        window.__sarnRefused(`${event.effectiveDirective} ${event.blockedURI}`),
      );
    });
    try {
      const tab = await open('/#/time');
      assert.equal(await screen(tab), 'workspace');
      await tab.locator('.time-page').waitFor();
      const timer = tab.getByRole('region', { name: 'Timer' });

      await tab.getByLabel('What are you working on?').fill('Offline work');
      await timer.getByRole('button', { name: 'Start timer' }).click();
      await timer.getByRole('button', { name: 'Stop timer' }).waitFor();
      await tab.evaluate(() => window.__SARN_CLOCK__?.advance(5 * 60_000));
      await timer.getByRole('button', { name: 'Stop timer' }).click();
      await timer.getByRole('button', { name: 'Start timer' }).waitFor();

      await tab.getByRole('main').getByRole('button', { name: 'Log time', exact: true }).click();
      const editor = tab.getByRole('region', { name: 'Entry editor' });
      await editor.getByLabel('Entry description').fill('Logged by hand');
      await editor.getByLabel('Entry duration').fill('45m');
      await editor.getByRole('button', { name: 'Save entry' }).click();
      await editor.waitFor({ state: 'detached' });

      await tab.evaluate(() => {
        location.hash = '#/time?view=reports';
      });
      await tab.locator('.metrics .metric').first().waitFor();
      const [csv] = await Promise.all([
        tab.waitForEvent('download'),
        tab.getByRole('button', { name: 'Export CSV' }).click(),
      ]);
      assert.match(csv.suggestedFilename(), /\.csv$/);

      await tab.getByRole('button', { name: 'Settings' }).click();
      await tab.getByLabel('Colour theme', { exact: true }).selectOption('dark');
      await tab.getByRole('button', { name: 'Export backup' }).click();
      const prompt = tab.getByRole('dialog', { name: 'Choose a backup passphrase' });
      await prompt.getByLabel('New passphrase').fill(BACKUP_PASS);
      await prompt.getByLabel('Repeat passphrase').fill(BACKUP_PASS);
      const [backup] = await Promise.all([
        tab.waitForEvent('download'),
        prompt.getByRole('button', { name: 'Continue' }).click(),
      ]);
      const backupPath = await backup.path();

      await tab.getByRole('button', { name: 'Restore backup' }).click();
      const dialog = tab.getByRole('dialog', { name: 'Restore an encrypted backup' });
      await dialog.getByLabel('Backup file').setInputFiles(backupPath);
      await dialog.getByLabel('Backup passphrase').fill(BACKUP_PASS);
      await dialog.getByLabel('I understand this replaces the current vault').check();
      await dialog.getByRole('button', { name: 'Restore backup' }).click();
      const again = tab.getByRole('dialog', { name: 'Choose a backup passphrase' });
      await again.getByLabel('New passphrase').fill(BACKUP_PASS);
      await again.getByLabel('Repeat passphrase').fill(BACKUP_PASS);
      await Promise.all([tab.waitForEvent('download'), again.getByRole('button', { name: 'Continue' }).click()]);
      await tab.waitForEvent('load', { timeout: 20_000 });
      assert.equal(await screen(tab), 'workspace');
      await tab.evaluate(() => {
        location.hash = '#/time';
      });
      await tab.locator('.entries .entry .title', { hasText: 'Logged by hand' }).waitFor();

      const own = new URL(app.server.appUrl('/')).origin;
      const elsewhere = requests.filter((url) => !url.startsWith(`${own}/`) && !/^(blob|data):/.test(url));
      assert.deepEqual(elsewhere, []);
      assert.ok(requests.some((url) => url.startsWith(`${own}/`)), 'the app’s own files were requested');
      // What the policy refused never became a request: it is reported as a violation instead.
      assert.deepEqual(refused, []);
      assert.deepEqual(problems, []);
    } finally {
      await context.close();
    }
  });
});
