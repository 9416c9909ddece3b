#!/usr/bin/env node
// The window benchmark: the real sarn-time host (WebKitGTK, software rendering
// under Xvfb) on a temporary data folder holding a generated vault of 20000
// time entries, driven by WebKitWebDriver as the desktop tests drive it.
// Prints, each beside its floor or baseline from the same run:
//   - the host's own floor: a cold start of sarn-time showing a trivial page
//     (its development mode, pointed at a one-line page served here)
//   - cold start of the host to a usable timer (empty vault and large vault)
//   - saving one op, from the click until its write completed (median of 15),
//     beside AES-GCM over the document's bytes plus one IndexedDB put of them
//   - unlock once the key is known (unseal with its check, then open), beside
//     decrypt plus JSON.parse of the same text
//   - CPU of all the host's processes: a timer start, a stop, a running timer
//   - memory (PSS summed over the UI, web and network processes) with the
//     vault open, beside the same window showing an empty page
//   - a growth table: save, unlock and cold start at 1000, 5000, 10000 and
//     the full number of entries, with the cost per 1000 entries
// Figures, never a test.
//
//   node bench/window-bench.mjs [--entries=20000] [--runs=15] [--starts=3] [--compare] [--no-growth]
//   node bench/window-bench.mjs --history=5000,20000,50000,100000 [--runs=15] [--starts=3]
// --history measures a long history instead (see historyGrowth).
// --compare repeats the large vault's start, CPU and memory with accelerated
// compositing switched the other way (SARN_TIME_COMPOSITING), and with the
// web view's optimizing WebAssembly tier on (JSC_useOMGJIT=1; the host turns it off).
import { readFile, readdir } from 'node:fs/promises';
import { createServer } from 'node:http';
import { pageScript } from './support/page-script.mjs';
import { delay, startDesktop, startSession, waitFor } from '../tests/desktop/support/desktop.mjs';

const option = (name, fallback) =>
  Number(process.argv.find((arg) => arg.startsWith(`--${name}=`))?.split('=')[1] ?? fallback);
const ENTRIES = option('entries', 20000);
const RUNS = option('runs', 15);
const STARTS = option('starts', 3);
const COMPARE = process.argv.includes('--compare');
const GROWTH = !process.argv.includes('--no-growth');
const GROWTH_SIZES = [1000, 5000, 10000];
const TICKS_PER_SECOND = 100;

/**
 * Every step has a time limit: `work` (a promise, or a function answering
 * one) fails with an error naming the step once it takes longer than
 * `seconds`, rather than the benchmark waiting forever.
 */
async function step(what, work, seconds = 120) {
  let timer;
  const limit = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error(`window bench: ${what} took longer than ${seconds} s`)), seconds * 1000);
  });
  try {
    return await Promise.race([typeof work === 'function' ? work() : work, limit]);
  } finally {
    clearTimeout(timer);
  }
}

/** A page call of the benchmark's script (window.windowBench) within its limit; an error in the page fails it. */
async function inPage(session, what, call, seconds) {
  const result = await step(what, session.executeAsync(`return window.windowBench.${call};`), seconds);
  if (result?.thrown) throw new Error(`window bench: ${what}: ${result.thrown}`);
  return result;
}

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
};
const ms = (value) => `${value.toFixed(0).padStart(6)} ms`;
const row = (label, value, beside = '') => console.log(`${label.padEnd(46)} ${value}${beside ? `   ${beside}` : ''}`);

/** Every process below `pid` (the host under WebKitWebDriver, and its web view's processes). */
async function descendants(pid) {
  const parents = new Map();
  for (const name of await readdir('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = await readFile(`/proc/${name}/stat`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      parents.set(Number(name), Number(fields[1]));
    } catch {
      // gone meanwhile
    }
  }
  const found = [];
  const walk = (parent) => {
    for (const [child, of] of parents) if (of === parent) found.push(child), walk(child);
  };
  walk(pid);
  return found;
}

