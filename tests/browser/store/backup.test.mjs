// Backup export and restore in real Chromium.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { startStoreHarness } from './harness.mjs';

let harness;
before(async () => {
  harness = await startStoreHarness();
});
after(async () => {
  await harness?.close();
});

const RESTORE_FAILED = 'Restore failed. Check the app, passphrase and backup. Your current vault was kept.';
const DAMAGED = 'The file is damaged or incomplete.';
const today = new Date().toISOString().slice(0, 10);

/** A profile with a protected vault holding item:old, and its backup text. */
async function protectedVault(passphrase = 'the old passphrase') {
  const profile = await harness.profile();
  const page = await profile.open();
  await page.evaluate((p) => window.sarn.openWorkspace({ passphrase: p, repeat: p }), passphrase);
  await page.evaluate(() => window.sarn.put('item:old', 'Old'));
  return { ...profile, page };
}

describe('export', () => {
  it('a protected vault exports exactly its stored text; nothing without an open vault', async () => {
    const { page, context } = await protectedVault();
    const result = await page.evaluate(async () => {
      const { current, stored, failure, db, VaultKeeper, rules, recordingHooks } = window.sarn;
      await current().keeper.exportBackup({ notify: true });
      const { log } = current();
      const locked = new VaultKeeper(await db.openVaultDb('time'), rules, recordingHooks().hooks);
      const nothing = await failure(locked.exportBackup({ notify: true }));
      await locked.probe();
      return {
        same: log.downloads[0].text === (await stored()).current,
        name: log.downloads[0].name,
        notices: log.notices,
        prompts: log.prompts,
        nothing,
        lockedExport: await failure(locked.exportBackup()),
      };
    });
    assert.deepEqual(result, {
      same: true,
      name: `sarn-time-${today}.velto`,
      notices: ['Backup download started. Check that the file was saved.'],
      prompts: [],
      nothing: 'resolved',
      lockedExport: 'Open your space first',
    });
    await context.close();
  });

  it('exports the same text from either stored form; that file restores and exports again unchanged', async () => {
    const { page, context } = await protectedVault();
    const result = await page.evaluate(async () => {
      const { current, stored, db, VaultKeeper, rules, recordingHooks } = window.sarn;
      const exported = async (keeper, log) => {
        await keeper.exportBackup();
        return log.downloads.at(-1).text;
      };
      const asBytes = await stored();
      const fromBytes = await exported(current().keeper, current().log);
      // The same vault as an earlier version stored it: the envelope's text.
      const database = await db.openVaultDb('time');
      await db.writeCurrent(database, asBytes.raw, fromBytes, null);
      const old = recordingHooks();
      const keeper = new VaultKeeper(database, rules, old.hooks);
      await keeper.open({ passphrase: 'the old passphrase' });
      const fromText = await exported(keeper, old.log);
      const asText = await stored();
      // Restored over it, the file is stored as bytes and exports as it was.
      const restored = await keeper.restore({ file: new File([fromText], 'b.velto'), passphrase: 'the old passphrase', confirmed: true });
      const again = recordingHooks();
      const reopened = new VaultKeeper(database, rules, again.hooks);
      await reopened.open({ passphrase: 'the old passphrase' });
      return {
        forms: [asBytes.form, asText.form, (await stored()).form],
        fromBytes: fromBytes === asBytes.current,
        fromText: fromText === fromBytes,
        restored,
        afterRestore: (await exported(reopened, again.log)) === fromBytes,
      };
    });
    assert.deepEqual(result, { forms: ['bytes', 'text', 'bytes'], fromBytes: true, fromText: true, restored: true, afterRestore: true });
    await context.close();
  });

  it('an unprotected vault asks for a backup passphrase and is re-sealed under it', async () => {
    const profile = await harness.profile();
    const page = await profile.open();
    await page.evaluate(() => window.sarn.openWorkspace());
    await page.evaluate(() => window.sarn.put('item:a', 'A'));
    const result = await page.evaluate(async () => {
      const { current, failure, stored, unsealStored } = window.sarn;
      const { keeper, log } = current();
      const cancelled = await failure(keeper.exportBackup({ notify: true }));
      const afterCancel = { downloads: log.downloads.length, notices: log.notices.length };
      log.answers.push('too short');
      const short = await failure(keeper.exportBackup());
      log.answers.push('a backup passphrase');
      await keeper.exportBackup({ notify: true });
      const text = log.downloads[0].text;
      const doc = await unsealStored(text, 'a backup passphrase');
      return {
        cancelled,
        afterCancel,
        short,
        prompts: log.prompts,
        differs: text !== (await stored()).current,
        ids: doc.recs.map((r) => r.id),
      };
    });
    assert.deepEqual(result, {
      cancelled: 'Backup cancelled',
      afterCancel: { downloads: 0, notices: 0 },
      short: 'Use a passphrase of 14–1024 characters',
      prompts: ['Choose a backup passphrase', 'Choose a backup passphrase', 'Choose a backup passphrase'],
      differs: true,
      ids: ['settings:main', 'item:a'],
    });
    await profile.context.close();
  });

  it('starts a real download of a JSON file with the backup name', async () => {
    const { page, context } = await protectedVault();
    const [download] = await Promise.all([
      page.waitForEvent('download'),
      page.evaluate(async () => {
        const { backup, stored } = window.sarn;
        backup.offerDownload((await stored()).current, backup.backupFileName('time'));
      }),
    ]);
    assert.equal(download.suggestedFilename(), `sarn-time-${today}.velto`);
    const text = await readFile(await download.path(), 'utf8');
    assert.equal(text, await page.evaluate(async () => (await window.sarn.stored()).current));
    await context.close();
  });
});

