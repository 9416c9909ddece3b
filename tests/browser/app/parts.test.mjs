// Notices, tooltips, key caps and the menu host in Chromium, mounted on a page of their own.
import assert from 'node:assert/strict';
import { mkdtemp, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { svelte } from '@sveltejs/vite-plugin-svelte';
import { build } from 'vite';
import { launchBrowser, repoRoot, serve } from '../support/browser.mjs';

let dir;
let server;
let browser;
let tab;

before(async () => {
  dir = await mkdtemp(join(tmpdir(), 'sarn-parts-'));
  await build({
    configFile: false,
    logLevel: 'warn',
    root: repoRoot,
    plugins: [svelte({ configFile: join(repoRoot, 'svelte.config.js') })],
    build: {
      outDir: dir,
      emptyOutDir: false,
      target: 'es2022',
      minify: false,
      cssCodeSplit: false,
      rolldownOptions: { external: [/^\/fonts\//] },
      lib: {
        entry: join(repoRoot, 'tests/browser/app/parts/entry.ts'),
        formats: ['es'],
        fileName: () => 'parts.js',
        cssFileName: 'parts',
      },
    },
  });
  await writeFile(
    join(dir, 'index.html'),
    '<!doctype html><html lang="en" data-theme="light"><head><meta charset="utf-8"><title>parts</title>' +
      '<link rel="stylesheet" href="/parts.css"><script type="module" src="/parts.js"></script></head><body></body></html>',
  );
  server = await serve({ root: dir });
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await server?.close();
  if (dir) await rm(dir, { recursive: true, force: true });
});

async function fresh() {
  const context = await browser.newContext({ viewport: { width: 800, height: 600 } });
  tab = await context.newPage();
  tab.on('pageerror', (error) => console.error('page error:', error));
  await tab.goto(server.appUrl('/'));
  await tab.waitForFunction(() => document.body.dataset.ready === 'true');
  return context;
}

const tooltipBox = () => tab.getByRole('tooltip').boundingBox();

describe('notice stack', () => {
  it('shows the three newest notices, with Undo enabled only while its change is on top', async () => {
    const context = await fresh();
    try {
      await tab.evaluate(() => {
        const { queue, undo } = window.parts;
        queue.show('First change');
        queue.show('Second change', { undoTx: 'tx-2' });
        undo.top = 'tx-2';
        queue.bumpStack();
        queue.show('Moved Quarterly plan to Done', { name: 'Quarterly plan', undoTx: 'tx-3' });
        queue.show('Could not save', { tone: 'error' });
      });
      const notices = tab.locator('[data-toast]');
      assert.equal(await notices.count(), 3);
      assert.equal(await tab.getByText('First change').count(), 0);
      const second = notices.filter({ hasText: 'Second change' });
      const undoSecond = second.getByRole('button', { name: /Undo/ });
      assert.equal(await undoSecond.isEnabled(), true);
      assert.deepEqual(await second.locator('kbd').allTextContents(), ['Ctrl', 'Z']);
      // A newer undoable change takes the top: the older Undo is disabled, not hidden.
      await tab.evaluate(() => {
        window.parts.undo.top = 'tx-3';
        window.parts.queue.bumpStack();
      });
      assert.equal(await undoSecond.isDisabled(), true);
      const third = notices.filter({ hasText: 'Quarterly plan' });
      assert.equal(await third.locator('.name').textContent(), 'Quarterly plan');
      await third.getByRole('button', { name: /Undo/ }).click();
      assert.deepEqual(await tab.evaluate(() => window.parts.undo.undone), ['tx-3']);
      assert.equal(await notices.filter({ hasText: 'Quarterly plan' }).count(), 0);
      await notices.filter({ hasText: 'Could not save' }).getByRole('button', { name: 'Dismiss' }).click();
      assert.equal(await notices.count(), 1);
    } finally {
      await context.close();
    }
  });

  it('keeps a hovered notice and lets it go after at least 800 ms once left', async () => {
    const context = await fresh();
    try {
      await tab.evaluate(() => window.parts.queue.show('Saved', { ms: 1200 }));
      const notice = tab.locator('[data-toast]');
      await notice.hover();
      await tab.waitForTimeout(1800);
      assert.equal(await notice.count(), 1);
      await tab.mouse.move(5, 5);
      await tab.waitForTimeout(500);
      assert.equal(await notice.count(), 1);
      await notice.waitFor({ state: 'detached', timeout: 2000 });
    } finally {
      await context.close();
    }
  });
});

describe('tooltip', () => {
  it('shows after a hover, not after a short one, and at once along a row', async () => {
    const context = await fresh();
    try {
      await tab.locator('#one').hover();
      await tab.waitForTimeout(350);
      await tab.mouse.move(5, 500);
      await tab.waitForTimeout(400);
      assert.equal(await tab.getByRole('tooltip').count(), 0);

      await tab.locator('#one').hover();
      await tab.getByRole('tooltip').filter({ hasText: 'First' }).waitFor({ timeout: 2000 });
      const one = await tab.locator('#one').boundingBox();
      const box = await tooltipBox();
      assert.ok(Math.abs(box.x + box.width / 2 - (one.x + one.width / 2)) <= 1, 'centred on its control');
      assert.ok(box.y >= one.y + one.height, 'below its control');

      // The neighbour's label shows at once, with its key caps.
      await tab.locator('#two').hover();
      await tab.waitForTimeout(60);
      assert.equal(await tab.getByRole('tooltip').locator('span').textContent(), 'Second');
      assert.deepEqual(await tab.getByRole('tooltip').locator('kbd').allTextContents(), ['Ctrl', 'T']);

      await tab.locator('#none').hover();
      await tab.waitForTimeout(700);
      assert.equal(await tab.getByRole('tooltip').count(), 0);
    } finally {
      await context.close();
    }
  });

  it('stays 8 px inside the window and stands above a control at the bottom', async () => {
    const context = await fresh();
    try {
      await tab.locator('#edge').hover();
      await tab.getByRole('tooltip').waitFor();
      assert.ok((await tooltipBox()).x >= 8 - 0.5);
      await tab.mouse.move(400, 200);
      await tab.locator('#bottom').hover();
      await tab.getByRole('tooltip').filter({ hasText: 'Bottom' }).waitFor();
      const bottom = await tab.locator('#bottom').boundingBox();
      const box = await tooltipBox();
      assert.ok(box.y + box.height <= bottom.y, 'above its control');
    } finally {
      await context.close();
    }
  });

  it('leaves with its control when the control is hidden or taken off the page', async () => {
    const context = await fresh();
    try {
      const cases = [
        ['hidden by its parent', (control) => (control.parentElement.style.display = 'none')],
        ['made invisible', (control) => (control.style.visibility = 'hidden')],
        ['given the hidden attribute', (control) => (control.hidden = true)],
        ['taken off the page', (control) => control.remove()],
      ];
      for (const [name, change] of cases) {
        await tab.reload();
        await tab.waitForFunction(() => document.body.dataset.ready === 'true');
        // The pointer rests on the control: no pointer leave comes while it stays still.
        await tab.locator('#one').hover();
        await tab.getByRole('tooltip').filter({ hasText: 'First' }).waitFor();
        await tab.evaluate(`(${change})(document.querySelector('#one'))`);
        // (The neighbour that slides under the resting pointer may show its own.)
        await tab.getByRole('tooltip').filter({ hasText: 'First' }).waitFor({ state: 'detached' });
        assert.equal(await tab.getByRole('tooltip').filter({ hasText: 'First' }).count(), 0, name);
      }
    } finally {
      await context.close();
    }
  });

  it('shows no tooltip on a device without hover', async () => {
    const context = await browser.newContext({ hasTouch: true, isMobile: true, viewport: { width: 400, height: 600 } });
    try {
      tab = await context.newPage();
      await tab.goto(server.appUrl('/'));
      await tab.waitForFunction(() => document.body.dataset.ready === 'true');
      const hover = await tab.evaluate(() => matchMedia('(hover: hover)').matches);
      await tab.locator('#one').focus();
      await tab.waitForTimeout(700);
      assert.equal(await tab.getByRole('tooltip').count(), hover ? 1 : 0);
      assert.equal(hover, false, 'the emulated phone reports no hover');
    } finally {
      await context.close();
    }
  });
});

describe('menu', () => {
  it('has no active item when every item is disabled, and Enter runs nothing', async () => {
    const context = await fresh();
    try {
      tab.on('dialog', (dialog) => {
        throw new Error(`an item ran: ${dialog.message()}`);
      });
      await tab.locator('#dead-menu').focus();
      await tab.keyboard.press('Enter');
      const menu = tab.getByRole('menu', { name: 'Nothing to do' });
      await menu.waitFor();
      assert.equal(await menu.getAttribute('aria-activedescendant'), null);
      await tab.keyboard.press('ArrowDown');
      await tab.keyboard.press('Enter');
      assert.equal(await menu.getAttribute('aria-activedescendant'), null);
      assert.equal(await menu.getByRole('menuitem', { name: 'Move up' }).getAttribute('aria-disabled'), 'true');
      await menu.getByRole('menuitem', { name: 'Move up' }).click({ force: true });
      assert.equal(await menu.count(), 1, 'a disabled item does not close the menu');
      await tab.keyboard.press('Escape');
      await menu.waitFor({ state: 'detached' });
      assert.equal(await tab.evaluate(() => document.activeElement?.id), 'dead-menu');
    } finally {
      await context.close();
    }
  });
});

describe('key caps', () => {
  it('draws each cap as its own key', async () => {
    const context = await fresh();
    try {
      assert.deepEqual(await tab.locator('#caps kbd').allTextContents(), ['Ctrl', '⇧', 'L']);
    } finally {
      await context.close();
    }
  });
});