const ticksOf = (stat) => {
  const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
  return Number(fields[11]) + Number(fields[12]);
};

/** CPU time in ms used so far by all the given processes. */
async function cpuMs(pids) {
  let ticks = 0;
  for (const pid of pids) {
    try {
      ticks += ticksOf(await readFile(`/proc/${pid}/stat`, 'utf8'));
    } catch {
      // gone meanwhile
    }
  }
  return (ticks * 1000) / TICKS_PER_SECOND;
}

/**
 * CPU time in ms used so far by the web view's compiler threads: JavaScriptCore
 * names them "… Worklist Helper Thread", which the system shortens to its
 * last 15 characters.
 */
async function compilerMs(pids) {
  let ticks = 0;
  for (const pid of pids) {
    try {
      for (const tid of await readdir(`/proc/${pid}/task`)) {
        if ((await readFile(`/proc/${pid}/task/${tid}/comm`, 'utf8')).trim() !== 't Helper Thread') continue;
        ticks += ticksOf(await readFile(`/proc/${pid}/task/${tid}/stat`, 'utf8'));
      }
    } catch {
      // gone meanwhile
    }
  }
  return (ticks * 1000) / TICKS_PER_SECOND;
}

/** PSS in MiB summed over the given processes, with each process's name. */
async function pss(pids) {
  let total = 0;
  const parts = [];
  for (const pid of pids) {
    try {
      const rollup = await readFile(`/proc/${pid}/smaps_rollup`, 'utf8');
      const kb = Number(/^Pss:\s+(\d+)/m.exec(rollup)?.[1] ?? 0);
      const name = (await readFile(`/proc/${pid}/comm`, 'utf8')).trim();
      total += kb / 1024;
      if (kb > 4096) parts.push(`${name} ${(kb / 1024).toFixed(0)}`);
    } catch {
      // gone meanwhile
    }
  }
  return { total, parts: parts.join(', ') };
}

const USABLE = `
  const field = document.querySelector('input[aria-label="What are you working on?"]');
  const button = [...document.querySelectorAll('section[aria-label="Timer"] button')]
    .find((b) => (b.textContent.trim() === 'Start timer' || b.textContent.trim() === 'Stop timer') && !b.disabled);
  return (field ? !field.disabled : button?.textContent.trim() === 'Stop timer') && button ? performance.now() : null;`;

/** Starts the host and answers the session and the time until its timer was usable. */
async function coldStart(desktop) {
  const t0 = performance.now();
  const session = await step('starting the window', startSession(desktop, { group: true }));
  const usable = await waitFor(() => session.execute(USABLE).catch(() => null), { timeout: 180000, interval: 10, what: 'a usable timer' });
  return { session, wall: performance.now() - t0, inPage: usable };
}

/** STARTS cold starts; answers them and the last one's session, still open. */
async function coldStarts() {
  const starts = [];
  for (let i = 0; i < STARTS; i += 1) {
    const started = await coldStart(desktop);
    starts.push(started);
    if (i < STARTS - 1) await step('closing the window', started.session.end());
    else return { starts, session: started.session };
  }
}

/** CPU used by the host's processes over `seconds` after `action`; `compiling` is the compiler threads' share. */
async function cpuOver(pids, seconds, action = async () => {}) {
  const [before, compilingBefore] = [await cpuMs(pids), await compilerMs(pids)];
  await action();
  await delay(seconds * 1000);
  return { used: (await cpuMs(pids)) - before, compiling: (await compilerMs(pids)) - compilingBefore };
}

async function settle(seconds = 3) {
  await delay(seconds * 1000);
}

/**
 * The host's own floor: cold starts of sarn-time in development mode showing
 * a one-line page served on the development address, until that page runs.
 */
