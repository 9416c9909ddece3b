// The title-bar script in real Chromium, injected the way the desktop host
// injects it, with a fake host bridge that records every frame action.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { injectedTitlebar, launchBrowser, serve } from './support/browser.mjs';

const unavailable = 'Window control unavailable. Use the desktop window menu.';

const page = (body = '') => `<!doctype html>
<html lang="en"><head><meta charset="utf-8"><title>Title bar</title>
<link rel="stylesheet" href="/styles/tokens.css">
<link rel="stylesheet" href="/styles/base.css">
<link rel="stylesheet" href="/styles/titlebar.css">
</head><body><p>Page content</p>${body}<script src="/count-ready.js"></script></body></html>`;

const pages = {
  '/titlebar.html': page(),
  '/framed.html': page('<iframe src="/titlebar.html" title="inner"></iframe>'),
  '/count-ready.js': 'window.__ready = 0; addEventListener("velto-titlebar-ready", () => { window.__ready += 1; });',
};

let browser;
let server;

before(async () => {
  browser = await launchBrowser();
  server = await serve({ pages, mounts: { '/styles/': 'web/styles' } });
});

after(async () => {
  await browser?.close();
  await server?.close();
});

/**
 * Opens a page with the bar injected. The fake host answers like the real
 * one: `toggle-maximize` flips the state and every answer carries it; with
 * `host.failing` set it rejects instead.
 */
async function open(url = server.appUrl('/titlebar.html'), { injections = 1 } = {}) {
  const context = await browser.newContext({ viewport: { width: 900, height: 600 } });
  const host = { calls: [], maximized: false, failing: false };
  await context.exposeFunction('__sarnTestHost', (command, args) => {
    host.calls.push(`${command}:${args?.action}`);
    if (host.failing) throw new Error('Only the local main window can control its frame');
    if (args?.action === 'toggle-maximize') host.maximized = !host.maximized;
    return { maximized: host.maximized };
  });
  for (let i = 0; i < injections; i += 1) await context.addInitScript(injectedTitlebar());
  const tab = await context.newPage();
  await tab.goto(url);
  const actions = () => host.calls.map((call) => call.replace(/^velto_window:/, ''));
  const settle = () => tab.evaluate(() => new Promise((done) => setTimeout(done, 20)));
  return { context, tab, host, actions, settle };
}

