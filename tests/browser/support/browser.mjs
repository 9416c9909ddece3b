// Shared helpers for the browser tests: Debian's Chromium driven by
// playwright-core, and a tiny static server on the loopback address.
//
// Pages are opened at http://sarn.localhost:PORT/ (the plain-web form of the
// app origin; Chromium resolves *.localhost to loopback). The same server at
// http://127.0.0.1:PORT/ then counts as another origin.
import { createServer } from 'node:http';
import { readFile, stat } from 'node:fs/promises';
import { readFileSync } from 'node:fs';
import { extname, join, normalize, resolve, sep } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

export const repoRoot = resolve(fileURLToPath(new URL('../../../', import.meta.url)));
export const chromiumPath = process.env.SARN_CHROMIUM ?? '/usr/bin/chromium';
export const contentSecurityPolicy = readFileSync(
  join(repoRoot, 'host/content-security-policy.txt'),
  'utf8',
).trim();

const types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.json': 'application/json',
  '.svg': 'image/svg+xml',
  '.png': 'image/png',
  '.ico': 'image/x-icon',
  '.woff2': 'font/woff2',
  '.txt': 'text/plain; charset=utf-8',
  '.wasm': 'application/wasm',
};

/**
 * Launches headless Chromium. Playwright gives every launch a fresh temporary
 * profile (--user-data-dir) and removes it on close.
 */
export function launchBrowser() {
  return chromium.launch({
    executablePath: chromiumPath,
    headless: true,
    args: [
      '--no-sandbox',
      '--disable-gpu',
      '--disable-quic',
      '--no-first-run',
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
    ],
  });
}

/**
 * Waits until the page holds still: its fonts loaded, every running
 * transition and animation that ends (a theme's colour change, a sheet
 * sliding in) ended, and a frame painted after them. Run before measuring
 * colours or taking a screenshot. Endless animations (a spinner) are not
 * waited for.
 */
export async function settled(tab) {
  const still = await tab.evaluate(async () => {
    const frame = () => new Promise((done) => requestAnimationFrame(() => done()));
    const ending = () =>
      document
        .getAnimations()
        .filter((animation) => animation.playState === 'running' && Number.isFinite(animation.effect?.getComputedTiming().endTime));
    await document.fonts.ready;
    await frame();
    const deadline = performance.now() + 10_000;
    // An ended transition can start another (a change that waits on one).
    for (let running = ending(); running.length > 0; running = ending()) {
      if (performance.now() > deadline) {
        return running.map((animation) => {
          const target = animation.effect?.target;
          const name = animation.transitionProperty ?? animation.animationName ?? animation.id;
          return `${name} on ${target?.tagName?.toLowerCase()}.${[...(target?.classList ?? [])].join('.')}`;
        });
      }
      await Promise.race([
        Promise.all(running.map((animation) => animation.finished.catch(() => {}))),
        new Promise((done) => setTimeout(done, 1000)),
      ]);
      await frame();
    }
    await frame();
    return [];
  });
  if (still.length > 0) throw new Error(`the page kept animating: ${still.join(', ')}`);
}

/**
 * Serves files on 127.0.0.1 on a free port.
 * - `root`: a folder served as is (paths that name no file fall back to /index.html, as the host does)
 * - `mounts`: extra folders by URL prefix, e.g. { '/styles/': 'web/styles' }
 * - `pages`: synthetic files by path, e.g. { '/frame.html': '<!doctype html>…' }
 * - `htmlHeaders`: headers added to every HTML response (the policy, for instance)
 */
export async function serve({ root, mounts = {}, pages = {}, htmlHeaders = {} } = {}) {
  const requests = [];
  const send = (res, status, type, body) => {
    const headers = { 'Content-Type': type, 'Cache-Control': 'no-store' };
    if (type.startsWith('text/html')) Object.assign(headers, htmlHeaders);
    res.writeHead(status, headers);
    res.end(body);
  };
  const fileIn = async (folder, relative) => {
    const base = resolve(folder);
    const path = normalize(join(base, relative));
    if (path !== base && !path.startsWith(base + sep)) return null;
    try {
      return (await stat(path)).isFile() ? path : null;
    } catch {
      return null;
    }
  };

  const server = createServer(async (req, res) => {
    const url = new URL(req.url ?? '/', 'http://server.invalid');
    const pathname = decodeURIComponent(url.pathname);
    requests.push(pathname);
    try {
      if (Object.hasOwn(pages, pathname)) {
        return send(res, 200, types[extname(pathname)] ?? types['.html'], pages[pathname]);
      }
      for (const [prefix, folder] of Object.entries(mounts)) {
        if (!pathname.startsWith(prefix)) continue;
        const file = await fileIn(resolve(repoRoot, folder), pathname.slice(prefix.length));
        if (file) return send(res, 200, types[extname(file)] ?? 'application/octet-stream', await readFile(file));
      }
      if (root) {
        const file =
          (await fileIn(root, pathname)) ??
          (await fileIn(root, join(pathname, 'index.html'))) ??
          (await fileIn(root, 'index.html'));
        if (file) return send(res, 200, types[extname(file)] ?? 'application/octet-stream', await readFile(file));
      }
      send(res, 404, 'text/plain; charset=utf-8', 'not found');
    } catch (error) {
      send(res, 500, 'text/plain; charset=utf-8', String(error));
    }
  });
  await new Promise((done) => server.listen(0, '127.0.0.1', done));
  const { port } = server.address();
  return {
    port,
    requests,
    /** An address on the app origin. */
    appUrl: (path = '/') => `http://sarn.localhost:${port}${path}`,
    /** The same file from another origin. */
    foreignUrl: (path = '/') => `http://127.0.0.1:${port}${path}`,
    close: () =>
      new Promise((done) => {
        server.closeAllConnections?.();
        server.close(() => done());
      }),
  };
}

/**
 * The title-bar script exactly as the desktop host composes it (titlebar.js,
 * the boot call with the product name, the host's tail), preceded by a fake of
 * WebKit's message channel that forwards every host call to `bridgeName`, a
 * function the test exposes on the page.
 */
export function injectedTitlebar(bridgeName = '__sarnTestHost') {
  const script = readFileSync(join(repoRoot, 'host/titlebar/titlebar.js'), 'utf8');
  const tail = readFileSync(join(repoRoot, 'host/titlebar/tail.js'), 'utf8');
  const fakeChannel =
    `window.webkit={messageHandlers:{sarnInvoke:{postMessage:(message)=>` +
    `window.${bridgeName}(message.cmd,message.args)}}};\n`;
  return (
    fakeChannel +
    '(()=>{' + script + ';const boot=()=>mountVeltoTitlebar({appName:' + JSON.stringify('Sarn Time') + tail + '})();'
  );
}