async function hostFloor() {
  const server = createServer((_request, response) => {
    response.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8' });
    response.end('<!doctype html><meta charset="utf-8"><title>floor</title><p>ready</p>');
  });
  await new Promise((resolve, reject) => server.once('error', reject).listen(5173, '127.0.0.1', resolve));
  try {
    const starts = [];
    for (let i = 0; i < STARTS; i += 1) {
      const t0 = performance.now();
      const session = await step('starting the window on the trivial page', startSession(desktop, { group: true, args: ['--dev'] }));
      await waitFor(() => session.execute(`return document.body?.textContent.includes('ready') ? true : null;`).catch(() => null), {
        timeout: 60000,
        interval: 10,
        what: 'the trivial page',
      });
      starts.push(performance.now() - t0);
      await step('closing the window', session.end());
    }
    return median(starts);
  } finally {
    await new Promise((resolve) => server.close(resolve));
  }
}

/** Replaces the app's vault with one of `n` entries through a window of its own. */
async function seedVault(n) {
  const session = await step('starting the window', startSession(desktop, { group: true }));
  await waitFor(() => session.execute(USABLE).catch(() => null), { timeout: 180000, interval: 10, what: 'a usable timer' });
  await inject(session);
  const seeded = await inPage(session, `seeding ${n} entries`, `seed(${n})`, 600);
  await step('closing the window', session.end());
  return seeded;
}

/** One row of the growth table: a cold start, saves through the buttons and the unlock, at `n` entries. */
async function growthRow(n, runs) {
  const seeded = await seedVault(n);
  const started = await coldStart(desktop);
  await inject(started.session);
  const saves = [];
  for (let i = 0; i < runs; i += 1) saves.push(...(await inPage(started.session, `save ${i + 1} at ${n} entries`, 'saves(1)', 60)));
  const store = await inPage(started.session, `the store's save and unlock at ${n} entries`, `store(${n}, 1, true)`, 600);
  await step('closing the window', started.session.end());
  return { entries: seeded.records, bytes: seeded.bytes, start: started.wall, save: m(saves, 'stored'), unlock: store[0].unseal + store[0].open };
}

function growthTable(rows) {
  console.log('growth (one cold start, medians of saves; unlock = unseal and check + open):');
  console.log(`${'records'.padStart(8)} ${'MiB'.padStart(5)} ${'save ms'.padStart(8)} ${'unlock ms'.padStart(10)} ${'start ms'.padStart(9)}`);
  for (const r of rows) {
    console.log(`${String(r.entries).padStart(8)} ${(r.bytes / 1048576).toFixed(2).padStart(5)} ${r.save.toFixed(0).padStart(8)} ${r.unlock.toFixed(0).padStart(10)} ${r.start.toFixed(0).padStart(9)}`);
  }
  const [a, b] = [rows[0], rows.at(-1)];
  const per = (key) => (((b[key] - a[key]) / (b.entries - a.entries)) * 1000).toFixed(1);
  console.log(`per 1000 records: save ${per('save')} ms, unlock ${per('unlock')} ms, cold start ${per('start')} ms`);
}

const script = await pageScript();
const desktop = await startDesktop();
const inject = (session) =>
  step('loading the benchmark into the page', async () => {
    await session.setTimeouts({ script: 600000 });
    await session.execute(`${script}; return true;`);
  });
const m = (samples, key) => median(samples.map((s) => s[key]));
const startButton = (label) =>
  `[...document.querySelectorAll('section[aria-label="Timer"] button')].find((b) => b.textContent.trim() === '${label}').click();`;

