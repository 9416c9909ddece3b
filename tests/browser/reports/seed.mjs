// A vault with history for the reports tests: the page's own vault, exported
// as a backup, given projects and entries through the engine driver's ops
// (build/bin/sarn-engine, or the binary named by SARN_ENGINE), sealed again
// and restored into the page.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { webcrypto } from 'node:crypto';
import { mkdtemp, readFile, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { createInterface } from 'node:readline';
import { screen } from '../app/harness.mjs';
import { repoRoot } from '../support/browser.mjs';

const PASS = 'reports backup passphrase';
const engine = process.env.SARN_ENGINE ?? join(repoRoot, 'build/bin/sarn-engine');

/** Runs ops on a vault file through the driver, one after another; fails on the first refusal. */
async function runOps(vaultFile, ops) {
  const child = spawn(engine, ['exec', '--vault', vaultFile, '--write'], { stdio: ['pipe', 'pipe', 'inherit'] });
  const lines = createInterface({ input: child.stdout });
  const waiting = [];
  lines.on('line', (line) => waiting.shift()(JSON.parse(line)));
  let n = 0;
  for (const [op, args] of ops) {
    const reply = await new Promise((resolve) => {
      waiting.push(resolve);
      child.stdin.write(`${JSON.stringify({ opId: `seed-${++n}-0123456789`, op, args, at: '2027-01-04T08:00:00' })}\n`);
    });
    if (reply.status !== 'applied') {
      child.stdin.end();
      assert.fail(`${op}: ${JSON.stringify(reply.error)}`);
    }
  }
  await new Promise((resolve) => {
    child.on('close', resolve);
    child.stdin.end();
  });
}

async function envelopeKey(envelope) {
  const { subtle } = webcrypto;
  const material = await subtle.importKey('raw', new TextEncoder().encode(PASS), 'PBKDF2', false, ['deriveKey']);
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
  return { key, additionalData };
}

/** Answers the backup passphrase prompt that `click` opens; answers the download it starts. */
async function withPassphrase(tab, click) {
  const prompt = tab.getByRole('dialog', { name: 'Choose a backup passphrase' });
  const [download] = await Promise.all([
    tab.waitForEvent('download'),
    (async () => {
      await click();
      await prompt.getByLabel('New passphrase').fill(PASS);
      await prompt.getByLabel('Repeat passphrase').fill(PASS);
      await prompt.getByRole('button', { name: 'Continue' }).click();
    })(),
  ]);
  return download;
}

/**
 * Gives the vault open in `tab` the effect of `ops` (a list of [op, args]),
 * after `change` (when given) edits its document; the page reloads with it.
 */
export async function seedVault(tab, ops, change = null) {
  const dir = await mkdtemp(join(tmpdir(), 'sarn-reports-seed-'));
  try {
    await tab.getByRole('button', { name: 'Settings', exact: true }).click();
    const download = await withPassphrase(tab, () => tab.getByRole('button', { name: 'Export backup' }).click());
    const backup = join(dir, 'backup.json');
    await download.saveAs(backup);
    const envelope = JSON.parse(await readFile(backup, 'utf8'));
    const { key, additionalData } = await envelopeKey(envelope);
    const { subtle } = webcrypto;
    const plain = await subtle.decrypt(
      { name: 'AES-GCM', iv: Buffer.from(envelope.iv, 'base64'), additionalData },
      key,
      Buffer.from(envelope.ciphertext, 'base64'),
    );
    const vaultFile = join(dir, 'vault.json');
    if (change) {
      const document = JSON.parse(new TextDecoder().decode(plain));
      change(document);
      await writeFile(vaultFile, JSON.stringify(document));
    } else {
      await writeFile(vaultFile, Buffer.from(plain));
    }
    await runOps(vaultFile, ops);
    const iv = webcrypto.getRandomValues(new Uint8Array(12));
    const sealed = await subtle.encrypt({ name: 'AES-GCM', iv, additionalData }, key, await readFile(vaultFile));
    envelope.iv = Buffer.from(iv).toString('base64');
    envelope.ciphertext = Buffer.from(sealed).toString('base64');
    await writeFile(backup, JSON.stringify(envelope));

    await tab.getByRole('button', { name: 'Restore backup' }).click();
    const dialog = tab.getByRole('dialog', { name: 'Restore an encrypted backup' });
    await dialog.getByLabel('Backup file').setInputFiles(backup);
    await dialog.getByLabel('Backup passphrase').fill(PASS);
    await dialog.getByLabel('I understand this replaces the current vault').check();
    const loaded = tab.waitForEvent('load', { timeout: 60_000 });
    await withPassphrase(tab, () => dialog.getByRole('button', { name: 'Restore backup' }).click());
    await loaded;
    assert.equal(await screen(tab), 'workspace');
    await tab.locator('.time-page').waitFor();
  } finally {
    await rm(dir, { recursive: true, force: true });
  }
}

/** Ops that make two projects and a December of entries (and one in this week). */
export function december({ rounding = false } = {}) {
  const log = (id, date, minutes, desc, project, tags, billable) => [
    'time.add',
    { id, fields: { date, minutes, desc, project, tags, billable } },
  ];
  return [
    ['page.create', { id: 'project:acme', type: 'project', boundFolderId: 'folder:acme', title: 'Acme' }],
    ['prop.set', { id: 'project:acme', key: 'rate', value: 6000 }],
    ['page.create', { id: 'project:blue', type: 'project', boundFolderId: 'folder:blue', title: 'Blue' }],
    log('a', '2026-12-01', 60, 'Design', 'project:acme', ['client', 'ui'], true),
    log('b', '2026-12-02', 37, 'Design', 'project:acme', ['client'], true),
    log('c', '2026-12-08', 45, 'Review', 'project:blue', ['ui'], false),
    log('d', '2026-12-15', 20, 'Call', 'project:acme', [], true),
    log('e', '2027-01-04', 15, 'Plan', 'project:blue', ['client'], false),
    ...(rounding ? [['time.rounding.set', { project: 'project:acme', interval: 15, direction: 'up' }]] : []),
  ];
}
