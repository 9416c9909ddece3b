// The page side of the window benchmarks, bundled into one classic script
// that a driver can inject into the running app.
import { mkdtemp, readFile, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join, resolve, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { build } from 'vite';
import { svelte } from '@sveltejs/vite-plugin-svelte';

const repoRoot = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
const coreModule = process.env.SARN_CORE_MODULE ?? join(repoRoot, 'build/wasm/out/sarn-core.mjs');

/** The page side, bundled into one classic script that the driver can inject. */
export async function pageScript(entry = 'bench/window-bench-page.ts') {
  const dir = await mkdtemp(join(tmpdir(), 'sarn-window-bench-'));
  try {
    await build({
      configFile: false,
      logLevel: 'error',
      root: repoRoot,
      // A classic script has no module address: the page's own stands in
      // (the core's WebAssembly is inline, as a data: address, so nothing is
      // fetched from it).
      define: { 'import.meta.url': 'location.href' },
      plugins: [svelte({ configFile: join(repoRoot, 'svelte.config.js') })],
      resolve: {
        alias: [
          { find: '@sarn/core-module', replacement: coreModule },
          { find: /^@sarn\/core-wasm(?=\?|$)/, replacement: coreModule.replace(/\.mjs$/, '.wasm') },
        ],
      },
      build: {
        outDir: dir,
        target: 'es2022',
        minify: false,
        lib: { entry: join(repoRoot, entry), formats: ['iife'], name: 'windowBenchPage', fileName: () => 'page.js' },
        rolldownOptions: { output: { codeSplitting: false } },
      },
    });
    return await readFile(join(dir, 'page.js'), 'utf8');
  } finally {
    await rm(dir, { recursive: true, force: true });
  }
}

