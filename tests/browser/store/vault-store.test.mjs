// The vault store, sealing, keeper and local backend in real Chromium, with
// real IndexedDB and Web Crypto.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { startStoreHarness } from './harness.mjs';

let harness;
before(async () => {
  harness = await startStoreHarness();
});
after(async () => {
  await harness?.close();
});

/** One page in a fresh profile. */
async function freshPage() {
  const profile = await harness.profile();
  return { ...profile, page: await profile.open() };
}

const CONFLICT = 'Another window changed this vault. Reload to go on with its changes.';
const SAVE_FAILED = 'Save failed. Check free space and export a backup.';

describe('compare-and-swap writes', () => {
  it('writes only over the expected text, and stores device access only over it', async () => {
    const { page, context } = await freshPage();
    const result = await page.evaluate(async () => {
      const { db, failure } = window.sarn;
      const d = await db.openVaultDb('time');
      const key = await crypto.subtle.generateKey({ name: 'AES-GCM', length: 256 }, false, ['encrypt', 'decrypt']);
      const steps = {
        empty: await db.readCurrent(d),
        noAccess: await db.readDeviceAccess(d),
        firstWrite: await failure(db.writeCurrent(d, null, 'A', null, { key, salt: 's1' })),
        secondCreate: await failure(db.writeCurrent(d, null, 'B', null)),
        stale: await failure(db.writeCurrent(d, 'X', 'B', null)),
        swap: await failure(db.writeCurrent(d, 'A', 'B', null)),
        afterSwap: await db.readCurrent(d),
        accessKept: (await db.readDeviceAccess(d))?.salt,
        accessStale: await failure(db.setDeviceAccess(d, 'A', null)),
        accessDelete: await failure(db.setDeviceAccess(d, 'B', null)),
        accessGone: await db.readDeviceAccess(d),
        accessSet: await failure(db.setDeviceAccess(d, 'B', { key, salt: 's2' })),
      };
      const access = await db.readDeviceAccess(d);
      return { ...steps, keyType: access.key.constructor.name, extractable: access.key.extractable, usages: access.key.usages };
    });
    assert.deepEqual(result, {
      empty: null,
      noAccess: null,
      firstWrite: 'resolved',
      secondCreate: CONFLICT,
      stale: CONFLICT,
      swap: 'resolved',
      afterSwap: 'B',
      accessKept: 's1',
      accessStale: 'The vault changed. Reopen it and try again.',
      accessDelete: 'resolved',
      accessGone: null,
      accessSet: 'resolved',
      keyType: 'CryptoKey',
      extractable: false,
      usages: ['encrypt', 'decrypt'],
    });
    await context.close();
  });

  it('compares a short mark instead of reading the vault back, and the text itself where there is no mark', async () => {
    const { page, context } = await freshPage();
    const result = await page.evaluate(async () => {
      const { db, failure } = window.sarn;
      const d = await db.openVaultDb('time');
      // A vault as an earlier version stored it: no mark beside it.
      await new Promise((done) => {
        const tx = d.transaction('vault', 'readwrite');
        tx.objectStore('vault').put('A', 'current');
        tx.oncomplete = done;
      });
      const reads = [];
      const get = IDBObjectStore.prototype.get;
      IDBObjectStore.prototype.get = function (key) {
        reads.push(key);
        return get.call(this, key);
      };
      const step = async (expected, text) => {
        reads.length = 0;
        const outcome = await failure(db.writeCurrent(d, expected, text, null));
        return { outcome, reads: [...reads] };
      };
      const steps = {
        unmarkedStale: await step('X', 'B'),
        unmarked: await step('A', 'B'),
        marked: await step('B', 'C'),
        markedStale: await step('B', 'D'),
      };
      IDBObjectStore.prototype.get = get;
      return { ...steps, stored: await db.readCurrent(d) };
    });
    assert.deepEqual(result, {
      unmarkedStale: { outcome: CONFLICT, reads: ['current-mark', 'current'] },
      unmarked: { outcome: 'resolved', reads: ['current-mark', 'current'] },
      marked: { outcome: 'resolved', reads: ['current-mark'] },
      markedStale: { outcome: CONFLICT, reads: ['current-mark', 'current'] },
      stored: 'C',
    });
    await context.close();
  });

  it('two windows: the second to save is refused and the first one’s vault stays', async () => {
    const { open, context } = await harness.profile();
    const first = await open();
    assert.deepEqual(await first.evaluate(() => window.sarn.openWorkspace()), { opened: true, protected: false, version: 2 });
    const second = await open();
    assert.equal((await second.evaluate(() => window.sarn.openWorkspace())).opened, true);

    assert.deepEqual(await first.evaluate(() => window.sarn.put('item:a', 'First')), { status: 'applied' });
    assert.deepEqual(await second.evaluate(() => window.sarn.put('item:b', 'Second')), {
      status: 'rejected',
      code: 'invalid',
      message: CONFLICT,
    });
    const after = await first.evaluate(async () => {
      const { stored, unsealStored, current } = window.sarn;
      const doc = await unsealStored((await stored()).current);
      return { ids: doc.recs.map((r) => r.id), writes: doc.meta.writes };
    });
    assert.deepEqual(after, { ids: ['settings:main', 'item:a'], writes: 1 });
    // The loser's state did not move: its document still lacks both changes.
    const loser = await second.evaluate(() => window.sarn.current().local.snapshot().recs.map((r) => r.id));
    assert.deepEqual(loser, ['settings:main']);
    await context.close();
  });

  it('a write that fails inside IndexedDB leaves the stored vault and the state unchanged', async () => {
    const { page, context } = await freshPage();
    await page.evaluate(() => window.sarn.openWorkspace());
    assert.deepEqual(await page.evaluate(() => window.sarn.put('item:a', 'Kept')), { status: 'applied' });
    const result = await page.evaluate(async () => {
      const { stored, put, current } = window.sarn;
      const before = (await stored()).current;
      const revBefore = current().local.state.rev;
      // A full disk: the write of "current" aborts its transaction.
      const realPut = IDBObjectStore.prototype.put;
      IDBObjectStore.prototype.put = function (value, key) {
        if (key === 'current') this.transaction.abort();
        return realPut.call(this, value, key);
      };
      const failed = await put('item:b', 'Lost');
      const prefs = await window.sarn.failure(current().local.savePrefs({ theme: 'dark' }));
      IDBObjectStore.prototype.put = realPut;
      const unchanged = (await stored()).current === before;
      const state = { rev: current().local.state.rev, revBefore, recs: current().local.snapshot().recs.length };
      const retried = await put('item:c', 'Later');
      return { failed, prefs, unchanged, state, retried, prefsAfter: current().local.snapshot().prefs };
    });
    assert.deepEqual(result, {
      failed: { status: 'rejected', code: 'invalid', message: SAVE_FAILED },
      prefs: SAVE_FAILED,
      unchanged: true,
      state: { rev: 1, revBefore: 1, recs: 2 },
      retried: { status: 'applied' },
      prefsAfter: {},
    });
    await context.close();
  });
});

