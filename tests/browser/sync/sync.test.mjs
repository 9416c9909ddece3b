// Syncing in the built interface: two browser profiles, each with its own
// vault and its own copy of the sync folder, as two computers whose file sync
// copies the files. The Settings section, a wrong passphrase, merging what the
// other wrote, and the state in words.
import assert from 'node:assert/strict';
import { cp, mkdir, mkdtemp, readdir, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { screen, shoot, startApp } from '../app/harness.mjs';
import { createProject, go, setClock } from '../time/page.mjs';
import { folderCommand } from './folder-command.mjs';

const PASSPHRASE = 'a sync passphrase for tests';
const WRONG = 'not the sync passphrase at all';

let app;
let root;

before(async () => {
  app = await startApp();
  root = await mkdtemp(join(tmpdir(), 'sarn-sync-browser-'));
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
  assert.equal(await screen(tab), 'workspace');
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

async function startSyncing(section, folder, passphrase, name) {
  await section.getByLabel('Folder').fill(folder);
  await section.getByLabel('Sync passphrase').fill(passphrase);
  await section.getByLabel('This computer’s name').fill(name);
  await section.getByRole('button', { name: 'Start syncing' }).click();
}

const state = (section) => section.locator('[data-sync-state]');

async function projectNames(tab) {
  await go(tab, '#/time?view=projects');
  return tab.locator('.projects .row .title').allTextContents();
}

describe('sync across devices', () => {
  let laptop;
  let desktop;

  it('starts a folder, refuses a wrong passphrase without reading anything, and merges the other computer’s work', async () => {
    laptop = await computer('laptop');
    let section = await openSync(laptop.tab);
    await startSyncing(section, laptop.folder, 'too short', 'Laptop');
    await section.getByRole('alert').getByText('Use a passphrase of 14–1024 characters').waitFor();
    await section.scrollIntoViewIfNeeded();
    await shoot(laptop.tab, 'sync-join');
    await startSyncing(section, laptop.folder, PASSPHRASE, 'Laptop');
    await state(section).getByText('Up to date').waitFor();
    await section.getByText('Laptop (this computer)').waitFor();
    await backToTime(laptop.tab);
    await createProject(laptop.tab, 'Garden');

    // The folder holds sealed files only: the shared key file and the laptop's own folder.
    const [laptopId] = (await readdir(laptop.folder)).filter((n) => n !== 'sarn-sync.json');
    assert.deepEqual((await readdir(join(laptop.folder, laptopId))).sort(), ['about', 'log-1']);

    // The file sync carries the laptop's files to the desktop.
    desktop = await computer('desktop');
    await cp(laptop.folder, desktop.folder, { recursive: true });
    section = await openSync(desktop.tab);
    await startSyncing(section, desktop.folder, WRONG, 'Desktop');
    await section
      .getByRole('alert')
      .getByText('This passphrase does not open the sync folder. Type the sync passphrase used on your other computers.')
      .waitFor();
    await backToTime(desktop.tab);
    assert.ok(!(await projectNames(desktop.tab)).includes('Garden'), 'nothing was read');

    // This time the folder comes from the desktop's folder dialog.
    section = await openSync(desktop.tab);
    desktop.command.state.chosen = desktop.folder;
    await section.getByRole('button', { name: 'Choose…' }).click();
    await desktop.tab.waitForFunction((path) => [...document.querySelectorAll('input')].some((i) => i.value === path), desktop.folder);
    assert.equal(await section.getByLabel('Folder').inputValue(), desktop.folder);
    await section.getByLabel('Sync passphrase').fill(PASSPHRASE);
    await section.getByLabel('This computer’s name').fill('Desktop');
    await section.getByRole('button', { name: 'Start syncing' }).click();
    await desktop.tab.locator('[data-toast]', { hasText: 'from another device' }).first().waitFor();
    await state(section).getByText('Up to date').waitFor();
    await section.getByText('Laptop', { exact: true }).waitFor();
    await backToTime(desktop.tab);
    assert.ok((await projectNames(desktop.tab)).includes('Garden'));
    await createProject(desktop.tab, 'Orchard');

    // And back: the desktop's own folder reaches the laptop, which reads it when told to.
    const desktopId = (await readdir(desktop.folder)).find((n) => n !== 'sarn-sync.json' && n !== laptopId);
    desktop.id = desktopId;
    await cp(join(desktop.folder, desktopId), join(laptop.folder, desktopId), { recursive: true });
    section = await openSync(laptop.tab);
    await section.getByRole('button', { name: 'Sync now' }).click();
    await section.getByText('Desktop', { exact: true }).waitFor();
    await section.scrollIntoViewIfNeeded();
    await shoot(laptop.tab, 'sync-settings');
    await backToTime(laptop.tab);
    const names = await projectNames(laptop.tab);
    assert.ok(names.includes('Garden') && names.includes('Orchard'), names.join(', '));
    // The other device's changes cleared this window's undo steps (making Garden was one).
    await laptop.tab.locator('.time-page').click({ position: { x: 5, y: 5 } });
    await laptop.tab.keyboard.press('Control+z');
    await laptop.tab.locator('[data-toast]', { hasText: 'Nothing to undo' }).waitFor();
  });

  it('says in words what waits to be written, and why it cannot be written', async () => {
    const { tab, command } = desktop;
    command.hold();
    for (const name of ['Hedge', 'Pond', 'Shed']) await createProject(tab, name);
    let section = await openSync(tab);
    await state(section).getByText('3 changes waiting to be written').waitFor();
    command.release();
    await state(section).getByText('Up to date').waitFor();

    command.state.failWrites = 'No space left on device';
    await backToTime(tab);
    await createProject(tab, 'Greenhouse');
    section = await openSync(tab);
    await state(section).getByText('Cannot write to the folder: No space left on device').waitFor();
    // The change waiting was kept with the vault: a window opened again still writes it.
    await tab.reload();
    await tab.locator('.time-page').waitFor();
    section = await openSync(tab);
    await state(section).getByText('Cannot write to the folder: No space left on device').waitFor();
    command.state.failWrites = '';
    await section.getByRole('button', { name: 'Sync now' }).click();
    await state(section).getByText('Up to date').waitFor();
    await cp(join(desktop.folder, desktop.id), join(laptop.folder, desktop.id), { recursive: true, force: true });
    const laptopSection = await openSync(laptop.tab);
    await laptopSection.getByRole('button', { name: 'Sync now' }).click();
    await backToTime(laptop.tab);
    assert.ok((await projectNames(laptop.tab)).includes('Greenhouse'), 'the change written after the reload reached the other computer');

    // Stopping leaves the folder as it is.
    const before = await readdir(desktop.folder);
    await section.getByRole('button', { name: 'Stop syncing' }).click();
    await section.getByRole('button', { name: 'Start syncing' }).waitFor();
    assert.deepEqual(await readdir(desktop.folder), before);
    assert.deepEqual(laptop.profile.problems.concat(desktop.profile.problems), []);
  });
});