/** Cold starts on the large vault, then CPU and memory of the last window; answers its session. */
async function largeVaultWindow(records, emptyPage, floor) {
  const { starts, session } = await coldStarts();
  row(`cold start to a usable timer, ${records} records`, ms(m(starts, 'wall')), `of which in the page ${ms(m(starts, 'inPage')).trim()}; target at most the host floor + 600 ms = ${ms(floor + 600).trim()}`);
  await settle();
  const pids = await descendants(session.pgid);
  const memory = await pss(pids);
  row(`memory, vault of ${records} open`, `${memory.total.toFixed(0).padStart(6)} MiB`, `empty page ${emptyPage.total.toFixed(0)} MiB, +${(memory.total - emptyPage.total).toFixed(0)} MiB, target at most +60`);
  row('  processes (MiB)', memory.parts);

  // From a stopped timer, as a person starts their day.
  const running = await step('reading the timer', () => session.execute(`return [...document.querySelectorAll('section[aria-label="Timer"] button')].some((b) => b.textContent.trim() === 'Stop timer');`));
  if (running) {
    await step('stopping the running timer', () => session.execute(startButton('Stop timer')));
    await settle();
  }
  const { used: idle } = await cpuOver(pids, 5);
  const start = await cpuOver(pids, 3, () => step('starting the timer', () => session.execute(startButton('Start timer'))));
  const { used: ticking } = await cpuOver(pids, 10);
  // Ten seconds later: the stop is well past the timer's first second.
  const stop = await cpuOver(pids, 3, () => step('stopping the timer', () => session.execute(startButton('Stop timer'))));
  const idleRate = idle / 5;
  row('CPU idle, all processes', `${((idleRate / 1000) * 100).toFixed(1).padStart(6)} %`);
  row('CPU while a timer runs, all processes', `${((ticking / 10 / 1000) * 100).toFixed(1).padStart(6)} %`, 'target under 5% of a core');
  const compiling = (used) => `of which compiling in the web view ${ms(used.compiling).trim()}; `;
  row('CPU for a timer start (3 s after the click)', ms(start.used - idleRate * 3), `${compiling(start)}target under 300 ms`);
  row('CPU for a timer stop (3 s after the click)', ms(stop.used - idleRate * 3), `${compiling(stop)}target under 300 ms`);
  return session;
}

/**
 * The growth of a long history in the real window: for each number of
 * realistic entries, a vault folder made by bench/realistic-entries.mjs
 * (closed years in their volumes) is stored through a window, then cold
 * starts to a usable timer, saves through the buttons and the memory of the
 * window with the vault open, beside the window showing an empty page.
 */
