// The built page (dist/) under the content-security policy, served the way
// the host serves it: the policy in the page and as a response header.
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import {
  contentSecurityPolicy,
  injectedTitlebar,
  launchBrowser,
  repoRoot,
  serve,
  settled,
} from './support/browser.mjs';

const dist = join(repoRoot, 'dist');
const screenshot = process.env.SARN_SCREENSHOT_DIR;

let browser;
let server;

before(async () => {
  assert.ok(existsSync(join(dist, 'index.html')), 'dist/index.html is missing: run `npm run build` first');
  browser = await launchBrowser();
  server = await serve({ root: dist, htmlHeaders: { 'Content-Security-Policy': contentSecurityPolicy } });
});

after(async () => {
  await browser?.close();
  await server?.close();
});

/** Opens the built page, recording policy violations, console errors and failed requests. */
async function openApp({ titlebar = false, host } = {}) {
  const context = await browser.newContext({ viewport: { width: 1100, height: 760 } });
  const problems = [];
  await context.addInitScript(() => {
    window.__violations = [];
    document.addEventListener('securitypolicyviolation', (event) => {
      window.__violations.push(`${event.effectiveDirective} ${event.blockedURI}`);
    });
  });
  if (titlebar) {
    await context.exposeFunction('__sarnTestHost', host);
    await context.addInitScript(injectedTitlebar());
  }
  const tab = await context.newPage();
  tab.on('console', (message) => {
    if (message.type() === 'error') problems.push(`console: ${message.text()}`);
  });
  tab.on('pageerror', (error) => problems.push(`page: ${error.message}`));
  tab.on('requestfailed', (request) => problems.push(`request: ${request.url()}`));
  tab.on('response', (response) => {
    if (response.status() >= 400) problems.push(`${response.status()}: ${response.url()}`);
  });
  await tab.goto(server.appUrl('/'));
  return { context, tab, problems };
}

/** The Time shell: the vault opened and the workspace is up. */
function workspace(tab) {
  return tab.locator('.app-shell[data-product="time"]');
}

describe('built page', () => {
  it('opens the workspace under the policy, with its fonts and no violation', async () => {
    const { context, tab, problems } = await openApp();
    try {
      await workspace(tab).waitFor({ timeout: 20_000 });
      await tab.evaluate(() => document.fonts.ready);
      assert.equal(await tab.title(), 'Sarn Time');
      const fonts = await tab.evaluate(() => ({
        inter: document.fonts.check('14px Inter'),
        montserrat: document.fonts.check('600 32px Montserrat'),
        loaded: [...document.fonts].filter((face) => face.status === 'loaded').map((face) => face.family),
      }));
      assert.equal(fonts.inter && fonts.montserrat, true, JSON.stringify(fonts));
      assert.ok(fonts.loaded.includes('Inter') && fonts.loaded.includes('Montserrat'), JSON.stringify(fonts));
      assert.equal(
        await tab.locator('meta[http-equiv="Content-Security-Policy"]').getAttribute('content'),
        contentSecurityPolicy,
      );
      assert.deepEqual(await tab.evaluate(() => window.__violations), []);
      assert.deepEqual(problems, []);
      if (screenshot) {
        await settled(tab);
        await tab.screenshot({ path: join(screenshot, 'built-page.png') });
      }
    } finally {
      await context.close();
    }
  });

  it('closes through the host after a close request, and keeps the window when that fails', async () => {
    const host = { calls: [], failing: true };
    const { context, tab, problems } = await openApp({
      titlebar: true,
      host: (command, args) => {
        host.calls.push(`${command}:${args?.action}`);
        if (host.failing && args?.action === 'close') throw new Error('the window could not be destroyed');
        return { maximized: false };
      },
    });
    try {
      await workspace(tab).waitFor({ timeout: 20_000 });
      const close = tab.getByRole('button', { name: 'Close window' });
      await close.click();
      await tab.getByRole('alert').waitFor();
      // The notice offers a way out beside its message.
      assert.match(await tab.getByRole('alert').textContent(), /^Could not save before closing\. Your draft is still open\./);
      host.failing = false;
      await close.click();
      await tab.waitForFunction(() => true);
      await tab.evaluate(() => new Promise((done) => setTimeout(done, 50)));
      assert.deepEqual(host.calls.filter((call) => call.endsWith(':close')), [
        'velto_window:close',
        'velto_window:close',
      ]);
      assert.deepEqual(await tab.evaluate(() => window.__violations), []);
      assert.deepEqual(problems, []);
      if (screenshot) {
        await settled(tab);
        await tab.screenshot({ path: join(screenshot, 'built-page-titlebar.png') });
      }
    } finally {
      await context.close();
    }
  });
});
