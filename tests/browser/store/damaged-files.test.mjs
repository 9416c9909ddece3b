// Damaged files in real Chromium: a stored vault and a backup file with one
// byte changed at a spread of places (the header, salt, vector, every part of
// the ciphertext and the tag), cut short, or with bytes after the end. Each
// is refused with the right message; a refused restore keeps the vault.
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

const INVALID = 'Invalid encrypted vault';
const UNSEALED = 'The vault could not be decrypted with this key';
const UNSUPPORTED = 'Unsupported backup for this app';
const FIELDS = 'Unexpected backup fields';
const SYNTAX = 'SyntaxError';

/**
 * The damaged variants of a sealed text, each with the refusal it must get.
 * `changed` is the refusal of a Base64 character swapped for another one;
 * in the salt of a stored vault that is "needs its passphrase", because the
 * device key belongs to the salt that was stored.
 */
function variants(text, changed) {
  const env = JSON.parse(text);
  const at = (field) => text.indexOf(`"${field}":"`) + field.length + 4;
  const b64 = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/';
  const out = [];
  const put = (name, index, char, expected) =>
    out.push({ name, text: text.slice(0, index) + char + text.slice(index + 1), expected });
  // One character of a Base64 value: swapped for another Base64 character (its
  // lowest bit flipped, so that in the last character the change lands in
  // the bits decoding may drop), and for one outside the alphabet.
  const inValue = (field, offsets, swapped = changed) => {
    const start = at(field);
    const length = env[field].replace(/=+$/, '').length;
    for (const offset of offsets) {
      const index = start + (offset < 0 ? length + offset : offset);
      const char = text[index];
      const last = index === start + length - 1 && env[field].endsWith('=');
      put(`${field}[${index - start}] swapped`, index, b64[b64.indexOf(char) ^ 1], last ? INVALID : swapped);
      put(`${field}[${index - start}] not Base64`, index, '#', INVALID);
    }
  };
  inValue('salt', [0, 9, -1]);
  inValue('iv', [0, 7, -1], UNSEALED);
  const cipher = env.ciphertext.replace(/=+$/, '').length;
  const tag = cipher - Math.ceil((16 * 4) / 3);
  // The start, two thirds of the body, the last body character, the tag's first, middle and last.
  inValue('ciphertext', [0, Math.floor(tag / 3), Math.floor((2 * tag) / 3), tag - 1, tag + 1, tag + 11, -1], UNSEALED);
  put('padding of the ciphertext', at('ciphertext') + cipher, 'A', UNSEALED);

  // The header: every field before the salt.
  const header = [
    ['opening brace', 0, 'x', SYNTAX],
    ['version', text.indexOf('"version":1') + 10, '2', UNSUPPORTED],
    ['version key', text.indexOf('"version"') + 1, 'V', UNSUPPORTED],
    ['app', text.indexOf('"time"') + 2, 'T', UNSUPPORTED],
    ['kdf', text.indexOf('PBKDF2') + 6, '3', UNSUPPORTED],
    ['iterations', text.indexOf('600000'), '5', UNSUPPORTED],
    ['salt key', text.indexOf('"salt"') + 1, 'S', FIELDS],
    ['quote before the vector', at('iv') - 1, ' ', SYNTAX],
    ['closing brace', text.length - 1, ']', SYNTAX],
  ];
  for (const [name, index, char, expected] of header) put(name, index, char, expected);

  // Cut short: inside the header, inside each value, one byte short.
  for (const length of [1, at('salt') + 5, at('iv') + 3, at('ciphertext') + 10, text.length - 30, text.length - 1]) {
    out.push({ name: `cut to ${length}`, text: text.slice(0, length), expected: SYNTAX });
  }
  // Bytes after the end.
  for (const tail of ['x', '}', '\u0000', '{}']) {
    out.push({ name: `followed by ${JSON.stringify(tail)}`, text: text + tail, expected: SYNTAX });
  }
  return out;
}

/** Matches a refusal against its expected text (a syntax error by its kind only). */
function check(results) {
  const wrong = results.filter(({ got, expected }) =>
    expected === SYNTAX ? !got.startsWith('SyntaxError: ') : got !== expected,
  );
  assert.deepEqual(wrong, []);
}

