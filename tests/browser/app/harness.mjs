// The built interface for the end-to-end tests: the product's Vite build with
// the app clock in test mode, served on the app origin under the policy, in
// headless Chromium with the title bar injected as the desktop host does.
import { mkdir, mkdtemp, readFile, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { build } from 'vite';
import { contentSecurityPolicy, injectedTitlebar, launchBrowser, repoRoot, serve, settled } from '../support/browser.mjs';

export const screenshotDir = join(repoRoot, 'build/screenshots');

/** The workspace's tab strip (the tab list owns its tabs; they sit in this group beside their buttons). */
export const strip = (tab) => tab.getByRole('group', { name: 'Tabs and workspace controls' });

/** Builds the interface with the test clock into a temporary folder (or uses SARN_APP_DIST). */
async function buildApp() {
  if (process.env.SARN_APP_DIST) return { dir: process.env.SARN_APP_DIST, owned: false };
  const dir = await mkdtemp(join(tmpdir(), 'sarn-app-'));
  const before = process.env.VITE_SARN_CLOCK;
  process.env.VITE_SARN_CLOCK = 'test';
  try {
    await build({
      configFile: join(repoRoot, 'vite.config.ts'),
      logLevel: 'warn',
      build: { outDir: dir, emptyOutDir: true },
    });
  } finally {
    if (before === undefined) delete process.env.VITE_SARN_CLOCK;
    else process.env.VITE_SARN_CLOCK = before;
  }
  return { dir, owned: true };
}

export async function startApp() {
  const { dir, owned } = await buildApp();
  const server = await serve({ root: dir, htmlHeaders: { 'Content-Security-Policy': contentSecurityPolicy } });
  const browser = await launchBrowser();
  await mkdir(screenshotDir, { recursive: true });

  /**
   * A fresh profile (its own IndexedDB). The fake host records every frame
   * command; `host.onClose` may run before the close is answered, and
   * `host.failClose` makes the close call fail.
   */
  async function profile({ width = 1180, height = 780, timezoneId, commands = {} } = {}) {
    const context = await browser.newContext({
      viewport: { width, height },
      acceptDownloads: true,
      ...(timezoneId ? { timezoneId } : {}),
    });
    const host = { calls: [], onClose: null, failClose: false };
    await context.exposeFunction('__sarnTestHost', async (command, args) => {
      // Host commands a test answers itself (`commands[name](args)`).
      if (commands[command]) return commands[command](args);
      host.calls.push(args?.action ?? command);
      if (args?.action === 'close') {
        if (host.onClose) await host.onClose();
        if (host.failClose) throw new Error('Only the local main window can control its frame');
      }
      return { maximized: false };
    });
    await context.addInitScript(injectedTitlebar());
    await context.addInitScript(() => {
      window.__violations = [];
      document.addEventListener('securitypolicyviolation', (event) => {
        window.__violations.push(`${event.effectiveDirective} ${event.blockedURI}`);
      });
    });
    const problems = [];
    const open = async (path = '/') => {
      const tab = await context.newPage();
      tab.on('pageerror', (error) => problems.push(`page: ${error.message}`));
      tab.on('console', (message) => {
        if (message.type() === 'error') problems.push(`console: ${message.text()}`);
      });
      await tab.goto(server.appUrl(path));
      await screen(tab);
      return tab;
    };
    return { context, host, open, problems };
  }

  return {
    server,
    browser,
    profile,
    close: async () => {
      await browser.close();
      await server.close();
      if (owned) await rm(dir, { recursive: true, force: true });
    },
  };
}

/** Waits until the page shows the workspace or the lock screen; answers which. */
export async function screen(tab) {
  const shell = tab.locator('.app-shell[data-product="time"]');
  const lock = tab.locator('.lock-card');
  await shell.or(lock).first().waitFor({ timeout: 20_000 });
  return (await shell.count()) > 0 ? 'workspace' : 'lock';
}

/** Runs axe-core in the page; answers the serious and critical violations. */
export async function axeViolations(tab, include) {
  const source = await readFile(join(repoRoot, 'node_modules/axe-core/axe.min.js'), 'utf8');
  // Colours are measured as they end, never halfway through a transition.
  await settled(tab);
  // The page's policy forbids inline scripts, so the checker runs through the
  // automation channel rather than a script element.
  await tab.evaluate(source);
  const results = await tab.evaluate(
    (selector) => window.axe.run(selector ? { include: [selector] } : document, { resultTypes: ['violations'] }),
    include ?? null,
  );
  return results.violations
    .filter((violation) => violation.impact === 'serious' || violation.impact === 'critical')
    .map((violation) => `${violation.id}: ${violation.nodes.map((node) => node.target.join(' ')).join(', ')}`);
}

/** Writes a screenshot of the page to build/screenshots/. */
export async function shoot(tab, name) {
  await settled(tab);
  await tab.screenshot({ path: join(screenshotDir, `${name}.png`) });
}

/** Sets the colour theme the way the desktop shell may: the `velto-theme` event. */
export async function themeEvent(tab, theme) {
  await tab.evaluate((value) => window.dispatchEvent(new CustomEvent('velto-theme', { detail: value })), theme);
}

/**
 * The sealed vault stored in this page's database as one text, or null. The
 * stored value is the envelope's text or its fields with the ciphertext as
 * bytes; either way two reads of the same stored value give the same text.
 */
export function storedVault(tab) {
  return tab.evaluate(
    () =>
      new Promise((done, fail) => {
        const request = indexedDB.open('velto-time-v1');
        request.onerror = () => fail(request.error);
        request.onsuccess = () => {
          const db = request.result;
          const get = db.transaction('vault', 'readonly').objectStore('vault').get('current');
          get.onsuccess = () => {
            db.close();
            const value = get.result ?? null;
            done(
              value === null || typeof value === 'string'
                ? value
                : JSON.stringify(value, (_, field) =>
                    field instanceof Uint8Array ? Array.from(field, (byte) => byte.toString(16).padStart(2, '0')).join('') : field,
                  ),
            );
          };
          get.onerror = () => fail(get.error);
        };
      }),
  );
}

/** Runs `action`, then waits until the stored vault has changed: the change is saved. */
export async function saved(tab, action) {
  const before = await storedVault(tab);
  await action();
  const deadline = Date.now() + 20_000;
  let last = before;
  let steadySince = 0;
  // Changed, then steady for a moment: a save started just before the action
  // does not pass for the action's own.
  for (;;) {
    const now = await storedVault(tab);
    if (now !== last) {
      last = now;
      steadySince = Date.now();
    } else if (last !== before && Date.now() - steadySince >= 300) {
      return;
    }
    if (Date.now() > deadline) throw new Error('The change was never saved.');
    await tab.waitForTimeout(50);
  }
}