async function historyGrowth(sizes) {
  const { mkdtemp, rm } = await import('node:fs/promises');
  const { spawnSync } = await import('node:child_process');
  const path = await import('node:path');
  const blank = await step('starting the window', startSession(desktop, { group: true }));
  const appUrl = await step('reading the page address', blank.url());
  await step('opening the empty page', blank.navigate(new URL('/not-a-page', appUrl).href));
  await settle(5);
  const emptyPage = (await pss(await descendants(blank.pgid))).total;
  await step('closing the window', blank.end());
  const rows = [];
  for (const n of sizes) {
    const dir = await mkdtemp('/tmp/sarn-history-window-');
    try {
      const made = spawnSync(process.execPath, ['bench/realistic-entries.mjs', String(n), '--vault', dir], { encoding: 'utf8' });
      if (made.status !== 0) throw new Error(`window bench: realistic entries: ${made.stderr}`);
      const session = await step('starting the window', startSession(desktop, { group: true }));
      await waitFor(() => session.execute(USABLE).catch(() => null), { timeout: 180000, interval: 10, what: 'a usable timer' });
      await inject(session);
      const parts = [['current', path.join(dir, 'live.json')], ...(await readdir(path.join(dir, 'volumes'))).map((f) => [f.replace(/\.\d+\.json$/, ''), path.join(dir, 'volumes', f)])];
      for (const [key, file] of parts) {
        await step(`handing over ${key}`, session.executeAsync('return window.windowBench.stage(arguments[0], arguments[1]);', [key, await readFile(file, 'utf8')]), 120);
      }
      const seeded = await inPage(session, `storing ${n} entries`, 'seedStaged()', 600);
      await step('closing the window', session.end());
      const { starts, session: last } = await coldStarts();
      await settle();
      const memory = (await pss(await descendants(last.pgid))).total;
      await inject(last);
      const saves = [];
      for (let i = 0; i < RUNS; i += 1) saves.push(...(await inPage(last, `save ${i + 1} at ${n} entries`, 'saves(1)', 60)));
      await step('closing the window', last.end());
      rows.push({ n, volumes: seeded.volumes, live: seeded.records, bytes: seeded.bytes, start: m(starts, 'wall'), save: m(saves, 'stored'), memory });
      console.error(`window bench: ${n} entries done: ${JSON.stringify(rows.at(-1))}`);
    } finally {
      await rm(dir, { recursive: true, force: true });
    }
  }
  console.log(`long history in the real window (medians of ${STARTS} cold starts and ${RUNS} saves; memory PSS, empty page ${emptyPage.toFixed(0)} MiB):`);
  console.log(['entries', 'volumes', 'live records', 'live MiB', 'cold start ms', 'save ms', 'memory MiB', 'over empty page'].join(' | '));
  for (const r of rows) {
    console.log([r.n, r.volumes, r.live, (r.bytes / 1048576).toFixed(2), r.start.toFixed(0), r.save.toFixed(0), r.memory.toFixed(0), `+${(r.memory - emptyPage).toFixed(0)}`].join(' | '));
  }
  const [a, b] = [rows[0], rows.at(-1)];
  if (rows.length > 1) console.log(`at ${b.n} against ${a.n}: cold start ${(b.start / a.start).toFixed(2)}×, save ${(b.save / a.save).toFixed(2)}× (targets at most 1.2×); memory +${(b.memory - emptyPage).toFixed(0)} MiB over the empty page (target at most +60)`);
}

const HISTORY = process.argv.find((arg) => arg.startsWith('--history='))?.split('=')[1];
if (HISTORY) {
  try {
    await historyGrowth(HISTORY.split(',').map(Number));
  } finally {
    await desktop.close();
  }
  process.exit(0);
}