describe('envelope', () => {
  let page;
  let context;
  before(async () => {
    ({ page, context } = await freshPage());
  });
  after(async () => context?.close());

  it('refuses damaged or foreign envelopes with the first failing check', async () => {
    const results = await page.evaluate(async () => {
      const { envelope, rules, failure } = window.sarn;
      const k = await envelope.newPassphraseKey('a good passphrase');
      const env = envelope.textEnvelope(await envelope.sealVault(rules.seedVault(), k.key, k.salt, 'time', rules));
      const text = envelope.envelopeText(env);
      const variant = (change) => JSON.stringify(change({ ...env }));
      const flip = (b64) => (b64[0] === 'A' ? 'B' : 'A') + b64.slice(1);
      const parse = (t) => failure(Promise.resolve().then(() => envelope.parseEnvelope(t, 'time')));
      const open = async (changed) =>
        failure(envelope.unsealVault(envelope.parseEnvelope(changed, changed.includes('"notes"') ? 'notes' : 'time'), k.key, rules));
      return {
        order: Object.keys(JSON.parse(text)),
        good: await parse(text),
        extra: await parse(variant((e) => ({ ...e, note: 1 }))),
        missing: await parse(variant(({ iv, ...e }) => e)),
        iterations: await parse(variant((e) => ({ ...e, iterations: 500000 }))),
        version: await parse(variant((e) => ({ ...e, version: 2 }))),
        kdf: await parse(variant((e) => ({ ...e, kdf: 'scrypt' }))),
        otherApp: await parse(variant((e) => ({ ...e, app: 'notes' }))),
        array: await parse('[1]'),
        syntax: await parse('{"version":'),
        tooLong: await parse(' '.repeat(8388609)),
        badChars: await parse(variant((e) => ({ ...e, iv: 'AAAA-AAAAAAAAAAA' }))),
        threePads: await parse(variant((e) => ({ ...e, salt: 'AAAAAAAAAAAAAAAAAAAAA===' }))),
        shortSalt: await parse(variant((e) => ({ ...e, salt: 'AAAAAAAAAAAAAAAAAAAA' }))),
        longIv: await parse(variant((e) => ({ ...e, iv: 'AAAAAAAAAAAAAAAAAAAA' }))),
        shortCipher: await parse(variant((e) => ({ ...e, ciphertext: 'AAAAAAAAAAAAAAAAAAAA' }))),
        emptyCipher: await parse(variant((e) => ({ ...e, ciphertext: '' }))),
        numberIv: await parse(variant((e) => ({ ...e, iv: 12 }))),
        tamperedCipher: await open(variant((e) => ({ ...e, ciphertext: flip(e.ciphertext) }))),
        tamperedIv: await open(variant((e) => ({ ...e, iv: flip(e.iv) }))),
        tamperedSalt: await open(variant((e) => ({ ...e, salt: flip(e.salt) }))),
        tamperedApp: await open(variant((e) => ({ ...e, app: 'notes' }))),
        intact: await open(text),
      };
    });
    assert.match(results.syntax, /^SyntaxError: /);
    delete results.syntax;
    const invalid = 'Invalid encrypted vault';
    const unsealed = 'The vault could not be decrypted with this key';
    assert.deepEqual(results, {
      order: ['version', 'app', 'kdf', 'iterations', 'salt', 'iv', 'ciphertext'],
      good: 'resolved',
      extra: 'Unexpected backup fields',
      missing: 'Unexpected backup fields',
      iterations: 'Unsupported backup for this app',
      version: 'Unsupported backup for this app',
      kdf: 'Unsupported backup for this app',
      otherApp: 'Unsupported backup for this app',
      array: 'Unsupported backup for this app',
      tooLong: 'Backup exceeds 8 MB',
      badChars: invalid,
      threePads: invalid,
      shortSalt: invalid,
      longIv: invalid,
      shortCipher: invalid,
      emptyCipher: invalid,
      numberIv: invalid,
      tamperedCipher: unsealed,
      tamperedIv: unsealed,
      tamperedSalt: unsealed,
      tamperedApp: unsealed,
      intact: 'resolved',
    });
  });

  it('seals each time with a new vector and refuses an oversized document', async () => {
    const result = await page.evaluate(async () => {
      const { envelope, rules, failure } = window.sarn;
      const k = await envelope.newPassphraseKey('a good passphrase');
      const doc = rules.seedVault();
      const a = await envelope.sealVault(doc, k.key, k.salt, 'time', rules);
      const b = await envelope.sealVault(doc, k.key, k.salt, 'time', rules);
      const big = rules.seedVault();
      big.prefs = { filler: 'x'.repeat(5242880) };
      return {
        differ: a.iv !== b.iv && a.ciphertext !== b.ciphertext,
        sameSalt: a.salt === b.salt,
        full: await failure(envelope.sealVault(big, k.key, k.salt, 'time', rules)),
        invalidDoc: await failure(envelope.sealVault({ version: 2 }, k.key, k.salt, 'time', rules)),
      };
    });
    assert.deepEqual(result, {
      differ: true,
      sameSalt: true,
      full: 'Vault is full. Export a backup before removing items.',
      invalidDoc: 'Invalid Orra vault',
    });
  });

  it('accepts new passphrases of 14 to 1024 characters', async () => {
    const result = await page.evaluate(async () => {
      const { envelope, failure } = window.sarn;
      const out = {};
      for (const length of [13, 14, 1024, 1025]) out[length] = await failure(envelope.newPassphraseKey('p'.repeat(length)));
      return out;
    });
    const rule = 'Use a passphrase of 14–1024 characters';
    assert.deepEqual(result, { 13: rule, 14: 'resolved', 1024: 'resolved', 1025: rule });
  });
});