describe('damaged files', () => {
  it('a damaged stored vault does not open, each with its refusal', async () => {
    const { open, context } = await harness.profile();
    const page = await open();
    await page.evaluate(() => window.sarn.openWorkspace());
    // A title whose length leaves the ciphertext ending in padding.
    const text = await page.evaluate(async () => {
      const { put, stored } = window.sarn;
      for (let n = 0; ; n += 1) {
        await put('item:a', `A title ${'x'.repeat(n)}`);
        const current = (await stored()).current;
        if (JSON.parse(current).ciphertext.endsWith('=')) return current;
      }
    });
    const cases = variants(text, 'This vault needs its passphrase');
    const results = await page.evaluate(async (list) => {
      const { db, failure, VaultKeeper, rules, recordingHooks, stored } = window.sarn;
      const database = await db.openVaultDb('time');
      const out = [];
      let last = (await stored()).raw;
      for (const { name, text, expected } of list) {
        await db.writeCurrent(database, last, text, null);
        last = text;
        const keeper = new VaultKeeper(database, rules, recordingHooks().hooks);
        out.push({ name, expected, got: await failure(keeper.open()) });
      }
      return out;
    }, cases);
    check(results);

    // The intact text still opens.
    const reopened = await page.evaluate(async (intact) => {
      const { db, stored, openWorkspace, current } = window.sarn;
      await db.writeCurrent(await db.openVaultDb('time'), (await stored()).raw, intact, null);
      const opened = await openWorkspace();
      return { opened: opened.opened, ids: current().local.snapshot().recs.map((r) => r.id) };
    }, text);
    assert.deepEqual(reopened, { opened: true, ids: ['settings:main', 'item:a'] });
    await context.close();
  });

  it('a damaged stored vault in the bytes form does not open, each with its refusal', async () => {
    const { open, context } = await harness.profile();
    const page = await open();
    await page.evaluate(() => window.sarn.openWorkspace());
    await page.evaluate(() => window.sarn.put('item:a', 'A title'));
    const results = await page.evaluate(async () => {
      const { db, failure, VaultKeeper, rules, recordingHooks, stored } = window.sarn;
      const intact = (await stored()).raw;
      const swap = (text, index) => {
        const b64 = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/';
        return text.slice(0, index) + b64[b64.indexOf(text[index]) ^ 1] + text.slice(index + 1);
      };
      const bytes = intact.ciphertext;
      const flipped = (index) => {
        const copy = bytes.slice();
        copy[index] ^= 1;
        return copy;
      };
      const { ciphertext, ...rest } = intact;
      const cases = [
        ['ciphertext, first byte', { ...intact, ciphertext: flipped(0) }, 'The vault could not be decrypted with this key'],
        ['ciphertext, middle byte', { ...intact, ciphertext: flipped(bytes.length >> 1) }, 'The vault could not be decrypted with this key'],
        ['tag, last byte', { ...intact, ciphertext: flipped(bytes.length - 1) }, 'The vault could not be decrypted with this key'],
        ['cut one byte short', { ...intact, ciphertext: bytes.slice(0, -1) }, 'The vault could not be decrypted with this key'],
        ['cut shorter than a tag', { ...intact, ciphertext: bytes.slice(0, 15) }, 'Invalid encrypted vault'],
        ['a byte after the end', { ...intact, ciphertext: new Uint8Array([...bytes, 0]) }, 'The vault could not be decrypted with this key'],
        ['ciphertext as Base64 text', { ...intact, ciphertext: 'QUJD' }, 'Invalid encrypted vault'],
        ['ciphertext as a list', { ...intact, ciphertext: [...bytes.slice(0, 32)] }, 'Invalid encrypted vault'],
        ['vector changed', { ...intact, iv: swap(intact.iv, 3) }, 'The vault could not be decrypted with this key'],
        ['vector not Base64', { ...intact, iv: `#${intact.iv.slice(1)}` }, 'Invalid encrypted vault'],
        ['salt changed', { ...intact, salt: swap(intact.salt, 3) }, 'This vault needs its passphrase'],
        ['version', { ...intact, version: 2 }, 'Unsupported backup for this app'],
        ['app', { ...intact, app: 'notes' }, 'Unsupported backup for this app'],
        ['iterations', { ...intact, iterations: 500000 }, 'Unsupported backup for this app'],
        ['a field more', { ...intact, extra: 1 }, 'Unexpected backup fields'],
        ['no ciphertext', rest, 'Unexpected backup fields'],
        ['not an envelope', 42, 'Unsupported backup for this app'],
      ];
      const database = await db.openVaultDb('time');
      const out = [];
      let last = intact;
      for (const [name, value, expected] of cases) {
        await db.writeCurrent(database, last, value, null);
        last = value;
        const keeper = new VaultKeeper(database, rules, recordingHooks().hooks);
        out.push({ name, expected, got: await failure(keeper.open()) });
      }
      await db.writeCurrent(database, last, intact, null);
      const keeper = new VaultKeeper(database, rules, recordingHooks().hooks);
      const reopened = await keeper.open();
      return { out, ids: reopened.recs.map((r) => r.id) };
    });
    check(results.out);
    assert.deepEqual(results.ids, ['settings:main', 'item:a']);
    await context.close();
  });

  it('a damaged backup file is refused, each for its reason, and the current vault is kept', async () => {
    const { open, context } = await harness.profile();
    const page = await open();
    const passphrase = 'the current passphrase';
    await page.evaluate((p) => window.sarn.openWorkspace({ passphrase: p, repeat: p }), passphrase);
    await page.evaluate(() => window.sarn.put('item:mine', 'Mine'));
    const backup = await page.evaluate(async () => {
      const { envelope, rules } = window.sarn;
      const k = await envelope.newPassphraseKey('the backup passphrase');
      for (let n = 0; ; n += 1) {
        const doc = rules.seedVault();
        doc.prefs = { note: 'x'.repeat(n) };
        const text = envelope.envelopeText(await envelope.sealVault(doc, k.key, k.salt, 'time', rules));
        if (JSON.parse(text).ciphertext.endsWith('=')) return text;
      }
    });
    const cases = variants(backup, UNSEALED);
    const results = await page.evaluate(
      async ([list, intact]) => {
        const { current, stored, failure, envelope, rules } = window.sarn;
        const { keeper, log } = current();
        const before = (await stored()).current;
        const out = [];
        // Why each is refused: the same reading and opening the restore does first.
        const reason = async (text) => {
          const parsed = envelope.parseEnvelope(text, 'time');
          const key = await envelope.deriveVaultKey('the backup passphrase', parsed.salt);
          await envelope.unsealVault(parsed, key, rules);
        };
        for (const { name, text, expected } of list) {
          const restore = await failure(
            keeper.restore({ file: new File([text], 'b.velto'), passphrase: 'the backup passphrase', confirmed: true }),
          );
          out.push({ name, expected, got: await failure(reason(text)), restore });
        }
        return {
          out,
          intact: await failure(reason(intact)),
          unchanged: (await stored()).current === before,
          downloads: log.downloads.length,
          ids: current().local.snapshot().recs.map((r) => r.id),
        };
      },
      [cases, backup],
    );
    // One restore error for every refusal; a file cut short or malformed says so on a second line.
    const restoreFailed = 'Restore failed. Check the app, passphrase and backup. Your current vault was kept.';
    const told = (expected) =>
      expected === SYNTAX || expected === INVALID ? `${restoreFailed}\nThe file is damaged or incomplete.` : restoreFailed;
    assert.deepEqual(
      results.out.filter((r) => r.restore !== told(r.expected)).map((r) => r.name),
      [],
    );
    check(results.out);
    assert.deepEqual(
      { intact: results.intact, unchanged: results.unchanged, downloads: results.downloads, ids: results.ids },
      { intact: 'resolved', unchanged: true, downloads: 0, ids: ['settings:main', 'item:mine'] },
    );
    // The current vault still opens with its passphrase.
    const again = await open();
    assert.equal((await again.evaluate((p) => window.sarn.openWorkspace({ passphrase: p }), passphrase)).opened, true);
    await context.close();
  });
});