try {
  const compositing = () => (desktop.env.SARN_TIME_COMPOSITING === '1' ? 'compositing on' : 'compositing off');
  console.log(`WebKitGTK window under Xvfb, software rendering, ${compositing()}; medians`);

  const floorStart = await hostFloor();
  row('host floor: cold start showing a trivial page', ms(floorStart));

  // The window showing an empty page: the host's own "not found" page,
  // opened at once, before the app has done any work.
  const blank = await step('starting the window', startSession(desktop, { group: true }));
  const appUrl = await step('reading the page address', blank.url());
  await step('opening the empty page', blank.navigate(new URL('/not-a-page', appUrl).href));
  await settle(5);
  const emptyPage = await pss(await descendants(blank.pgid));
  await step('closing the window', blank.end());
  row('memory, the window showing an empty page', `${emptyPage.total.toFixed(0).padStart(6)} MiB`);

  // An empty vault: cold starts, then the memory of the window.
  const { starts: emptyStarts, session: first } = await coldStarts();
  row('cold start to a usable timer, empty vault', ms(m(emptyStarts, 'wall')), `of which in the page ${ms(m(emptyStarts, 'inPage')).trim()}`);
  await settle();
  const emptyVault = await pss(await descendants(first.pgid));
  row('memory, empty vault open', `${emptyVault.total.toFixed(0).padStart(6)} MiB`, `+${(emptyVault.total - emptyPage.total).toFixed(0)} MiB over the empty page`);
  await inject(first);
  const seeded = await inPage(first, `seeding ${ENTRIES} entries`, `seed(${ENTRIES})`, 600);
  await step('closing the window', first.end());
  console.log(`vault: ${seeded.records} records, ${(seeded.bytes / 1048576).toFixed(2)} MiB document`);

  const session = await largeVaultWindow(seeded.records, emptyPage, floorStart);

  // Saves through the buttons beside the floor, in the page.
  await inject(session);
  // One call a sample: a slow machine stays within the driver's time limits.
  const samples = async (call) => {
    const all = [];
    for (let i = 0; i < RUNS; i += 1) all.push(...(await inPage(session, `${call} sample ${i + 1}`, `${call}(1)`, 60)));
    return all;
  };
  const saves = await samples('saves');
  const floor = await samples('floor');
  await step('closing the window', session.end());
  const floorTotal = m(floor, 'encrypt') + m(floor, 'put');
  row('save one op, click until stored', ms(m(saves, 'stored')), `floor ${ms(floorTotal).trim()} (encrypt ${m(floor, 'encrypt').toFixed(0)} + put ${m(floor, 'put').toFixed(0)}), ratio ${(m(saves, 'stored') / floorTotal).toFixed(2)}x, target 1.5x`);
  row('save one op, click until shown', ms(m(saves, 'shown')));

  // The store benchmark's split and the unlock, in a fresh window of its own.
  const split = await coldStart(desktop);
  await inject(split.session);
  const store = await inPage(split.session, `the store's saves and unlock at ${ENTRIES} entries`, `store(${ENTRIES}, ${RUNS}, true)`, 900);
  await step('closing the window', split.session.end());
  const storeFloor = m(store, 'floorSeal') + m(store, 'floorIdb');
  row('save one op through the store, dispatch until stored', ms(m(store, 'total')), `floor ${ms(storeFloor).trim()}, ratio ${(m(store, 'total') / storeFloor).toFixed(2)}x`);
  row('  split', `core ${m(store, 'core').toFixed(0)} ms, seal ${m(store, 'seal').toFixed(0)} ms, IndexedDB ${m(store, 'idb').toFixed(0)} ms; floor seal ${m(store, 'floorSeal').toFixed(0)} ms, put ${m(store, 'floorIdb').toFixed(0)} ms`);
  const unlockTotal = store[0].unseal + store[0].open;
  const unlockFloor = store[0].floorDecrypt + store[0].floorParse;
  row('unlock: unseal and check + open', ms(unlockTotal), `floor decrypt + JSON.parse ${ms(unlockFloor).trim()}, ratio ${(unlockTotal / unlockFloor).toFixed(2)}x, target 2x`);
  row('  split', `unseal and check ${store[0].unseal.toFixed(0)} ms, open ${store[0].open.toFixed(0)} ms; decrypt ${store[0].floorDecrypt.toFixed(0)} ms, parse ${store[0].floorParse.toFixed(0)} ms`);

  if (COMPARE) {
    desktop.env.SARN_TIME_COMPOSITING = desktop.env.SARN_TIME_COMPOSITING === '1' ? '0' : '1';
    console.log(`the same vault, ${compositing()}:`);
    await step(`the same vault, ${compositing()}`, async () => (await largeVaultWindow(seeded.records, emptyPage, floorStart)).end(), 600);
    desktop.env.SARN_TIME_COMPOSITING = desktop.env.SARN_TIME_COMPOSITING === '1' ? '0' : '1';
    // The host turns JavaScriptCore's optimizing WebAssembly tier off (it
    // compiles the core's hot functions again and again as they warm up);
    // the same window with it on.
    desktop.env.JSC_useOMGJIT = '1';
    console.log(`the same vault, ${compositing()}, WebAssembly with its optimizing tier (JSC_useOMGJIT=1):`);
    await step('the same vault with the optimizing tier', async () => (await largeVaultWindow(seeded.records, emptyPage, floorStart)).end(), 600);
    delete desktop.env.JSC_useOMGJIT;
  }

  if (GROWTH) {
    const rows = [];
    for (const n of GROWTH_SIZES) rows.push(await growthRow(n, 5));
    rows.push(await growthRow(ENTRIES, 5));
    growthTable(rows);
  }
} finally {
  await desktop.close();
}