describe('title bar', () => {
  it('builds the bar once, however often it is injected or mounted', async () => {
    const { context, tab, actions, settle } = await open(undefined, { injections: 2 });
    try {
      const shape = await tab.evaluate(() => {
        const first = window.__VELTO_TITLEBAR__;
        const again = window.mountVeltoTitlebar({ appName: 'Other', invoke: () => ({ maximized: true }) });
        const header = document.querySelector('header.velto-titlebar');
        return {
          same: first === again && first !== undefined,
          bars: document.querySelectorAll('[data-velto-titlebar]').length,
          ready: window.__ready,
          firstChild: document.body.firstElementChild === header,
          desktop: document.documentElement.getAttribute('data-velto-desktop'),
          name: header.getAttribute('aria-label'),
          navName: header.querySelector('nav.velto-titlebar-navigation').getAttribute('aria-label'),
          drag: header.querySelector('.velto-titlebar-drag[data-velto-drag]').textContent,
          buttons: [...header.querySelectorAll('button')].map((b) => ({
            label: b.getAttribute('aria-label'),
            title: b.title,
            type: b.type,
            classes: b.className,
            disabled: b.disabled,
            path: b.querySelector('svg[viewBox="0 0 24 24"] path').getAttribute('d'),
          })),
          status: header.querySelector('span.velto-window-status[role="status"]') !== null,
          handles: [...header.querySelectorAll('div.velto-window-resize')].map(
            (h) => `${h.className}|${h.getAttribute('aria-hidden')}`,
          ),
        };
      });
      assert.equal(shape.same, true);
      assert.equal(shape.bars, 1);
      assert.equal(shape.ready, 1);
      assert.equal(shape.firstChild, true);
      assert.equal(shape.desktop, '');
      assert.equal(shape.name, 'Sarn Time window');
      assert.equal(shape.navName, 'Window navigation');
      assert.equal(shape.drag, 'Sarn Time');
      assert.equal(shape.status, true);
      assert.deepEqual(
        shape.buttons.map((b) => [b.label, b.title, b.type, b.classes, b.disabled, b.path]),
        [
          ['Back', 'Back', 'button', 'velto-window-button', true, 'M14 6l-6 6 6 6M8 12h12'],
          ['Forward', 'Forward', 'button', 'velto-window-button', true, 'M10 6l6 6-6 6M4 12h12'],
          ['Minimize window', 'Minimize window', 'button', 'velto-window-button', false, 'M5 12h14'],
          ['Maximize window', 'Maximize window', 'button', 'velto-window-button', false, 'M6 6h12v12H6z'],
          ['Close window', 'Close window', 'button', 'velto-window-button velto-window-close', false, 'M6 6l12 12M18 6L6 18'],
        ],
      );
      assert.deepEqual(
        shape.handles,
        ['north', 'south', 'east', 'west', 'north-east', 'north-west', 'south-east', 'south-west'].map(
          (edge) => `velto-window-resize velto-window-resize-${edge}|true`,
        ),
      );
      await settle();
      // The one mount asked for the state once, and the answer is on the document.
      assert.deepEqual(actions(), ['state']);
      assert.equal(await tab.getAttribute('html', 'data-velto-maximized'), 'false');
    } finally {
      await context.close();
    }
  });

  it('enables and disables Back and Forward from setNavigation', async () => {
    const { context, tab } = await open();
    try {
      const back = tab.getByRole('button', { name: 'Back' });
      const forward = tab.getByRole('button', { name: 'Forward' });
      await tab.evaluate(() => {
        window.__went = [];
        window.__VELTO_TITLEBAR__.setNavigation({
          canBack: true,
          canForward: false,
          back: () => window.__went.push('back'),
          forward: () => window.__went.push('forward'),
        });
      });
      assert.equal(await back.isEnabled(), true);
      assert.equal(await forward.isEnabled(), false);
      await back.click();
      assert.deepEqual(await tab.evaluate(() => window.__went), ['back']);

      // canBack false disables Back even though a handler is given.
      await tab.evaluate(() =>
        window.__VELTO_TITLEBAR__.setNavigation({
          canBack: false,
          canForward: true,
          back: () => window.__went.push('back again'),
          forward: () => window.__went.push('forward'),
        }),
      );
      assert.equal(await back.isEnabled(), false);
      assert.equal(await forward.isEnabled(), true);
      await forward.click();
      assert.deepEqual(await tab.evaluate(() => window.__went), ['back', 'forward']);
    } finally {
      await context.close();
    }
  });

  it('turns presses on the drag area, the buttons and the edges into frame actions', async () => {
    const { context, tab, host, actions, settle } = await open();
    try {
      await settle();
      host.calls.length = 0;
      const drag = tab.locator('[data-velto-drag]');

      // One press drags; a double press drags, then toggles maximize.
      await drag.click();
      await settle();
      assert.deepEqual(actions(), ['drag']);
      host.calls.length = 0;
      await drag.dblclick();
      await settle();
      assert.deepEqual(actions(), ['drag', 'toggle-maximize']);

      // The answer {maximized: true} relabels the middle button and hides the handles.
      const restore = tab.getByRole('button', { name: 'Restore window' });
      assert.equal(await restore.getAttribute('title'), 'Restore window');
      assert.equal(await restore.locator('path').getAttribute('d'), 'M8 8h10v10H8zM6 15H4V4h11v2');
      assert.equal(await tab.getAttribute('html', 'data-velto-maximized'), 'true');
      assert.equal(await tab.locator('.velto-window-resize-north-west').isVisible(), false);

      // While maximized the handles ignore presses even when one reaches them.
      host.calls.length = 0;
      await tab.evaluate(() => {
        const handle = document.querySelector('.velto-window-resize-south-east');
        handle.dispatchEvent(new MouseEvent('mousedown', { button: 0, bubbles: true, cancelable: true }));
      });
      await settle();
      assert.deepEqual(actions(), []);

      // Restore from the button; the handles come back and answer presses at the edges.
      await restore.click();
      await settle();
      assert.equal(await tab.getAttribute('html', 'data-velto-maximized'), 'false');
      assert.equal(await tab.getByRole('button', { name: 'Maximize window' }).isVisible(), true);
      host.calls.length = 0;
      const presses = [
        [2, 2, 'resize-north-west'],
        [450, 2, 'resize-north'],
        [897, 2, 'resize-north-east'],
        [897, 300, 'resize-east'],
        [897, 597, 'resize-south-east'],
        [450, 597, 'resize-south'],
        [2, 597, 'resize-south-west'],
        [2, 300, 'resize-west'],
      ];
      for (const [x, y] of presses) {
        await tab.mouse.move(x, y);
        await tab.mouse.down();
        await tab.mouse.up();
      }
      await settle();
      assert.deepEqual(actions(), presses.map((press) => press[2]));

      // Only primary presses count; the other buttons go to the host, Close stays in the page.
      host.calls.length = 0;
      await drag.click({ button: 'right' });
      await tab.evaluate(() => {
        window.__closeRequests = 0;
        addEventListener('velto-close-request', () => { window.__closeRequests += 1; });
      });
      await tab.getByRole('button', { name: 'Minimize window' }).click();
      await tab.getByRole('button', { name: 'Close window' }).click();
      await settle();
      assert.deepEqual(actions(), ['minimize']);
      assert.equal(await tab.evaluate(() => window.__closeRequests), 1);
    } finally {
      await context.close();
    }
  });

  it('reports a refused frame action in the status text and clears it on the next answer', async () => {
    const { context, tab, host, settle } = await open();
    try {
      const status = tab.locator('.velto-window-status');
      host.failing = true;
      await tab.getByRole('button', { name: 'Maximize window' }).click();
      await settle();
      assert.equal(await status.textContent(), unavailable);
      assert.equal(await tab.getByRole('status').textContent(), unavailable);

      host.failing = false;
      await tab.getByRole('button', { name: 'Maximize window' }).click();
      await settle();
      assert.equal(await status.textContent(), '');
      assert.equal(await tab.getAttribute('html', 'data-velto-maximized'), 'true');
    } finally {
      await context.close();
    }
  });

  it('asks for the state once after a burst of resizes, and stops after dispose', async () => {
    const { context, tab, host, actions } = await open();
    try {
      await tab.waitForTimeout(50);
      host.calls.length = 0;
      for (const width of [700, 720, 740]) await tab.setViewportSize({ width, height: 600 });
      await tab.waitForTimeout(250);
      assert.deepEqual(actions(), ['state']);

      const left = await tab.evaluate(() => {
        window.__VELTO_TITLEBAR__.dispose();
        const root = document.documentElement;
        return {
          bars: document.querySelectorAll('[data-velto-titlebar], .velto-window-resize').length,
          desktop: root.hasAttribute('data-velto-desktop'),
          maximized: root.hasAttribute('data-velto-maximized'),
          controller: '__VELTO_TITLEBAR__' in window,
        };
      });
      assert.deepEqual(left, { bars: 0, desktop: false, maximized: false, controller: false });
      host.calls.length = 0;
      await tab.setViewportSize({ width: 800, height: 600 });
      await tab.waitForTimeout(250);
      assert.deepEqual(actions(), []);
    } finally {
      await context.close();
    }
  });

  it('mounts nothing in a frame or on another origin', async () => {
    const framed = await open(server.appUrl('/framed.html'));
    try {
      const inner = framed.tab.frame({ url: /titlebar\.html$/ });
      await inner.waitForLoadState('load');
      assert.equal(await framed.tab.locator('[data-velto-titlebar]').count(), 1);
      assert.deepEqual(
        await inner.evaluate(() => ({
          bars: document.querySelectorAll('[data-velto-titlebar]').length,
          desktop: document.documentElement.hasAttribute('data-velto-desktop'),
          host: '__VELTO_HOST__' in window,
          mounted: window.mountVeltoTitlebar({ appName: 'Sarn Time', invoke: () => ({}) }) ?? null,
        })),
        { bars: 0, desktop: false, host: false, mounted: null },
      );
    } finally {
      await framed.context.close();
    }

    const foreign = await open(server.foreignUrl('/titlebar.html'));
    try {
      await foreign.settle();
      assert.deepEqual(
        await foreign.tab.evaluate(() => ({
          bars: document.querySelectorAll('[data-velto-titlebar]').length,
          desktop: document.documentElement.hasAttribute('data-velto-desktop'),
          host: '__VELTO_HOST__' in window,
          controller: '__VELTO_TITLEBAR__' in window,
          ready: window.__ready,
        })),
        { bars: 0, desktop: false, host: false, controller: false, ready: 0 },
      );
      assert.deepEqual(foreign.actions(), []);
    } finally {
      await foreign.context.close();
    }
  });
});
