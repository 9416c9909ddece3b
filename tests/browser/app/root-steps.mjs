// Steps of the application root that several browser suites take.

export const PASS = 'correct horse battery staple';

/** Turns protection on from the settings panel; the page reloads to the lock screen. */
export async function protect(tab, passphrase = PASS) {
  await tab.getByRole('button', { name: 'Settings' }).click();
  await tab.getByRole('switch', { name: 'Password protection' }).click();
  const prompt = tab.getByRole('dialog', { name: 'Turn on password protection' });
  await prompt.getByLabel('New passphrase').fill(passphrase);
  await prompt.getByLabel('Repeat passphrase').fill(passphrase);
  await prompt.getByRole('button', { name: 'Continue' }).click();
  await tab.getByRole('button', { name: 'Unlock your space' }).waitFor({ timeout: 20_000 });
}

export async function unlock(tab, passphrase = PASS) {
  await tab.getByLabel('Passphrase', { exact: true }).fill(passphrase);
  await tab.getByRole('button', { name: 'Unlock your space' }).click();
}

export const workspaceShown = (tab) => tab.locator('.app-shell[data-product="time"]').waitFor({ timeout: 20_000 });

/** Protects a fresh vault and unlocks it again, back on the time page (unlocking returns to Settings). */
export async function protectedWorkspace(tab) {
  await protect(tab);
  await unlock(tab);
  await workspaceShown(tab);
  await tab.getByRole('button', { name: 'Back to time' }).click();
  await tab.locator('.time-page').waitFor();
}

/** What the desktop host tells the page when it saved a download (or failed to). */
export function hostSaved(tab, path) {
  return tab.evaluate(
    (saved) =>
      window.dispatchEvent(
        saved === null
          ? new CustomEvent('sarn-download-failed', { detail: null })
          : new CustomEvent('sarn-download-saved', { detail: { path: saved } }),
      ),
    path,
  );
}
