// Builds the storage test page: the store modules bundled by Vite into a
// temporary folder, served on the app origin, opened in headless Chromium.
import { mkdtemp, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { build } from 'vite';
import { svelte } from '@sveltejs/vite-plugin-svelte';
import { launchBrowser, repoRoot, serve } from '../support/browser.mjs';

const page = `<!doctype html><html><head><meta charset="utf-8"><title>store</title>
<script type="module" src="/harness.js"></script></head><body></body></html>`;

const coreModule = process.env.SARN_CORE_MODULE ?? join(repoRoot, 'build/wasm/out/sarn-core.mjs');

/** Bundles `entry` (relative to the repository) to `<dir>/harness.js`. */
export async function bundle(entry, dir) {
  await build({
    configFile: false,
    logLevel: 'warn',
    root: repoRoot,
    plugins: [svelte({ configFile: join(repoRoot, 'svelte.config.js') })],
    resolve: {
      alias: [
        { find: '@sarn/core-module', replacement: coreModule },
        { find: /^@sarn\/core-wasm(?=\?|$)/, replacement: coreModule.replace(/\.mjs$/, '.wasm') },
      ],
    },
    build: {
      outDir: dir,
      emptyOutDir: false,
      target: 'es2022',
      minify: false,
      sourcemap: false,
      lib: { entry: join(repoRoot, entry), formats: ['es'], fileName: () => 'harness.js' },
      rolldownOptions: { output: { codeSplitting: false } },
    },
  });
  await writeFile(join(dir, 'index.html'), page);
}

/**
 * Starts everything the storage tests need; `close` undoes it all. One
 * browser per call; `profile()` gives a fresh, isolated storage profile whose
 * pages share one origin (and so one IndexedDB).
 */
export async function startStoreHarness(entry = 'tests/browser/store/harness/entry.ts') {
  const dir = await mkdtemp(join(tmpdir(), 'sarn-store-'));
  await bundle(entry, dir);
  const server = await serve({ root: dir });
  const browser = await launchBrowser();
  const profile = async () => {
    const context = await browser.newContext({ acceptDownloads: true });
    const open = async () => {
      const tab = await context.newPage();
      tab.on('pageerror', (error) => console.error('page error:', error));
      await tab.goto(server.appUrl('/'));
      await tab.waitForFunction(() => document.body?.dataset.ready === 'true');
      return tab;
    };
    return { context, open };
  };
  return {
    server,
    profile,
    close: async () => {
      await browser.close();
      await server.close();
      await rm(dir, { recursive: true, force: true });
    },
  };
}