describe('restore', () => {
  /** The backup text of a protected vault with item:backup, made in its own profile. */
  async function backupText(passphrase) {
    const { page, context } = await protectedVault(passphrase);
    await page.evaluate(() => window.sarn.put('item:backup', 'From the backup'));
    const text = await page.evaluate(async () => (await window.sarn.stored()).current);
    await context.close();
    return text;
  }

  let backup;
  before(async () => {
    backup = await backupText('the backup passphrase');
  });

  it('restores into an empty profile; the vault then opens with the backup passphrase', async () => {
    const { open, context } = await harness.profile();
    const page = await open();
    const result = await page.evaluate(async (text) => {
      const { db, VaultKeeper, rules, recordingHooks, stored, openWorkspace, current } = window.sarn;
      const { hooks, log } = recordingHooks();
      const keeper = new VaultKeeper(await db.openVaultDb('time'), rules, hooks);
      await keeper.probe();
      const file = new File([text], 'backup.velto', { type: 'application/json' });
      const restored = await keeper.restore({ file, passphrase: 'the backup passphrase', confirmed: true });
      const s = await stored();
      const opened = await openWorkspace({ passphrase: 'the backup passphrase' });
      return {
        restored,
        exact: s.current === text,
        access: s.access,
        exists: keeper.exists,
        notices: log.notices,
        downloads: log.downloads.length,
        reloads: log.reloads,
        opened,
        ids: current().local.snapshot().recs.map((r) => r.id),
      };
    }, backup);
    assert.deepEqual(result, {
      restored: true,
      exact: true,
      access: null,
      exists: true,
      notices: ['Backup restored. Unlock with its passphrase.'],
      downloads: 0,
      reloads: 0,
      opened: { opened: true, protected: true, version: 2 },
      ids: ['settings:main', 'item:old', 'item:backup'],
    });
    await context.close();
  });

  it('over an open unprotected vault: backs it up first, then opens the restored one without a prompt', async () => {
    const { open, context } = await harness.profile();
    const page = await open();
    await page.evaluate(() => window.sarn.openWorkspace());
    await page.evaluate(() => window.sarn.put('item:mine', 'Mine'));
    const result = await page.evaluate(async (text) => {
      const { current, stored, unsealStored } = window.sarn;
      const { keeper, log } = current();
      const before = (await stored()).current;
      log.answers.push('pre-restore passphrase');
      const file = new File([text], 'backup.velto');
      const restored = await keeper.restore({ file, passphrase: 'the backup passphrase', confirmed: true });
      const s = await stored();
      const preRestore = await unsealStored(log.downloads[0].text, 'pre-restore passphrase');
      return {
        restored,
        prompts: log.prompts,
        notices: log.notices,
        preRestoreIds: preRestore.recs.map((r) => r.id),
        replaced: s.current === text && s.current !== before,
        accessMatches: s.access.salt === JSON.parse(text).salt,
        reloads: log.reloads,
        unlocked: keeper.unlocked,
      };
    }, backup);
    assert.deepEqual(result, {
      restored: true,
      prompts: ['Choose a backup passphrase'],
      notices: ['Backup download started. Check that the file was saved.', 'Backup restored. Unlock with its passphrase.'],
      preRestoreIds: ['settings:main', 'item:mine'],
      replaced: true,
      accessMatches: true,
      reloads: 1,
      unlocked: false,
    });
    const reloaded = await open();
    const reopened = await reloaded.evaluate(async () => {
      const opened = await window.sarn.openWorkspace();
      return { opened, ids: window.sarn.current().local.snapshot().recs.map((r) => r.id) };
    });
    assert.deepEqual(reopened, {
      opened: { opened: true, protected: false, version: 2 },
      ids: ['settings:main', 'item:old', 'item:backup'],
    });
    await context.close();
  });

  it('from the lock screen: keeps the locked vault as it is, sound or damaged, then restores over it', async () => {
    // A protected vault whose passphrase is forgotten, and an unprotected one whose stored vault is damaged.
    const forgotten = await protectedVault('a passphrase now forgotten');
    const damaged = await harness.profile();
    const damagedPage = await damaged.open();
    await damagedPage.evaluate(async () => {
      const { openWorkspace, db } = window.sarn;
      await openWorkspace();
      // Damaged in place: its mark no longer matches it.
      const d = await db.openVaultDb('time');
      await new Promise((done) => {
        const tx = d.transaction('vault', 'readwrite');
        tx.objectStore('vault').put('{"version":1,"app":"time","salt":"cut sh', 'current');
        tx.oncomplete = done;
      });
    });
    const restoreLocked = (page) =>
      page.evaluate(async (text) => {
        const { db, VaultKeeper, rules, recordingHooks, stored, openWorkspace, current } = window.sarn;
        const before = await stored();
        const { hooks, log } = recordingHooks();
        const keeper = new VaultKeeper(await db.openVaultDb('time'), rules, hooks);
        await keeper.probe();
        const file = new File([text], 'backup.velto');
        const restored = await keeper.restore({ file, passphrase: 'the backup passphrase', confirmed: true });
        const after = await stored();
        const opened = await openWorkspace({ passphrase: 'the backup passphrase' });
        return {
          restored,
          kept: log.downloads.map((d) => ({ name: d.name, same: d.text === before.current })),
          copy: log.downloads[0]?.text,
          replaced: after.current === text,
          access: after.access,
          notices: log.notices,
          reloads: log.reloads,
          opened,
          ids: current().local.snapshot().recs.map((r) => r.id),
        };
      }, backup);
    const expected = {
      restored: true,
      kept: [{ name: `sarn-time-${today}.velto`, same: true }],
      replaced: true,
      access: null,
      notices: ['Backup restored. Unlock with its passphrase.'],
      reloads: 0,
      opened: { opened: true, protected: true, version: 2 },
      ids: ['settings:main', 'item:old', 'item:backup'],
    };
    const sound = await restoreLocked(await forgotten.open());
    const { copy, ...rest } = sound;
    assert.deepEqual(rest, expected);
    // The kept copy is the old vault itself: its passphrase, if remembered, still opens it.
    const kept = await (await forgotten.open()).evaluate(
      (text) => window.sarn.unsealStored(text, 'a passphrase now forgotten').then((doc) => doc.recs.map((r) => r.id)),
      copy,
    );
    assert.deepEqual(kept, ['settings:main', 'item:old']);
    const fromDamaged = await restoreLocked(await damaged.open());
    assert.equal(fromDamaged.copy, '{"version":1,"app":"time","salt":"cut sh');
    delete fromDamaged.copy;
    assert.deepEqual(fromDamaged, expected);
    await forgotten.context.close();
    await damaged.context.close();
  });

  it('refuses with the one restore error and keeps the stored vault', async () => {
    const { open, context } = await harness.profile();
    const page = await open();
    const passphrase = 'the current passphrase';
    await page.evaluate((p) => window.sarn.openWorkspace({ passphrase: p, repeat: p }), passphrase);
    const result = await page.evaluate(async (text) => {
      const { current, stored, failure, db, VaultKeeper, rules, recordingHooks } = window.sarn;
      const { keeper, log } = current();
      const before = (await stored()).current;
      const env = JSON.parse(text);
      const file = (content) => new File([content], 'b.velto');
      const attempt = (content, passphrase = 'the backup passphrase', k = keeper) =>
        failure(k.restore({ file: file(content), passphrase, confirmed: true }));
      const outcomes = {
        notConfirmed: await keeper.restore({ file: file(text), passphrase: 'the backup passphrase', confirmed: false }),
        wrongPassphrase: await attempt(text, 'not the backup passphrase'),
        otherProduct: await attempt(JSON.stringify({ ...env, app: 'notes' })),
        extraField: await attempt(JSON.stringify({ ...env, extra: true })),
        damaged: await attempt(text.replace(/"ciphertext":"./, '"ciphertext":"#')),
        truncated: await attempt(text.slice(0, Math.floor(text.length / 2))),
        nineMegabytes: await failure(keeper.restore({ file: new File([new Uint8Array(9 * 1024 * 1024)], 'big.velto'), passphrase: 'x', confirmed: true })),
      };
      return {
        outcomes,
        unchanged: (await stored()).current === before,
        downloads: log.downloads.length,
        busy: keeper.busy,
      };
    }, backup);
    assert.deepEqual(result, {
      outcomes: {
        notConfirmed: false,
        wrongPassphrase: RESTORE_FAILED,
        otherProduct: RESTORE_FAILED,
        extraField: RESTORE_FAILED,
        damaged: `${RESTORE_FAILED}\n${DAMAGED}`,
        truncated: `${RESTORE_FAILED}\n${DAMAGED}`,
        nineMegabytes: RESTORE_FAILED,
      },
      unchanged: true,
      downloads: 0,
      busy: false,
    });
    await context.close();
  });

  it('is refused when another window saved meanwhile, and keeps that window’s vault', async () => {
    const { open, context } = await harness.profile();
    const a = await open();
    await a.evaluate(() => window.sarn.openWorkspace());
    const b = await open();
    await b.evaluate(() => window.sarn.openWorkspace());
    await b.evaluate(() => window.sarn.put('item:b', 'Saved by B'));
    const bStored = await b.evaluate(async () => (await window.sarn.stored()).current);
    const result = await a.evaluate(async (text) => {
      const { current, failure, stored } = window.sarn;
      current().log.answers.push('pre-restore passphrase');
      const message = await failure(
        current().keeper.restore({ file: new File([text], 'b.velto'), passphrase: 'the backup passphrase', confirmed: true }),
      );
      return { message, stored: (await stored()).current, downloads: current().log.downloads.length };
    }, backup);
    assert.deepEqual(result, { message: RESTORE_FAILED, stored: bStored, downloads: 0 });

    // The other writer saves while the pre-restore backup is being made: the
    // window no longer holds what is stored, so it makes no backup of it
    // (it keeps only a mark of the vault it last saw), and restores nothing.
    const late = await b.evaluate(async (text) => {
      const { current, failure, stored, db } = window.sarn;
      const { keeper, log } = current();
      let other = null;
      log.answers.push('pre-restore passphrase');
      log.onPrompt = async () => {
        const d = await db.openVaultDb('time');
        const now = await db.readCurrent(d);
        other = { ...now, iv: `${now.iv[0] === 'A' ? 'B' : 'A'}${now.iv.slice(1)}` };
        await db.writeCurrent(d, now, other, null);
      };
      const message = await failure(
        keeper.restore({ file: new File([text], 'b.velto'), passphrase: 'the backup passphrase', confirmed: true }),
      );
      return { message, kept: db.markOf((await stored()).raw) === db.markOf(other), downloads: log.downloads.length };
    }, backup);
    assert.deepEqual(late, { message: RESTORE_FAILED, kept: true, downloads: 0 });
    await context.close();
  });
});