describe('keeper', () => {
  it('creates a protected vault; opens it only with its passphrase, also outside ASCII', async () => {
    const { open, context } = await harness.profile();
    const page = await open();
    const passphrase = 'Žiga’s ključ — 日本語 🔑';
    const created = await page.evaluate(
      (p) => window.sarn.failure(window.sarn.openWorkspace({ passphrase: p, repeat: `${p}!` })),
      passphrase,
    );
    assert.equal(created, 'Passphrases do not match');
    assert.deepEqual(
      await page.evaluate((p) => window.sarn.openWorkspace({ passphrase: p, repeat: p }), passphrase),
      { opened: true, protected: true, version: 2 },
    );
    const again = await open();
    const result = await again.evaluate(async (p) => {
      const { openWorkspace, failure, stored } = window.sarn;
      return {
        access: (await stored()).access,
        automatic: await failure(openWorkspace()),
        wrong: await failure(openWorkspace({ passphrase: 'not the passphrase' })),
        empty: await failure(openWorkspace({ passphrase: '' })),
        right: await openWorkspace({ passphrase: p }),
      };
    }, passphrase);
    assert.deepEqual(result, {
      access: null,
      automatic: 'This vault needs its passphrase',
      wrong: 'The vault could not be decrypted with this key',
      empty: 'The vault could not be decrypted with this key',
      right: { opened: true, protected: true, version: 2 },
    });
    await context.close();
  });

  it('a vault stored as text opens as before and is stored as bytes at its next save', async () => {
    const { open, context } = await harness.profile();
    const page = await open();
    await page.evaluate(() => window.sarn.openWorkspace());
    await page.evaluate(() => window.sarn.put('item:a', 'Stored as bytes'));
    const result = await page.evaluate(async () => {
      const { db, stored } = window.sarn;
      const asBytes = await stored();
      // Written back as the envelope's text with no mark, as an earlier version left it.
      const d = await db.openVaultDb('time');
      await db.writeCurrent(d, asBytes.raw, asBytes.current, null);
      await new Promise((done) => {
        const tx = d.transaction('vault', 'readwrite');
        tx.objectStore('vault').delete('current-mark');
        tx.oncomplete = done;
      });
      return { before: asBytes.form, text: (await stored()).form };
    });
    const again = await open();
    const reopened = await again.evaluate(async () => {
      const { openWorkspace, current, put, stored, db } = window.sarn;
      const opened = await openWorkspace();
      const ids = current().local.snapshot().recs.map((r) => r.id);
      const changedElsewhere = await current().keeper.changedElsewhere();
      const saved = await put('item:b', 'After');
      const after = await stored();
      const mark = await db.readMark(await db.openVaultDb('time'));
      return { opened, ids, changedElsewhere, saved, form: after.form, marked: mark === db.markOf(after.raw) };
    });
    assert.deepEqual({ ...result, ...reopened }, {
      before: 'bytes',
      text: 'text',
      opened: { opened: true, protected: false, version: 2 },
      ids: ['settings:main', 'item:a'],
      changedElsewhere: false,
      saved: { status: 'applied' },
      form: 'bytes',
      marked: true,
    });
    await context.close();
  });

  it('turns protection on (re-key, lock) and off again', async () => {
    const { open, context } = await harness.profile();
    const page = await open();
    await page.evaluate(() => window.sarn.openWorkspace());
    await page.evaluate(() => window.sarn.put('item:a', 'Before'));
    const on = await page.evaluate(async () => {
      const { current, stored } = window.sarn;
      const { keeper, log } = current();
      const before = await stored();
      const cancelled = await keeper.protectionOn();
      const unchanged = (await stored()).current === before.current;
      log.answers.push('a brand new passphrase');
      const done = await keeper.protectionOn();
      const after = await stored();
      return {
        cancelled,
        unchanged,
        done,
        prompts: log.prompts,
        reloads: log.reloads,
        unlocked: keeper.unlocked,
        access: after.access,
        newSalt: JSON.parse(after.current).salt !== JSON.parse(before.current).salt,
      };
    });
    assert.deepEqual(on, {
      cancelled: false,
      unchanged: true,
      done: true,
      prompts: ['Turn on password protection', 'Turn on password protection'],
      reloads: 1,
      unlocked: false,
      access: null,
      newSalt: true,
    });

    const reopened = await open();
    const off = await reopened.evaluate(async () => {
      const { openWorkspace, current, failure, stored, unsealStored } = window.sarn;
      const automatic = await failure(openWorkspace());
      const opened = await openWorkspace({ passphrase: 'a brand new passphrase' });
      const kept = current().local.snapshot().recs.map((r) => r.id);
      const { keeper, log } = current();
      // Off only with the vault's own passphrase: a cancel or a wrong one leaves it on.
      const cancelled = await keeper.protectionOff();
      log.answers.push('not the passphrase at all');
      const wrong = await failure(keeper.protectionOff());
      const stillOn = { protected: keeper.protected, access: (await stored()).access, busy: keeper.busy };
      log.answers.push('a brand new passphrase');
      const done = await keeper.protectionOff();
      const s = await stored();
      const doc = await unsealStored(s.current);
      return {
        automatic,
        opened,
        kept,
        cancelled,
        wrong,
        stillOn,
        done,
        prompts: log.prompts,
        protected: current().keeper.protected,
        accessSalt: s.access.salt === JSON.parse(s.current).salt,
        accessKey: [s.access.key.extractable, s.access.key.algorithm.name, s.access.key.algorithm.length, s.access.key.usages],
        docRecs: doc.recs.length,
      };
    });
    assert.deepEqual(off, {
      automatic: 'This vault needs its passphrase',
      opened: { opened: true, protected: true, version: 2 },
      kept: ['settings:main', 'item:a'],
      cancelled: false,
      wrong: 'That passphrase does not open this vault. Protection stays on.',
      stillOn: { protected: true, access: null, busy: false },
      done: true,
      prompts: ['Turn off password protection', 'Turn off password protection', 'Turn off password protection'],
      protected: false,
      accessSalt: true,
      accessKey: [false, 'AES-GCM', 256, ['encrypt', 'decrypt']],
      docRecs: 2,
    });
    const restarted = await open();
    assert.deepEqual(await restarted.evaluate(() => window.sarn.openWorkspace()), { opened: true, protected: false, version: 2 });
    await context.close();
  });

  it('re-keying refuses when another window saved meanwhile', async () => {
    const { open, context } = await harness.profile();
    const a = await open();
    await a.evaluate(() => window.sarn.openWorkspace());
    const b = await open();
    await b.evaluate(() => window.sarn.openWorkspace());
    await b.evaluate(() => window.sarn.put('item:b', 'B'));
    const result = await a.evaluate(async () => {
      const { current, failure, stored } = window.sarn;
      const before = await stored();
      current().log.answers.push('a brand new passphrase');
      const message = await failure(current().keeper.protectionOn());
      const after = await stored();
      return { message, same: after.current === before.current, access: after.access !== null };
    });
    assert.deepEqual(result, { message: 'Another window changed this vault. Reopen it and try again.', same: true, access: true });
    await context.close();
  });

  it('an open overtaken by a lock, or finishing while hidden, unlocks nothing', async () => {
    const { page, context } = await freshPage();
    await page.evaluate(() => window.sarn.openWorkspace());
    const result = await page.evaluate(async () => {
      const { db, VaultKeeper, rules, recordingHooks } = window.sarn;
      const database = await db.openVaultDb('time');
      const { hooks, log } = recordingHooks();
      const keeper = new VaultKeeper(database, rules, hooks);
      const opening = keeper.open();
      await keeper.lock({ flush: false });
      const locked = await opening;
      log.hidden = true;
      const hidden = await keeper.open();
      log.hidden = false;
      const visible = await keeper.open();
      return { locked, hidden, visible: visible?.version, unlocked: keeper.unlocked };
    });
    assert.deepEqual(result, { locked: null, hidden: null, visible: 2, unlocked: true });
    await context.close();
  });

  it('start-up’s early read opens what a plain open opens, checks it the same, and a stale one cannot overwrite', async () => {
    const { open, context } = await harness.profile();
    const page = await open();
    const result = await page.evaluate(async () => {
      const { db, envelope, rules, openWorkspace, stored, put } = window.sarn;
      const outcome = (work) => work.then((value) => value, (error) => error.message);
      const both = async () => ({
        early: await outcome(openWorkspace({ early: true })),
        plain: await outcome(openWorkspace()),
      });
      const d = await db.openVaultDb('time');
      const sealedWith = async (key, salt, document) => envelope.envelopeText(await envelope.sealText(JSON.stringify(document), key, salt, 'time'));
      // No vault when read early, one created by another window before the open: that one opens.
      let created = null;
      const first = await outcome(
        openWorkspace({
          early: true,
          beforeOpen: async () => {
            const k = await envelope.newPassphraseKey('the other window’s device passphrase');
            created = await sealedWith(k.key, k.salt, rules.seedVault());
            await db.writeCurrent(d, null, created, null, k);
          },
        }),
      );
      const cases = { createdMeanwhile: { first, kept: (await stored()).current === created } };
      const access = (await stored()).access;
      const replace = async (text) => db.writeCurrent(d, (await stored()).raw, text, null);
      cases.unprotected = await both();
      await replace(await sealedWith(access.key, access.salt, { ...rules.seedVault(), recs: [{ id: 'item:untitled' }] }));
      cases.failsTheCheck = await both();
      await replace('{"version":');
      cases.damaged = await both();
      const other = await envelope.newPassphraseKey('another device passphrase');
      await replace(await sealedWith(other.key, other.salt, rules.seedVault()));
      cases.accessDoesNotFit = await both();

      // Another window saves between the early read and the open: this
      // window's first save must be refused, never written over it.
      await replace(await sealedWith(access.key, access.salt, rules.seedVault()));
      let theirs = null;
      const opened = await openWorkspace({
        early: true,
        beforeOpen: async () => {
          const seed = rules.seedVault();
          theirs = await sealedWith(access.key, access.salt, { ...seed, meta: { ...seed.meta, writes: 7 } });
          await replace(theirs);
        },
      });
      const save = await put('item:a', 'Mine');
      cases.stale = { opened: opened.opened, save: save.message, kept: (await stored()).current === theirs };
      return cases;
    });
    const unprotected = { opened: true, protected: false, version: 2 };
    assert.deepEqual(result, {
      createdMeanwhile: { first: unprotected, kept: true },
      unprotected: { early: unprotected, plain: unprotected },
      failsTheCheck: { early: 'Invalid record', plain: 'Invalid record' },
      // Refused with the reader's own words, the same both ways.
      damaged: { early: result.damaged.plain, plain: result.damaged.plain },
      accessDoesNotFit: { early: 'This vault needs its passphrase', plain: 'This vault needs its passphrase' },
      stale: { opened: true, save: CONFLICT, kept: true },
    });
    assert.match(result.damaged.plain, /JSON/);
    await context.close();
  });

  it('a legacy vault is migrated on open and kept once, before its first save', async () => {
    const { page, context } = await freshPage();
    const result = await page.evaluate(async () => {
      const { db, envelope, rules, openWorkspace, put, stored } = window.sarn;
      const d = await db.openVaultDb('time');
      const k = await envelope.newPassphraseKey('legacy device passphrase');
      const legacyDoc = { version: 1, items: [{ id: 'a1', done: false, title: 'Old', body: '', date: '', end: '', folder: '', updated: '2020-01-01T00:00:00.000Z' }] };
      const legacyText = envelope.envelopeText(await envelope.sealVault(legacyDoc, k.key, k.salt, 'time', rules));
      await db.writeCurrent(d, null, legacyText, null, k);
      const opened = await openWorkspace();
      const beforeSave = (await stored()).legacy;
      await put('item:b', 'New');
      const first = await stored();
      await put('item:c', 'Newer');
      const second = await stored();
      return {
        opened,
        beforeSave,
        keptOnce: first.legacy === legacyText && second.legacy === legacyText,
        moved: second.current !== first.current,
      };
    });
    assert.deepEqual(result, { opened: { opened: true, protected: false, version: 2 }, beforeSave: null, keptOnce: true, moved: true });
    await context.close();
  });
});

