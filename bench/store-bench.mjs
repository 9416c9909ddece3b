#!/usr/bin/env node
// Store benchmark: `dispatch` of one op until it is stored, on vaults of 1000
// and 20000 records, in headless Chromium with real IndexedDB and Web Crypto.
// Prints the median split into core, sealing and IndexedDB time, the platform
// floor (sealing and storing the same bytes with no core work) and the ratio
// of the whole to that floor. With the core, the large vault holds as many
// time entries as fit under the 5 MB document limit (fewer than 20000: the
// size limit binds first); the records column shows the count used.
//
//   node bench/store-bench.mjs [--engine=core|test] [--iterations=N]
//
// `core` (the default) runs the WebAssembly core from build/wasm/out (or
// SARN_CORE_MODULE); `test` runs the storage tests' stand-in engine, which
// measures the storage path alone.
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { bundle } from '../tests/browser/store/harness.mjs';
import { launchBrowser, serve } from '../tests/browser/support/browser.mjs';

const option = (name, fallback) =>
  process.argv.find((arg) => arg.startsWith(`--${name}=`))?.split('=')[1] ?? fallback;
const useCore = option('engine', 'core') === 'core';
const iterations = Number(option('iterations', '15'));

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
};

const dir = await mkdtemp(join(tmpdir(), 'sarn-store-bench-'));
const server = await (async () => {
  await bundle('bench/store-bench-entry.ts', dir);
  return serve({ root: dir });
})();
const browser = await launchBrowser();
try {
  const page = await (await browser.newContext()).newPage();
  page.on('pageerror', (error) => console.error('page error:', error));
  await page.goto(server.appUrl('/'));
  await page.waitForFunction(() => document.body?.dataset.ready === 'true');
  console.log(`engine: ${useCore ? 'WebAssembly core' : 'stand-in (storage path only)'}; ${iterations} runs each; medians in ms`);
  console.log('records   bytes      total    core    seal     idb  | floor: seal     idb   total | ratio');
  for (const n of [1000, 20000]) {
    const samples = await page.evaluate(([count, runs, core]) => window.storeBench.run(count, runs, core), [
      n,
      iterations,
      useCore,
    ]);
    const m = (key) => median(samples.map((s) => s[key]));
    const floor = median(samples.map((s) => s.floorSeal + s.floorIdb));
    const fmt = (v, w = 7) => v.toFixed(1).padStart(w);
    console.log(
      `${String(samples[0].records).padStart(7)} ${String(m('bytes')).padStart(8)} ${fmt(m('total'), 9)} ${fmt(m('core'))} ${fmt(m('seal'))} ${fmt(m('idb'))}  |        ${fmt(m('floorSeal'))} ${fmt(m('floorIdb'))} ${fmt(floor)} | ${(m('total') / floor).toFixed(2)}x`,
    );
    const unlock = m('unseal') + m('open');
    const unlockFloor = m('floorDecrypt') + m('floorParse');
    console.log(
      `         unlock: unseal and check ${m('unseal').toFixed(1)} ms, core open ${m('open').toFixed(1)} ms | floor: decrypt ${m('floorDecrypt').toFixed(1)}, JSON.parse ${m('floorParse').toFixed(1)} | ratio ${(unlock / unlockFloor).toFixed(2)}x`,
    );
  }
} finally {
  await browser.close();
  await server.close();
  await rm(dir, { recursive: true, force: true });
}
