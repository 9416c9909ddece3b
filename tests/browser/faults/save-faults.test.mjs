// A fault at each step of a save, in the built app in Chromium: the core's
// prepare, the seal, the read for the compare-and-swap, the put and the
// transaction's completion, each made to throw, abort or run out of space
// (support/faults.js, injected before the app loads). Whatever fails, the
// stored vault is the old one or the new one, what the page shows is never
// ahead of what is stored, the person is told, and the next save works.
//
// When saving fails for good (storage stays full), every save before a close
// or a lock fails too. The close question and the lock curtain still offer a
// way out, and taking it writes nothing.
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { after, before, describe, it } from 'node:test';
import { screen, startApp, storedVault } from '../app/harness.mjs';
import { protectedWorkspace, unlock, workspaceShown } from '../app/root-steps.mjs';
import { openStored, storeAsText, storedForm } from './support/vault.mjs';

const SAVE_FAILED = 'Save failed. Check free space and export a backup.';

let app;
let faults;
before(async () => {
  faults = await readFile(new URL('./support/faults.js', import.meta.url), 'utf8');
  app = await startApp();
});
after(async () => {
  await app?.close();
});

/** Opens the time page in a profile whose saves can be made to fail. */
async function openFaulty(profile) {
  await profile.context.addInitScript(faults);
  const tab = await profile.open('/#/time');
  assert.equal(await screen(tab), 'workspace');
  await tab.locator('.time-page').waitFor();
  return tab;
}

const timer = (tab) => tab.getByRole('region', { name: 'Timer' });

/** Presses "Start timer" with `desc` in the composer. */
async function start(tab, desc) {
  await tab.getByLabel('What are you working on?').fill(desc);
  await timer(tab).getByRole('button', { name: 'Start timer' }).click();
}

/** Stops the running timer; a press while the page still finishes the start is ignored, so it presses again. */
async function stop(tab) {
  const startButton = timer(tab).getByRole('button', { name: 'Start timer' });
  for (let attempt = 0; attempt < 20 && (await startButton.count()) === 0; attempt += 1) {
    await timer(tab).getByRole('button', { name: 'Stop timer' }).click();
    await startButton.waitFor({ timeout: 500 }).catch(() => {});
  }
  await startButton.waitFor();
}

/** Descriptions of the stored time entries, with whether each is still running. */
async function storedEntries(tab) {
  const doc = await openStored(tab);
  return doc.recs
    .filter((rec) => typeof rec.desc === 'string')
    .map((rec) => `${rec.desc}${rec.end ? '' : ' (running)'}`);
}

// What the person is told: the failure's own text for the core and the seal,
// the store's text for every failed write. A save whose write completed but
// whose adopt failed is stored, and nothing failed for the person.
const cases = [
  ['prepare', 'throw', 'The core failed.'],
  ['prepare', 'abort', 'unreachable'],
  ['prepare', 'quota', 'WebAssembly.Memory.grow(): Maximum memory size exceeded'],
  ['seal', 'throw', 'Failed to execute encrypt.'],
  ['seal', 'abort', 'The operation was aborted.'],
  ['seal', 'quota', 'The quota has been exceeded.'],
  ['read', 'throw', SAVE_FAILED],
  ['read', 'abort', SAVE_FAILED],
  ['read', 'quota', SAVE_FAILED],
  ['put', 'throw', SAVE_FAILED],
  ['put', 'abort', SAVE_FAILED],
  ['put', 'quota', SAVE_FAILED],
  ['complete', 'throw', null],
  ['complete', 'abort', SAVE_FAILED],
  ['complete', 'quota', SAVE_FAILED],
].map((step) => [...step, 'bytes']);
// A vault stored as the envelope's text by an earlier version: the same
// guarantees, and the save that succeeds stores it as bytes.
cases.push(
  ['read', 'abort', SAVE_FAILED, 'text'],
  ['put', 'quota', SAVE_FAILED, 'text'],
  ['complete', 'abort', SAVE_FAILED, 'text'],
  ['complete', 'throw', null, 'text'],
);

describe('a fault at one step of a save', () => {
  for (const [step, kind, told, form] of cases) {
    it(`${step} × ${kind} (${form}): the old or the new vault is stored, the page is not ahead, the next save works`, async () => {
      const profile = await app.profile();
      try {
        const tab = await openFaulty(profile);
        await start(tab, 'Before');
        await timer(tab).getByRole('button', { name: 'Stop timer' }).waitFor();
        await stop(tab);
        const before = await storedEntries(tab);
        assert.deepEqual(before, ['Before']);
        if (form === 'text') {
          await storeAsText(tab);
          await tab.reload();
          assert.equal(await screen(tab), 'workspace');
          await tab.locator('.time-page').waitFor();
        }
        assert.equal(await storedForm(tab), form);

        await tab.evaluate(([s, k]) => window.__faults.arm(s, k), [step, kind]);
        await start(tab, 'Faulted');
        if (told) await tab.getByRole('alert').filter({ hasText: told }).waitFor();
        else await timer(tab).getByRole('button', { name: 'Stop timer' }).waitFor();
        assert.equal(await tab.evaluate(() => window.__faults.fired), true, 'the fault fired');

        const stored = await storedEntries(tab);
        const running = (await timer(tab).getByRole('button', { name: 'Stop timer' }).count()) > 0;
        if (told) {
          // Refused: the old vault is stored, in its form, and the page shows no running timer.
          assert.deepEqual(stored, ['Before']);
          assert.equal(await storedForm(tab), form);
          assert.equal(running, false, 'the page is not ahead of storage');
        } else {
          assert.deepEqual(stored, ['Before', 'Faulted (running)']);
          assert.equal(running, true);
        }

        // The next save works and keeps what was stored.
        if (running) await stop(tab);
        else {
          await start(tab, 'After');
          await timer(tab).getByRole('button', { name: 'Stop timer' }).waitFor();
          await stop(tab);
        }
        const expected = told ? ['Before', 'After'] : ['Before', 'Faulted'];
        assert.deepEqual(await storedEntries(tab), expected);
        assert.equal(await storedForm(tab), 'bytes');
        await tab.reload();
        assert.equal(await screen(tab), 'workspace');
        assert.deepEqual(await storedEntries(tab), expected);
        assert.deepEqual(
          profile.problems.filter((p) => !p.startsWith('page: ') || !told || !p.includes(told)),
          [],
        );
      } finally {
        await profile.context.close();
      }
    });
  }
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
    try {
      const tab = await openFaulty(profile);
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
    try {
      const tab = await openFaulty(profile);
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
