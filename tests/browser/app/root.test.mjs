// The application root end to end: first start, protection, unlocking,
// locking, backups, the theme and the close handshake, against the built
// interface under the content-security policy.
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { after, before, describe, it } from 'node:test';
import { axeViolations, saved, screen, shoot, startApp, storedVault, themeEvent } from './harness.mjs';
import { settled } from '../support/browser.mjs';
import { PASS, hostSaved, protect, protectedWorkspace, unlock, workspaceShown } from './root-steps.mjs';

const BACKUP_PASS = 'a separate backup phrase';

let app;

before(async () => {
  app = await startApp();
});

after(async () => {
  await app?.close();
});

/** Another writer changes the stored vault, so this page's next save fails its compare-and-swap. */
function changeStoredVault(tab) {
  return tab.evaluate(
    () =>
      new Promise((done) => {
        const request = indexedDB.open('velto-time-v1');
        request.onsuccess = () => {
          const db = request.result;
          const tx = db.transaction('vault', 'readwrite');
          const store = tx.objectStore('vault');
          const get = store.get('current');
          // As every writer of the vault does, with the mark of what it wrote.
          get.onsuccess = () => {
            // The same sealed vault written again as the envelope's text (a
            // form every window still opens), one space longer.
            let envelope = get.result;
            if (typeof envelope !== 'string') {
              const { version, app, kdf, iterations, salt, iv, ciphertext } = envelope;
              let binary = '';
              for (let at = 0; at < ciphertext.length; at += 0x8000) {
                binary += String.fromCharCode(...ciphertext.subarray(at, at + 0x8000));
              }
              envelope = JSON.stringify({ version, app, kdf, iterations, salt, iv, ciphertext: btoa(binary) });
            }
            const text = `${envelope} `;
            store.put(text, 'current');
            store.put(`${text.length}:${text.slice(0, 256)}`, 'current-mark');
          };
          tx.oncomplete = () => {
            db.close();
            done();
          };
        };
      }),
  );
}

/**
 * Exports a backup of a protected vault (the stored vault itself: no passphrase
 * is asked) and restores it; answers the download of the replaced vault, which
 * the restore offers before it writes.
 */
async function restoreOwnBackup(tab) {
  await tab.getByRole('button', { name: 'Settings' }).click();
  const [download] = await Promise.all([
    tab.waitForEvent('download'),
    tab.getByRole('button', { name: 'Export backup' }).click(),
  ]);
  await tab.getByRole('button', { name: 'Restore backup' }).click();
  const dialog = tab.getByRole('dialog', { name: 'Restore an encrypted backup' });
  await dialog.getByLabel('Backup file').setInputFiles(await download.path());
  await dialog.getByLabel('Backup passphrase').fill(PASS);
  await dialog.getByLabel('I understand this replaces the current vault').check();
  const [previous] = await Promise.all([
    tab.waitForEvent('download'),
    dialog.getByRole('button', { name: 'Restore backup' }).click(),
  ]);
  return previous;
}