describe('local backend', () => {
  it('writes nothing for an op that changed nothing, and refuses what it cannot store', async () => {
    const { page, context } = await freshPage();
    await page.evaluate(() => window.sarn.openWorkspace());
    const result = await page.evaluate(async () => {
      const { current, stored, failure, currentStorageProvider } = window.sarn;
      const local = current().local;
      const { backend } = local;
      const submit = async (op, args = {}, context) => {
        const outcome = await backend.submit({ opId: `x${op}${Math.random()}`, op, args, at: '2026-10-19T09:00:00', actor: { who: 'ollen' } }, context);
        return outcome.status === 'rejected' ? `${outcome.error.code}: ${outcome.error.message}` : outcome.status;
      };
      const before = (await stored()).current;
      const noop = await submit('test.noop');
      const unchangedAfterNoop = (await stored()).current === before;
      const failed = await submit('test.fail', { message: 'Give the project a name.' });
      const crossDevice = await submit('test.put', { id: 'item:x', title: 'x' }, { plan: 1 });
      const provider = currentStorageProvider();
      const facade = provider.storage();
      const values = await failure(facade.commit({ put: [{ id: 'item:v', title: 'v' }], values: [['k', 1]] }));
      const guarded = await failure(facade.commit({ put: [{ id: 'item:g', title: 'g' }] }, () => { throw new Error('changed meanwhile'); }));
      const unchanged = (await stored()).current === before;
      const committed = await failure(facade.commit({ put: [{ id: 'item:f', title: 'f' }] }));
      await facade.setMeta({ usage: { opens: 1 } });
      await local.savePrefs({ theme: 'dark' });
      const meta = await facade.getMeta();
      const loaded = await facade.load();
      loaded.recs.length = 0;
      const info = {
        provider: [provider.kind, provider.name, facade.name, facade.kind, facade.sealed],
        use: await failure(Promise.resolve().then(() => provider.use('other'))),
        putValue: await failure(facade.putValue('k', 1)),
        clear: await failure(facade.clear()),
        mediaPut: await failure(facade.media.put('m')),
        getValue: await facade.getValue('k'),
        mediaList: await facade.media.list(),
        exportAll: await failure(backend.exportAll()),
        stepUp: await backend.stepUp('Issue'),
        body: await backend.loadBody('item:none'),
        status: await new Promise((resolve) => backend.status.subscribe(resolve)()),
      };
      const doc = await window.sarn.unsealStored((await stored()).current);
      local.close();
      const closed = await submit('test.put', { id: 'item:y', title: 'y' });
      const closedPrefs = await failure(local.savePrefs({}));
      return {
        noop, unchangedAfterNoop, failed, crossDevice, values, guarded, unchanged, committed,
        usage: meta.usage, recsAfterMutation: (await Promise.resolve(doc.recs.length)), prefs: doc.prefs, info,
        closed, closedPrefs, providerAfterClose: currentStorageProvider(),
      };
    });
    const unavailable = 'This action is unavailable in this local app';
    assert.deepEqual(result, {
      noop: 'applied',
      unchangedAfterNoop: true,
      failed: 'invalid: Give the project a name.',
      crossDevice: 'forbidden: Cross-device operations are unavailable',
      values: 'Unsupported local value',
      guarded: 'changed meanwhile',
      unchanged: true,
      committed: 'resolved',
      usage: { opens: 1 },
      recsAfterMutation: 2,
      prefs: { theme: 'dark' },
      info: {
        provider: ['local', 'velto-encrypted', 'velto-encrypted', 'memory', true],
        use: 'Encrypted storage is fixed',
        putValue: unavailable,
        clear: unavailable,
        mediaPut: unavailable,
        getValue: undefined,
        mediaList: [],
        exportAll: unavailable,
        stepUp: 'local',
        body: '',
        status: { online: true, pending: 0, locked: false, channel: 'velto-encrypted' },
      },
      closed: 'locked: Vault is locked',
      closedPrefs: 'Vault is locked',
      providerAfterClose: null,
    });
    await context.close();
  });

  it('refuses a result that has changes but no document, and adopts nothing', async () => {
    const { page, context } = await freshPage();
    await page.evaluate(() => window.sarn.openWorkspace());
    const result = await page.evaluate(async () => {
      const { current, stored } = window.sarn;
      const local = current().local;
      const before = (await stored()).current;
      const outcome = await local.backend.submit({ opId: 'textless1', op: 'test.textless', args: {}, at: '2026-10-19T09:00:00', actor: { who: 'ollen' } });
      const next = await window.sarn.put('item:after', 'After');
      return {
        outcome: outcome.status === 'rejected' ? outcome.error.message : outcome.status,
        ghost: local.snapshot().recs.some((r) => r.id === 'item:ghost'),
        journaled: local.backend.journal('textless1') !== undefined,
        storedChanged: (await stored()).current !== before,
        next,
      };
    });
    assert.deepEqual(result, { outcome: 'Could not save', ghost: false, journaled: false, storedChanged: true, next: { status: 'applied' } });
    await context.close();
  });

  // A save whose sealing is still running when the vault is re-keyed or
  // restored must not store the old document over the new vault.
  for (const change of ['protection on', 'restore']) {
    it(`a save still sealing when ${change} lands fails and leaves the new vault`, async () => {
      const { page, context } = await freshPage();
      const result = await page.evaluate(async (change) => {
        const { db, envelope, rules, VaultKeeper, recordingHooks, createLocalBackend, createTestEngine, stored, unsealStored } = window.sarn;
        const database = await db.openVaultDb('time');
        const { hooks, log } = recordingHooks();
        const keeper = new VaultKeeper(database, rules, hooks);
        const document = await keeper.open();
        const local = createLocalBackend(document, keeper.saveVault, { engine: createTestEngine() });
        await local.backend.init();

        // Hold the next encryption (the save's sealing) until released.
        const subtle = crypto.subtle;
        const encrypt = subtle.encrypt.bind(subtle);
        let release;
        const gate = new Promise((resolve) => (release = resolve));
        let held = false;
        subtle.encrypt = async (...args) => {
          if (!held) {
            held = true;
            await gate;
          }
          return encrypt(...args);
        };
        const save = local.backend.submit({ opId: 'stale1', op: 'test.put', args: { id: 'item:stale', title: 'Stale' }, at: '2026-10-19T09:00:00', actor: { who: 'ollen' } });
        while (!held) await new Promise((r) => setTimeout(r, 5));

        let passphrase = 'a brand new passphrase';
        if (change === 'protection on') {
          log.answers.push(passphrase);
          await keeper.protectionOn();
        } else {
          passphrase = 'backup passphrase';
          log.answers.push('passphrase of the backup made before restoring');
          const { key, salt } = await envelope.newPassphraseKey(passphrase);
          const seed = rules.seedVault();
          seed.recs.push({ id: 'item:restored', title: 'Restored' });
          const text = envelope.envelopeText(await envelope.sealVault(seed, key, salt, 'time', rules));
          await keeper.restore({ file: new Blob([text]), passphrase, confirmed: true });
        }
        const newVault = (await stored()).current;
        release();
        const outcome = await save;
        subtle.encrypt = encrypt;
        const after = await stored();
        const doc = await unsealStored(after.current, passphrase);
        return {
          outcome: outcome.status === 'rejected' ? outcome.error.message : outcome.status,
          kept: after.current === newVault,
          ids: doc.recs.map((r) => r.id),
        };
      }, change);
      assert.equal(result.outcome, 'Vault is locked');
      assert.equal(result.kept, true);
      assert.ok(!result.ids.includes('item:stale'), 'the stale save was stored');
      await context.close();
    });
  }

  it('runs queued work one task at a time, each on the state the previous left', async () => {
    const { page, context } = await freshPage();
    await page.evaluate(() => window.sarn.openWorkspace());
    const result = await page.evaluate(async () => {
      const { current, put, stored, unsealStored } = window.sarn;
      const outcomes = await Promise.all([put('item:1', 'one'), window.sarn.failure(current().local.savePrefs({ a: 1 })), put('item:2', 'two'), put('item:3', 'three')]);
      await current().local.idle();
      const doc = await unsealStored((await stored()).current);
      return { outcomes, ids: doc.recs.map((r) => r.id), writes: doc.meta.writes, prefs: doc.prefs, rev: current().local.state.rev };
    });
    assert.deepEqual(result, {
      outcomes: [{ status: 'applied' }, 'resolved', { status: 'applied' }, { status: 'applied' }],
      ids: ['settings:main', 'item:1', 'item:2', 'item:3'],
      writes: 3,
      prefs: { a: 1 },
      rev: 3,
    });
    await context.close();
  });
});
