// Shared steps of the time page tests: the test clock, places, the timer and
// the editor, and creating a project.
import assert from 'node:assert/strict';
import { screen } from '../app/harness.mjs';

/** Pins the app clock at a wall-clock reading (the browser runs in UTC unless a profile says otherwise). */
export async function setClock(tab, value) {
  await tab.evaluate((reading) => {
    window.__SARN_CLOCK__.set(reading);
    window.__SARN_CLOCK__.freeze(true);
  }, value);
  // The page reads the clock once a second.
  await tab.waitForTimeout(1100);
}

export async function go(tab, hash) {
  await tab.evaluate((place) => {
    location.hash = place;
  }, hash);
  await tab.waitForFunction((place) => document.querySelector('.time-page')?.dataset.view === place.view, {
    view: new URLSearchParams(hash.split('?')[1] ?? '').get('view') ?? 'timer',
  });
}

export async function openTime(profile, hash = '#/time') {
  const tab = await profile.open(`/${hash}`);
  assert.equal(await screen(tab), 'workspace');
  await tab.locator('.time-page').waitFor();
  return tab;
}

export const timer = (tab) => tab.getByRole('region', { name: 'Timer' });
export const editor = (tab) => tab.getByRole('region', { name: 'Entry editor' });

export async function createProject(tab, name) {
  await go(tab, '#/time?view=projects');
  await tab.getByLabel('Project name').fill(name);
  await tab.getByRole('button', { name: 'Create project' }).click();
  await tab.locator('.projects .row .title', { hasText: name }).waitFor();
}
