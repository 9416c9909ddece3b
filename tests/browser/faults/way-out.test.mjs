// When saving fails for good (here: storage stays full), every save before a
// close or a lock fails too. The close
// question and the lock curtain still offer a way out, and taking it writes
// nothing: the stored vault is the one from before the failure.
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { after, before, describe, it } from 'node:test';
import { screen, startApp, storedVault } from '../app/harness.mjs';
import { protectedWorkspace, unlock, workspaceShown } from '../app/root-steps.mjs';

let app;
let faults;
before(async () => {
  faults = await readFile(new URL('./support/faults.js', import.meta.url), 'utf8');
  app = await startApp();
});
after(async () => {
  await app?.close();
});

/** Makes every save from now on fail as a full disk does, and saves a preference (the theme). */
async function failSave(tab) {
  await tab.evaluate(() => window.__faults.arm('put', 'quota', { every: true }));
  await tab.getByRole('button', { name: 'Switch colour theme' }).click();
  await tab.locator('.save-error').waitFor();
  assert.equal(await tab.evaluate(() => window.__faults.fired), true);
}

describe('a way out after a failed save', () => {
  it('closes without saving, and writes nothing', async () => {
    const profile = await app.profile();
    await profile.context.addInitScript(faults);
    try {
      const tab = await profile.open('/#/time');
      assert.equal(await screen(tab), 'workspace');
      await tab.locator('.time-page').waitFor();
      const stored = await storedVault(tab);
      await failSave(tab);

      await tab.getByRole('button', { name: 'Close window' }).click();
      const question = tab.getByRole('alert').filter({ hasText: 'Could not save before closing. Your draft is still open.' });
      await question.waitFor();
      assert.equal(profile.host.calls.includes('close'), false);
      await question.getByRole('button', { name: 'Close without saving' }).click();
      for (let i = 0; i < 50 && !profile.host.calls.includes('close'); i += 1) await tab.waitForTimeout(100);
      assert.ok(profile.host.calls.includes('close'));
      assert.equal(await storedVault(tab), stored);
    } finally {
      await profile.context.close();
    }
  });

  it('locks without saving, says so on the lock screen, and writes nothing', async () => {
    const profile = await app.profile();
    await profile.context.addInitScript(faults);
    try {
      const tab = await profile.open('/#/time');
      await screen(tab);
      await protectedWorkspace(tab);
      const stored = await storedVault(tab);
      await failSave(tab);

      await tab.keyboard.press('Control+Shift+L');
      const curtain = tab.getByRole('alertdialog');
      await curtain.getByRole('button', { name: 'Return to your draft' }).waitFor();
      assert.match(await curtain.textContent(), /Save failed/);
      await curtain.getByRole('button', { name: 'Lock without saving' }).click();
      await tab.getByRole('button', { name: 'Unlock your space' }).waitFor({ timeout: 20_000 });
      await tab.getByRole('status').filter({ hasText: 'Locked without saving this window’s last changes.' }).waitFor();
      assert.equal(await storedVault(tab), stored);
      await unlock(tab);
      await workspaceShown(tab);
    } finally {
      await profile.context.close();
    }
  });
});