describe('application root', () => {
  it('opens straight into an unprotected workspace on first start, and keeps the chosen theme', async () => {
    const { context, open, problems } = await app.profile();
    try {
      const tab = await open();
      assert.equal(await screen(tab), 'workspace');
      assert.equal(await tab.evaluate(() => location.hash), '#/time');
      assert.equal(await tab.getByRole('button', { name: 'Back' }).first().isDisabled(), true);
      assert.equal(await tab.evaluate(() => document.documentElement.dataset.theme), 'light');
      assert.deepEqual(await axeViolations(tab), []);
      await tab.evaluate(() => document.fonts.ready);
      const fonts = await tab.evaluate(() => [...document.fonts].filter((f) => f.status === 'loaded').map((f) => f.family));
      assert.ok(fonts.includes('Inter') && fonts.includes('Montserrat'), JSON.stringify(fonts));
      await shoot(tab, 'workspace-light');

      // Without protection the lock shortcut does nothing.
      await tab.keyboard.press('Control+Shift+L');
      await tab.waitForTimeout(300);
      assert.equal(await screen(tab), 'workspace');

      const toggle = tab.getByRole('button', { name: 'Switch colour theme' });
      assert.equal(await toggle.getAttribute('aria-pressed'), 'false');
      await toggle.click();
      assert.equal(await tab.evaluate(() => document.documentElement.dataset.theme), 'dark');
      assert.equal(await toggle.getAttribute('aria-pressed'), 'true');
      await shoot(tab, 'workspace-dark');

      // Stored in the vault: a new page of the same profile opens dark.
      await tab.waitForTimeout(300);
      await tab.reload();
      assert.equal(await screen(tab), 'workspace');
      assert.equal(await tab.evaluate(() => document.documentElement.dataset.theme), 'dark');

      // The host's theme event applies without being stored.
      await themeEvent(tab, 'light');
      assert.equal(await tab.evaluate(() => document.documentElement.dataset.theme), 'light');
      await themeEvent(tab, 'sepia');
      assert.equal(await tab.evaluate(() => document.documentElement.dataset.theme), 'light');
      await tab.reload();
      await screen(tab);
      assert.equal(await tab.evaluate(() => document.documentElement.dataset.theme), 'dark');

      assert.deepEqual(await tab.evaluate(() => window.__violations), []);
      assert.deepEqual(problems, []);
    } finally {
      await context.close();
    }
  });

  it('turns protection on, locks, refuses a wrong passphrase and unlocks with the right one', async () => {
    const { context, open, problems } = await app.profile();
    try {
      const tab = await open();
      await screen(tab);
      await tab.getByRole('button', { name: 'Settings' }).click();
      const settings = tab.getByRole('main', { name: 'Settings' });
      await settings.getByRole('heading', { name: 'Settings', level: 1 }).waitFor();
      assert.deepEqual(await axeViolations(tab), []);
      await shoot(tab, 'settings-light');
      await themeEvent(tab, 'dark');
      await shoot(tab, 'settings-dark');
      await themeEvent(tab, 'light');

      // The prompt keeps Continue off until both fields agree; nothing is saving behind it.
      await tab.getByRole('switch', { name: 'Password protection' }).click();
      const prompt = tab.getByRole('dialog', { name: 'Turn on password protection' });
      await prompt.getByLabel('New passphrase').fill(PASS);
      assert.equal(await tab.getByText('Saving…').count(), 0);
      await prompt.getByLabel('Repeat passphrase').fill('something else entirely');
      await prompt.getByText('Passphrases do not match.').waitFor();
      assert.equal(await prompt.getByRole('button', { name: 'Continue' }).isDisabled(), true);
      await shoot(tab, 'password-prompt-light');
      await tab.keyboard.press('Escape');
      await prompt.waitFor({ state: 'detached' });
      assert.equal(await tab.getByRole('switch', { name: 'Password protection' }).getAttribute('aria-checked'), 'false');
      await tab.getByRole('button', { name: 'Back to time' }).click();

      await protect(tab);
      assert.equal(await screen(tab), 'lock');
      assert.deepEqual(await axeViolations(tab), []);
      await shoot(tab, 'lock-light');
      await tab.getByRole('button', { name: 'Switch colour theme' }).click();
      await shoot(tab, 'lock-dark');
      await tab.getByRole('button', { name: 'Switch colour theme' }).click();

      await unlock(tab, 'not the passphrase at all');
      await tab.getByRole('alert').filter({ hasText: 'Could not unlock. Check your passphrase or restore a valid backup.' }).waitFor();
      assert.equal(await tab.getByLabel('Passphrase', { exact: true }).inputValue(), '');

      // Unlocking returns to Settings, where protection was turned on; a later lock does not.
      await unlock(tab);
      await workspaceShown(tab);
      const protection = tab.getByRole('switch', { name: 'Password protection' });
      await protection.waitFor();
      assert.equal(await protection.getAttribute('aria-checked'), 'true');
      await tab.getByRole('button', { name: 'Back to time' }).click();
      await protection.waitFor({ state: 'detached' });

      // Ctrl+Shift+L locks a protected vault.
      await tab.keyboard.press('Control+Shift+L');
      await tab.getByRole('button', { name: 'Unlock your space' }).waitFor({ timeout: 20_000 });

      // Five idle minutes on the app clock lock it too; a key press resets the count.
      // After the unlock the keys go to the page, not to the start of the document.
      await unlock(tab);
      await workspaceShown(tab);
      await tab.waitForFunction(() => document.activeElement !== document.body && document.activeElement?.closest('main') !== null);
      await tab.evaluate(() => window.__SARN_CLOCK__.advance(200_000));
      await tab.keyboard.press('Shift');
      await tab.evaluate(() => window.__SARN_CLOCK__.advance(200_000));
      await tab.waitForTimeout(1500);
      assert.equal(await screen(tab), 'workspace');
      await tab.evaluate(() => window.__SARN_CLOCK__.advance(120_000));
      await tab.getByRole('button', { name: 'Unlock your space' }).waitFor({ timeout: 20_000 });

      // Hiding the window locks a protected vault at once.
      await unlock(tab);
      await workspaceShown(tab);
      await tab.evaluate(() => {
        Object.defineProperty(document, 'hidden', { value: true, configurable: true });
        document.dispatchEvent(new Event('visibilitychange'));
      });
      await tab.getByRole('button', { name: 'Unlock your space' }).waitFor({ timeout: 20_000 });

      // Turning protection off asks for the passphrase; a wrong one leaves it on. Nothing
      // says "Saving…" while the passphrase is asked for.
      await unlock(tab);
      await workspaceShown(tab);
      await tab.getByRole('button', { name: 'Settings' }).click();
      assert.equal(await protection.getAttribute('aria-checked'), 'true');
      await protection.click();
      const asked = tab.getByRole('dialog', { name: 'Turn off password protection' });
      await asked.getByLabel('Passphrase', { exact: true }).fill('not the passphrase at all');
      assert.equal(await tab.getByText('Saving…').count(), 0);
      await shoot(tab, 'passphrase-prompt-current');
      await asked.getByRole('button', { name: 'Continue' }).click();
      await tab.getByRole('alert').filter({ hasText: 'That passphrase does not open this vault. Protection stays on.' }).waitFor();
      assert.equal(await protection.getAttribute('aria-checked'), 'true');
      await tab.getByText('Your passphrase is required when opening the app.').waitFor();

      // The right one keeps the key on this device: the next start opens without asking.
      await protection.click();
      await asked.getByLabel('Passphrase', { exact: true }).fill(PASS);
      await asked.getByRole('button', { name: 'Continue' }).click();
      await tab.getByText('Opens automatically on this device.', { exact: false }).waitFor();
      assert.equal(await protection.getAttribute('aria-checked'), 'false');
      await tab.reload();
      assert.equal(await screen(tab), 'workspace');

      assert.deepEqual(problems, []);
    } finally {
      await context.close();
    }
  });

  it('exports a backup and restores it after downloading the vault it replaces', async () => {
    const { context, open, problems } = await app.profile();
    try {
      const tab = await open();
      await screen(tab);
      // An unprotected vault asks for a backup passphrase; cancelling downloads nothing.
      await tab.getByRole('button', { name: 'Settings' }).click();
      await tab.getByRole('button', { name: 'Export backup' }).click();
      const prompt = tab.getByRole('dialog', { name: 'Choose a backup passphrase' });
      await prompt.getByRole('button', { name: 'Cancel' }).click();
      await tab.getByRole('status').filter({ hasText: 'Backup cancelled' }).waitFor();

      await tab.getByRole('button', { name: 'Export backup' }).click();
      await prompt.getByLabel('New passphrase').fill(BACKUP_PASS);
      await prompt.getByLabel('Repeat passphrase').fill(BACKUP_PASS);
      const [download] = await Promise.all([
        tab.waitForEvent('download'),
        prompt.getByRole('button', { name: 'Continue' }).click(),
      ]);
      assert.match(download.suggestedFilename(), /^sarn-time-\d{4}-\d{2}-\d{2}\.velto$/);
      const backupPath = await download.path();
      const backup = JSON.parse(await readFile(backupPath, 'utf8'));
      assert.equal(backup.app, 'time');
      assert.equal(backup.kdf, 'PBKDF2-SHA256');
      await tab.getByText('Backup download started. Check that the file was saved.').waitFor();

      // Mark the current vault so the restore is visible: the dark theme.
      await tab.getByLabel('Colour theme', { exact: true }).selectOption('dark');
      await tab.waitForTimeout(300);

      await tab.getByRole('button', { name: 'Restore backup' }).click();
      const dialog = tab.getByRole('dialog', { name: 'Restore an encrypted backup' });
      await dialog.waitFor();
      assert.deepEqual(await axeViolations(tab), []);
      await shoot(tab, 'restore-dark');
      await themeEvent(tab, 'light');
      await shoot(tab, 'restore-light');
      await themeEvent(tab, 'dark');

      // A wrong passphrase fails before anything is written.
      await dialog.getByLabel('Backup file').setInputFiles(backupPath);
      await dialog.getByLabel('Backup passphrase').fill('this is not the backup passphrase');
      await dialog.getByLabel('I understand this replaces the current vault').check();
      await dialog.getByRole('button', { name: 'Restore backup' }).click();
      await dialog
        .getByRole('alert')
        .filter({ hasText: 'Restore failed. Check the app, passphrase and backup. Your current vault was kept.' })
        .waitFor({ timeout: 20_000 });
      assert.equal(await dialog.getByLabel('Backup passphrase').inputValue(), '');

      // The right one: the current vault downloads first (its own backup passphrase), then the page reloads.
      await dialog.getByLabel('Backup passphrase').fill(BACKUP_PASS);
      await dialog.getByRole('button', { name: 'Restore backup' }).click();
      const again = tab.getByRole('dialog', { name: 'Choose a backup passphrase' });
      await again.getByLabel('New passphrase').fill(BACKUP_PASS);
      await again.getByLabel('Repeat passphrase').fill(BACKUP_PASS);
      const [previous] = await Promise.all([
        tab.waitForEvent('download'),
        again.getByRole('button', { name: 'Continue' }).click(),
      ]);
      assert.match(previous.suggestedFilename(), /^sarn-time-/);
      await hostSaved(tab, '/home/ana/Downloads/sarn-time-previous.velto');
      await tab.waitForEvent('load', { timeout: 20_000 });

      // The restored vault was unprotected: it opens without a prompt, in its own (light) theme,
      // and says where the copy of the replaced vault went.
      assert.equal(await screen(tab), 'workspace');
      assert.equal(await tab.evaluate(() => document.documentElement.dataset.theme), 'light');
      await tab
        .locator('[data-toast]')
        .filter({
          hasText: 'Backup restored. A copy of the previous vault was saved as /home/ana/Downloads/sarn-time-previous.velto.',
        })
        .waitFor();
      assert.deepEqual(problems, []);
    } finally {
      await context.close();
    }
  });

  it('keeps the workspace behind the curtain when saving before a lock fails', async () => {
    const { context, open, problems } = await app.profile();
    try {
      const tab = await open();
      await screen(tab);
      await protect(tab);
      await unlock(tab);
      await workspaceShown(tab);
      // Unlocking came back to Settings; leave it for the workspace.
      await tab.getByRole('button', { name: 'Back to time' }).click();
      await tab.locator('.time-page').waitFor();
      await changeStoredVault(tab);
      await tab.getByRole('button', { name: 'Switch colour theme' }).click();
      await tab.locator('.save-error').waitFor();
      await tab.keyboard.press('Control+Shift+L');
      const curtain = tab.getByRole('alertdialog');
      await curtain.getByRole('button', { name: 'Return to your draft' }).waitFor();
      assert.match(await curtain.textContent(), /Another window changed|Save failed|conflict/i);
      await shoot(tab, 'curtain');
      await curtain.getByRole('button', { name: 'Return to your draft' }).click();
      await workspaceShown(tab);
      assert.equal(await tab.getByRole('alertdialog').count(), 0);

      // Nothing from this window can be saved any more, yet it can always lock,
      // and the other window's vault is kept as it was.
      const other = await storedVault(tab);
      await tab.keyboard.press('Control+Shift+L');
      await curtain.getByRole('button', { name: 'Lock without saving' }).click();
      await tab.getByRole('button', { name: 'Unlock your space' }).waitFor({ timeout: 20_000 });
      await tab
        .getByRole('status')
        .filter({ hasText: 'Locked without saving this window’s last changes: another window had changed this vault.' })
        .waitFor();
      const after = await tab.evaluate(
        () =>
          new Promise((done) => {
            const request = indexedDB.open('velto-time-v1');
            request.onsuccess = () => {
              const get = request.result.transaction('vault').objectStore('vault').get('current');
              get.onsuccess = () => {
                request.result.close();
                done(get.result);
              };
            };
          }),
      );
      assert.equal(after, other);
      await unlock(tab);
      await workspaceShown(tab);
      assert.deepEqual(problems, []);
    } finally {
      await context.close();
    }
  });

  it('says on the lock screen that a backup was restored and where the replaced vault was saved', async () => {
    const { context, open, problems } = await app.profile();
    try {
      const tab = await open();
      await screen(tab);
      await protectedWorkspace(tab);
      const previous = await restoreOwnBackup(tab);
      assert.match(previous.suggestedFilename(), /^sarn-time-/);
      const copy = '/home/ana/Downloads/sarn-time-2026-12-16 (1).velto';
      await hostSaved(tab, copy);
      await tab.getByRole('button', { name: 'Unlock your space' }).waitFor({ timeout: 20_000 });
      await tab
        .getByRole('status')
        .filter({ hasText: `Backup restored. Unlock with its passphrase. A copy of the previous vault was saved as ${copy}.` })
        .waitFor();
      await unlock(tab);
      await workspaceShown(tab);
      assert.deepEqual(problems, []);
    } finally {
      await context.close();
    }
  });

  it('restores a backup from the lock screen, after keeping the locked vault as it is in the downloads folder', async () => {
    const { context, open, problems } = await app.profile();
    try {
      const tab = await open();
      await screen(tab);
      await protectedWorkspace(tab);
      // A backup of the vault as it is now, in the light theme.
      await tab.getByRole('button', { name: 'Settings' }).click();
      const [download] = await Promise.all([
        tab.waitForEvent('download'),
        tab.getByRole('button', { name: 'Export backup' }).click(),
      ]);
      const backupPath = await download.path();
      // Later the vault changes and locks, and its passphrase is forgotten.
      await saved(tab, () => tab.getByLabel('Colour theme', { exact: true }).selectOption('dark'));
      await tab.keyboard.press('Control+Shift+L');
      await tab.getByRole('button', { name: 'Unlock your space' }).waitFor({ timeout: 20_000 });
      const locked = JSON.parse(await storedVault(tab));

      await tab.getByRole('button', { name: 'Restore an encrypted backup' }).click();
      const dialog = tab.getByRole('dialog', { name: 'Restore an encrypted backup' });
      await dialog.getByText('This replaces the locked vault. It is first saved as it is, still encrypted, to your downloads folder.').waitFor();
      await dialog.getByLabel('Backup file').setInputFiles(backupPath);
      await dialog.getByLabel('Backup passphrase').fill(PASS);
      await dialog.getByLabel('I understand this replaces the current vault').check();
      await shoot(tab, 'restore-locked');
      const [copy] = await Promise.all([
        tab.waitForEvent('download'),
        dialog.getByRole('button', { name: 'Restore backup' }).click(),
      ]);
      // The copy is the locked vault itself, still sealed.
      assert.match(copy.suggestedFilename(), /^sarn-time-\d{4}-\d{2}-\d{2}\.velto$/);
      const kept = JSON.parse(await readFile(await copy.path(), 'utf8'));
      assert.deepEqual(
        { ...kept, ciphertext: Buffer.from(kept.ciphertext, 'base64').toString('hex') },
        locked,
      );
      const where = '/home/ana/Downloads/sarn-time-2027-01-04 (1).velto';
      await hostSaved(tab, where);
      await tab
        .getByRole('status')
        .filter({ hasText: `Backup restored. Unlock with its passphrase. A copy of the previous vault was saved as ${where}.` })
        .waitFor({ timeout: 20_000 });
      await dialog.waitFor({ state: 'detached' });

      // The backup's passphrase opens the restored vault, in the theme it was backed up with.
      await unlock(tab);
      await workspaceShown(tab);
      assert.equal(await tab.evaluate(() => document.documentElement.dataset.theme), 'light');
      assert.deepEqual(problems, []);
    } finally {
      await context.close();
    }
  });

  it('keeps the vault when the copy of the vault it replaces could not be saved', async () => {
    const { context, open } = await app.profile();
    try {
      const tab = await open();
      await screen(tab);
      await protectedWorkspace(tab);
      const stored = await storedVault(tab);
      await restoreOwnBackup(tab);
      await hostSaved(tab, null);
      await tab
        .getByRole('dialog', { name: 'Restore an encrypted backup' })
        .getByRole('alert')
        .filter({ hasText: 'Restore failed. Check the app, passphrase and backup. Your current vault was kept.' })
        .waitFor({ timeout: 20_000 });
      assert.equal(await storedVault(tab), stored);
      assert.equal(await screen(tab), 'workspace');
    } finally {
      await context.close();
    }
  });

  it('lets a status notice leave and wraps its path between folders; an error notice stays until closed or left', async () => {
    const { context, open, problems } = await app.profile({ width: 900 });
    try {
      const tab = await open();
      await screen(tab);
      await tab.locator('.time-page').waitFor();
      // A second download of a name is numbered after a space, as the host saves it.
      const path = `/home/ana/Downloads/${'quarterly-reports/'.repeat(5)}sarn-time-2026-12-16-quarterly-close-for-the-board (2).velto`;
      await hostSaved(tab, path);
      const saved = tab.locator('[data-toast]').filter({ hasText: 'Saved as' });
      await saved.waitFor();
      const shown = await saved.locator('.notice-text').evaluate((text) => {
        // Each run of the path between separators and spaces stays on one line.
        const walker = document.createTreeWalker(text, NodeFilter.SHOW_TEXT);
        const cut = [];
        while (walker.nextNode()) {
          const node = walker.currentNode;
          for (const word of node.textContent.matchAll(/\S+/g)) {
            const range = document.createRange();
            range.setStart(node, word.index);
            range.setEnd(node, word.index + word[0].length);
            const lines = new Set([...range.getClientRects()].map((rect) => Math.round(rect.top)));
            if (lines.size > 1) cut.push(word[0]);
          }
        }
        return { text: text.textContent, cut, lines: Math.round(text.getBoundingClientRect().height / 18) };
      });
      assert.equal(shown.text, `Saved as ${path}`);
      assert.deepEqual(shown.cut, []);
      assert.ok(shown.lines > 1, 'the long path wraps');
      await saved.waitFor({ state: 'detached', timeout: 15_000 });

      // An error notice takes its own room below the workspace and closes by its button.
      await hostSaved(tab, null);
      const band = tab.getByRole('alert').filter({ hasText: 'The download could not be saved.' });
      await band.waitFor();
      // Measured where it comes to rest, not while it rises into place.
      await settled(tab);
      const bandBox = await band.boundingBox();
      const shellBox = await tab.locator('.app-shell').boundingBox();
      assert.ok(bandBox.y >= shellBox.y + shellBox.height - 1, 'the band covers nothing of the workspace');
      assert.ok(bandBox.y + bandBox.height <= 780 + 1, 'the band is inside the window');
      await band.getByRole('button', { name: 'Dismiss' }).click();
      await band.waitFor({ state: 'detached' });

      // Another leaves when the place is left.
      await hostSaved(tab, null);
      await band.waitFor();
      await tab.evaluate(() => {
        location.hash = '#/time?view=timesheet';
      });
      await band.waitFor({ state: 'detached' });
      assert.deepEqual(problems, []);
    } finally {
      await context.close();
    }
  });

  it('leaves no notice and no return to Settings after a cancelled protection prompt', async () => {
    const { context, open, problems } = await app.profile();
    try {
      const tab = await open();
      await screen(tab);
      const prompt = tab.getByRole('dialog', { name: 'Turn on password protection' });
      // From Settings' switch, then from the rail's lock button.
      await tab.getByRole('button', { name: 'Settings' }).click();
      await tab.getByRole('switch', { name: 'Password protection' }).click();
      await prompt.getByRole('button', { name: 'Cancel' }).click();
      await prompt.waitFor({ state: 'detached' });
      await tab.getByRole('button', { name: 'Back to time' }).click();
      await tab.getByRole('button', { name: 'Lock', exact: true }).click();
      await prompt.waitFor();
      await tab.keyboard.press('Escape');
      await prompt.waitFor({ state: 'detached' });

      await tab.reload();
      assert.equal(await screen(tab), 'workspace');
      await tab.locator('.time-page').waitFor();
      await tab.waitForTimeout(500);
      assert.equal(await tab.getByText('Protection is on', { exact: false }).count(), 0);
      assert.equal(await tab.getByRole('heading', { name: 'Settings', level: 1 }).count(), 0);
      assert.deepEqual(problems, []);
    } finally {
      await context.close();
    }
  });

  it('keeps the open tabs across a lock, also one that turns protection on from Settings', async () => {
    const { context, open, problems } = await app.profile();
    try {
      const tab = await open();
      await screen(tab);
      await tab.locator('.time-page').waitFor();
      const titles = () =>
        tab.evaluate(() => [...document.querySelectorAll('[data-tab-id] [role="tab"]')].map((el) => el.textContent.trim()));
      await tab.keyboard.press('Control+t');
      await tab.getByRole('navigation', { name: 'Application tools' }).getByRole('button', { name: 'Reports', exact: true }).click();
      await tab.waitForFunction(() => document.querySelector('.time-page')?.dataset.view === 'reports');
      assert.deepEqual(await titles(), ['Timer', 'Reports']);

      await protect(tab);
      await unlock(tab);
      await workspaceShown(tab);
      await tab.getByRole('button', { name: 'Back to time' }).click();
      await tab.waitForFunction(() => document.querySelector('.time-page')?.dataset.view === 'reports');
      assert.deepEqual(await titles(), ['Timer', 'Reports']);

      await tab.keyboard.press('Control+Shift+L');
      await unlock(tab);
      await workspaceShown(tab);
      await tab.locator('.time-page').waitFor();
      assert.deepEqual(await titles(), ['Timer', 'Reports']);
      assert.deepEqual(problems, []);
    } finally {
      await context.close();
    }
  });

  it('saves before closing, and keeps the window open when saving fails', async () => {
    const { context, host, open, problems } = await app.profile();
    try {
      const tab = await open();
      await screen(tab);
      const stored = () => storedVault(tab);
      const first = await stored();

      // A pending save (the theme) is stored before the host is asked to close.
      let storedAtClose = null;
      host.onClose = async () => {
        storedAtClose = await stored();
      };
      await tab.getByRole('button', { name: 'Switch colour theme' }).click();
      await tab.getByRole('button', { name: 'Close window' }).click();
      for (let i = 0; i < 50 && storedAtClose === null; i += 1) await tab.waitForTimeout(100);
      assert.ok(host.calls.includes('close'));
      assert.notEqual(storedAtClose, null);
      assert.notEqual(storedAtClose, first);

      // Another writer changes the vault: the next save fails, and closing is refused with the error.
      // (A new page: the one above has closed as far as it knows.)
      host.onClose = null;
      await tab.reload();
      await screen(tab);
      host.calls.length = 0;
      await changeStoredVault(tab);
      await tab.getByRole('button', { name: 'Switch colour theme' }).click();
      await tab.locator('.save-error').waitFor();
      const changed = await stored();
      await tab.getByRole('button', { name: 'Close window' }).click();
      await tab
        .getByRole('alert')
        .filter({
          hasText:
            'Another window changed this vault, so this window’s last changes cannot be saved. Reload to go on with its changes (your drafts come along), or close again to close without them.',
        })
        .waitFor();
      assert.deepEqual(await tab.locator('.error-band button.action').allTextContents(), ['Reload', 'Close without saving']);
      assert.equal(host.calls.includes('close'), false);
      assert.equal(await tab.locator('.app-shell').getAttribute('inert'), null);
      await shoot(tab, 'close-refused-light');
      // The second request closes, and the other window's vault stays as it was.
      await tab.getByRole('button', { name: 'Close window' }).click();
      for (let i = 0; i < 50 && !host.calls.includes('close'); i += 1) await tab.waitForTimeout(100);
      assert.ok(host.calls.includes('close'));
      assert.equal(await stored(), changed);
      assert.deepEqual(problems, []);
    } finally {
      await context.close();
    }
  });

  it('keeps the web view menu only in text fields', async () => {
    const { context, open } = await app.profile();
    try {
      const tab = await open();
      await screen(tab);
      const kept = await tab.evaluate(() =>
        ['h2', 'input[aria-label="What are you working on?"]', '.app-shell', 'input[type="checkbox"]'].map((selector) => {
          const target = document.querySelector(selector);
          const event = new MouseEvent('contextmenu', { bubbles: true, cancelable: true, button: 2 });
          return [selector, target ? target.dispatchEvent(event) : 'missing'];
        }),
      );
      assert.deepEqual(kept, [
        ['h2', false],
        ['input[aria-label="What are you working on?"]', true],
        ['.app-shell', false],
        ['input[type="checkbox"]', false],
      ]);
    } finally {
      await context.close();
    }
  });

  it('opens the new vault when the page shows again after being hidden while it was created', async () => {
    const { context, open } = await app.profile();
    try {
      // The page starts hidden, so the first automatic open gives up.
      await context.addInitScript(() => {
        window.__hidden = true;
        Object.defineProperty(document, 'hidden', { configurable: true, get: () => window.__hidden });
        Object.defineProperty(document, 'visibilityState', {
          configurable: true,
          get: () => (window.__hidden ? 'hidden' : 'visible'),
        });
      });
      const tab = await open();
      assert.equal(await screen(tab), 'lock');
      await tab.evaluate(() => {
        window.__hidden = false;
        document.dispatchEvent(new Event('visibilitychange'));
      });
      await workspaceShown(tab);
    } finally {
      await context.close();
    }
  });

  it('lays the screens out for a phone', async () => {
    const { context, open } = await app.profile({ width: 390, height: 780 });
    try {
      const tab = await open();
      await screen(tab);
      await shoot(tab, 'phone-workspace-light');
      await tab.getByRole('button', { name: 'Settings' }).click();
      await tab.getByRole('heading', { name: 'Settings', level: 1 }).waitFor();
      await shoot(tab, 'phone-settings-light');
      await tab.getByRole('button', { name: 'Switch colour theme' }).click();
      await shoot(tab, 'phone-settings-dark');
      await tab.getByRole('button', { name: 'Restore backup' }).click();
      await shoot(tab, 'phone-restore-dark');
      await themeEvent(tab, 'light');
      await shoot(tab, 'phone-restore-light');
      await tab.keyboard.press('Escape');
      await tab.getByRole('button', { name: 'Back to time' }).click();
      await protect(tab);
      await shoot(tab, 'phone-lock-light');
      await tab.getByRole('button', { name: 'Switch colour theme' }).click();
      await shoot(tab, 'phone-lock-dark');
    } finally {
      await context.close();
    }
  });
});
