// What syncing keeps on this computer is sealed like the vault: no record's
// value can be read from the browser's storage, pending or merged, and with
// password protection on the folder's key is not stored usable on its own.
import assert from 'node:assert/strict';
import { cp, mkdir, mkdtemp, readdir, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { startApp } from '../app/harness.mjs';
import { protect, unlock, workspaceShown } from '../app/root-steps.mjs';
import { createProject, go, setClock } from '../time/page.mjs';
import { folderCommand } from './folder-command.mjs';

const PASSPHRASE = 'a sync passphrase for tests';

let app;
let root;

before(async () => {
  app = await startApp();
  root = await mkdtemp(join(tmpdir(), 'sarn-sync-sealed-'));
});

after(async () => {
  await app?.close();
  if (root) await rm(root, { recursive: true, force: true });
});

async function computer(name) {
  const folder = join(root, name);
  await mkdir(folder, { recursive: true });
  const command = folderCommand();
  const profile = await app.profile({ commands: { sarn_sync: command.handle } });
  const tab = await profile.open('/#/time');
  await tab.locator('.time-page').waitFor();
  await setClock(tab, '2027-01-04T09:00:00');
  return { folder, command, profile, tab };
}

async function openSync(tab) {
  await tab.getByRole('button', { name: 'Settings', exact: true }).click();
  const section = tab.getByRole('main', { name: 'Settings' }).getByRole('region', { name: 'Sync across devices' });
  await section.waitFor();
  return section;
}

async function backToTime(tab) {
  await tab.getByRole('main', { name: 'Settings' }).locator('.back-button').click();
  await tab.locator('.time-page').waitFor();
}

async function startSyncing(tab, folder) {
  const section = await openSync(tab);
  await section.getByLabel('Folder').fill(folder);
  await section.getByLabel('Sync passphrase').fill(PASSPHRASE);
  await section.getByLabel('This computer’s name').fill('Computer');
  await section.getByRole('button', { name: 'Start syncing' }).click();
  return section;
}

const state = (section) => section.locator('[data-sync-state]');

async function projectNames(tab) {
  await go(tab, '#/time?view=projects');
  return tab.locator('.projects .row .title').allTextContents();
}

/**
 * Every value of every IndexedDB database of the page, as text: strings as
 * they are, bytes decoded as text, key objects named with whether their
 * bytes can be exported.
 */
function rawStorage(tab) {
  return tab.evaluate(async () => {
    const out = [];
    const walk = (value) => {
      if (value instanceof CryptoKey) return out.push(`CryptoKey(${value.extractable ? 'extractable' : 'sealed'})`);
      if (value instanceof ArrayBuffer || ArrayBuffer.isView(value)) {
        const bytes = value instanceof ArrayBuffer ? new Uint8Array(value) : new Uint8Array(value.buffer, value.byteOffset, value.byteLength);
        return out.push(new TextDecoder('latin1').decode(bytes));
      }
      if (typeof value === 'string') return out.push(value);
      if (value && typeof value === 'object') for (const [key, inner] of Object.entries(value)) out.push(key), walk(inner);
    };
    for (const { name } of await indexedDB.databases()) {
      const db = await new Promise((resolve, reject) => {
        const open = indexedDB.open(name);
        open.onsuccess = () => resolve(open.result);
        open.onerror = () => reject(open.error);
      });
      for (const store of db.objectStoreNames) {
        const tx = db.transaction(store, 'readonly');
        const [keys, values] = await Promise.all(
          [tx.objectStore(store).getAllKeys(), tx.objectStore(store).getAll()].map(
            (req) => new Promise((resolve) => (req.onsuccess = () => resolve(req.result))),
          ),
        );
        keys.forEach((key, i) => (out.push(`[${name}/${store}/${String(key)}]`), walk(values[i])));
      }
      db.close();
    }
    return out.join('\n');
  });
}

function assertNoneInClear(raw, names) {
  for (const name of names) assert.ok(!raw.includes(name), `“${name}” is stored in the clear`);
}

describe('what syncing keeps on this computer', () => {
  it('seals pending and merged changes, and keeps the folder key sealed while the vault is locked', async () => {
    const laptop = await computer('laptop');
    let section = await startSyncing(laptop.tab, laptop.folder);
    await state(section).getByText('Up to date').waitFor();
    await backToTime(laptop.tab);

    // Held back from the folder: the change is pending beside the vault.
    laptop.command.hold();
    await createProject(laptop.tab, 'Quince orchard');
    section = await openSync(laptop.tab);
    await state(section).getByText('1 change waiting to be written').waitFor();
    let raw = await rawStorage(laptop.tab);
    assert.ok(raw.includes('sync-pending'), 'the pending change is kept');
    assertNoneInClear(raw, ['Quince orchard']);
    laptop.command.release();
    await state(section).getByText('Up to date').waitFor();
    assertNoneInClear(await rawStorage(laptop.tab), ['Quince orchard']);

    // The other computer merges it: its stamp table holds the merged values.
    const desktop = await computer('desktop');
    await cp(laptop.folder, desktop.folder, { recursive: true });
    section = await startSyncing(desktop.tab, desktop.folder);
    await state(section).getByText('Up to date').waitFor();
    await backToTime(desktop.tab);
    assert.ok((await projectNames(desktop.tab)).includes('Quince orchard'));
    raw = await rawStorage(desktop.tab);
    assertNoneInClear(raw, ['Quince orchard']);

    // Protection on: the page locks, and no usable key to the folder is left.
    await go(desktop.tab, '#/time');
    await protect(desktop.tab);
    raw = await rawStorage(desktop.tab);
    assert.ok(!raw.includes('CryptoKey'), 'no key object is stored while protected');
    assertNoneInClear(raw, ['Quince orchard']);

    // Unlocked, syncing goes on with the key unwrapped from the vault.
    await unlock(desktop.tab);
    await workspaceShown(desktop.tab);
    await desktop.tab.getByRole('button', { name: 'Back to time' }).click();
    await desktop.tab.locator('.time-page').waitFor();
    await createProject(desktop.tab, 'Walnut grove');
    section = await openSync(desktop.tab);
    await state(section).getByText('Up to date').waitFor();
    assertNoneInClear(await rawStorage(desktop.tab), ['Quince orchard', 'Walnut grove']);

    const laptopFiles = await readdir(laptop.folder);
    const desktopId = (await readdir(desktop.folder)).find((n) => !laptopFiles.includes(n));
    await cp(join(desktop.folder, desktopId), join(laptop.folder, desktopId), { recursive: true });
    section = await openSync(laptop.tab);
    await section.getByRole('button', { name: 'Sync now' }).click();
    await backToTime(laptop.tab);
    assert.ok((await projectNames(laptop.tab)).includes('Walnut grove'), 'the change made after unlocking reached the other computer');
    assert.deepEqual(laptop.profile.problems.concat(desktop.profile.problems), []);
  });
});
