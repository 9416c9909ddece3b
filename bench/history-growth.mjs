#!/usr/bin/env node
// How a long history grows: vaults of realistic entries (bench/realistic-entries.mjs,
// its closed years in their volumes) at 5000, 20000, 50000 and 100000 entries,
// over the WebAssembly core under Node, called as the page calls it (arguments
// as JSON text, documents sealed with AES-GCM as the store seals them). For
// each size, medians in ms of:
//   - cold start to a usable timer: unseal the live document, the core's check
//     and open, the time page of the current week;
//   - save one op: a new entry prepared, its document sealed, adopted, and the
//     time page drawn again (also with every volume read, as after a search);
//   - the week sheet of the current week, of a closed-year week with its
//     volume open, and of that week the first time (its volume opened:
//     unsealed, checked against the live document, read by the views);
//   - a yearly report of the current year and of a closed year (its volume
//     open), and the closed year's project totals from the index alone;
//   - the palette's search over all years: a word found often (the newest
//     hits are live, no volume opened), one found nowhere the first time
//     (every volume opened) and once they are read;
//   - memory: the core's heap and the process's resident size with the live
//     document open, and with every volume read.
// Every read is the first after a change (a save runs before each), as a
// view reads after an edit. The generator keeps the end date's year (2026)
// and the one before open, so 5000 entries have no closed year yet.
// Figures, never a test.
//
//   node bench/history-growth.mjs [--sizes=5000,20000,50000,100000] [--runs=9]
//        [--module=build/wasm/out/sarn-core-node.cjs]
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import { createRequire } from 'node:module';
import os from 'node:os';
import path from 'node:path';
import { performance } from 'node:perf_hooks';
import { fileURLToPath } from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const option = (name, fallback) => process.argv.find((arg) => arg.startsWith(`--${name}=`))?.split('=')[1] ?? fallback;
const SIZES = option('sizes', '5000,20000,50000,100000').split(',').map(Number);
const RUNS = Number(option('runs', '9'));
const modulePath = path.resolve(option('module', process.env.SARN_CORE_MODULE ?? path.join(root, 'build/wasm/out/sarn-core-node.cjs')));
const END = '2026-12-31';
const TODAY = '2026-12-30';
const NOW = Date.parse('2026-12-30T11:00:00Z');
const CURRENT_WEEK = '2026-12-28';
const CLOSED_WEEK = '2024-06-17';
const CLOSED_YEAR = 2024;
const QUERY = 'invoice';
// Found in no entry: the search reads every year.
const RARE = 'quixotic';

// Each size runs in a process of its own (`--one=N` prints its row), so
// that its memory and cold start owe nothing to the sizes before it.
const ONE = Number(option('one', '0'));
if (!ONE) {
  const rows = [];
  for (const size of SIZES) {
    const run = spawnSync(process.execPath, [fileURLToPath(import.meta.url), `--one=${size}`, `--runs=${RUNS}`, `--module=${option('module', '')}`].filter((a) => !a.endsWith('=')), {
      encoding: 'utf8',
      stdio: ['ignore', 'pipe', 'inherit'],
      maxBuffer: 1 << 24,
    });
    if (run.status !== 0) throw new Error(`history-growth: ${size} entries failed`);
    rows.push(JSON.parse(run.stdout));
  }
  printTable(rows);
  process.exit(0);
}

const require = createRequire(import.meta.url);
const core = await require(modulePath)();
const encoder = new TextEncoder();
const decoder = new TextDecoder('utf-8', { fatal: true });

function heap(text) {
  const bytes = encoder.encode(text);
  const pointer = core._malloc(bytes.length + 1);
  core.HEAPU8.set(bytes, pointer);
  core.HEAPU8[pointer + bytes.length] = 0;
  return pointer;
}
/** One call with its arguments' JSON text; answers the reply's value. */
function callText(name, argsText) {
  const namePointer = heap(name);
  const argsPointer = heap(argsText);
  try {
    const reply = core._sarn_call(namePointer, argsPointer);
    try {
      const answer = JSON.parse(core.UTF8ToString(reply));
      if (!('ok' in answer)) throw new Error(`${name} failed: ${JSON.stringify(answer).slice(0, 300)}`);
      return answer.ok;
    } finally {
      core._sarn_free(reply);
    }
  } finally {
    core._free(namePointer);
    core._free(argsPointer);
  }
}
const callCore = (name, ...args) => callText(name, JSON.stringify(args));
/** The held document's text (the page lends these bytes to its sealing). */
function heldText(name, ...args) {
  const namePointer = heap(name);
  const argsPointer = heap(JSON.stringify(args));
  try {
    const reply = core._sarn_call_text(namePointer, argsPointer);
    try {
      const text = core.UTF8ToString(reply);
      if (!text.startsWith('=')) throw new Error(`${name} failed: ${text.slice(0, 300)}`);
      return text.slice(1);
    } finally {
      core._sarn_free(reply);
    }
  } finally {
    core._free(namePointer);
    core._free(argsPointer);
  }
}

const { subtle } = globalThis.crypto;
const key = await subtle.generateKey({ name: 'AES-GCM', length: 256 }, false, ['encrypt', 'decrypt']);
const seal = async (text) => {
  const iv = crypto.getRandomValues(new Uint8Array(12));
  return { iv, bytes: await subtle.encrypt({ name: 'AES-GCM', iv }, key, encoder.encode(text)) };
};
const unseal = async (sealed) => decoder.decode(await subtle.decrypt({ name: 'AES-GCM', iv: sealed.iv }, key, sealed.bytes));

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
};
async function timed(fn, runs = RUNS, before = async () => {}) {
  const wall = [];
  for (let i = 0; i < runs; i++) {
    await before();
    const t0 = performance.now();
    await fn(i);
    wall.push(performance.now() - t0);
  }
  return median(wall);
}

const page = (params) => callCore('sessionTimePage', { today: TODAY, ...params }, NOW);

function makeVault(count, dir) {
  const run = spawnSync('node', [path.join(root, 'bench/realistic-entries.mjs'), String(count), '--end', END, '--vault', dir], {
    encoding: 'utf8',
    maxBuffer: 1 << 26,
  });
  if (run.status !== 0) throw new Error(`realistic-entries ${count}: ${run.stderr}`);
  const live = fs.readFileSync(path.join(dir, 'live.json'), 'utf8');
  const volumes = new Map();
  for (const file of fs.readdirSync(path.join(dir, 'volumes')).sort()) {
    volumes.set(file.replace(/\.\d+\.json$/, ''), fs.readFileSync(path.join(dir, 'volumes', file), 'utf8'));
  }
  return { live, volumes };
}

/** The live document's projects alone, as the store checks a volume against them (web/store/backend.ts). */
const projectsOf = (liveText) => {
  const live = JSON.parse(liveText);
  return JSON.stringify({ recs: live.recs.filter((rec) => rec.type === 'project').map((rec) => ({ id: rec.id, type: rec.type })) });
};

/** Opens a volume as the store does: unseal, parse, check against the live document's projects, read by the views. */
async function openVolume(key, sealed, projects) {
  const text = await unseal(sealed);
  const volume = JSON.parse(text);
  callText('validateVolume', `[${text},${projects}]`);
  callText('sessionReadVolume', `[${JSON.stringify(key)},${text}]`);
  return volume;
}

const rssMiB = () => process.memoryUsage().rss / 1048576;
const heapMiB = () => core.HEAPU8.length / 1048576;

const rows = [];
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'sarn-history-'));
try {
  for (const size of [ONE]) {
    const dir = path.join(work, String(size));
    const { live, volumes } = makeVault(size, dir);
    const sealedLive = await seal(live);
    const sealedVolumes = new Map();
    for (const [key, text] of volumes) sealedVolumes.set(key, await seal(text));
    const closedKey = [...volumes.keys()].find((key) => key.startsWith(String(CLOSED_YEAR))) ?? null;
    const row = { size, volumes: volumes.size, liveMiB: live.length / 1048576 };

    // Cold start: unseal, check and open, the page with its timer.
    row.cold = await timed(async () => {
      const text = await unseal(sealedLive);
      callText('sessionOpen', `[${text},"time"]`);
      page({ view: 'timesheet', week: CURRENT_WEEK });
      callCore('sessionClose');
    });

    callText('sessionOpen', `[${live},"time"]`);
    row.heapLive = heapMiB();
    row.rssLive = rssMiB();
    let n = 0;
    const addOne = async () => {
      n += 1;
      const kept = callCore('sessionPrepareHeld', {
        opId: `tx-growth-${size}-${n}`,
        op: 'time.add',
        args: { id: `timeentry:growth-${size}-${n}`, fields: { date: '2026-12-29', minutes: 30, desc: `Saved ${n}`, tags: [], billable: false } },
        at: '2026-12-30T12:00:00',
        actor: { who: 'bench', device: 'web' },
      });
      if (!kept.document) throw new Error('nothing was prepared');
      await seal(heldText('sessionPreparedText'));
      callCore('sessionAdopt');
      page({ view: 'timesheet', week: CURRENT_WEEK });
    };
    row.save = await timed(addOne);

    row.weekCurrent = await timed(() => page({ view: 'timesheet', week: CURRENT_WEEK }), RUNS, addOne);
    const yearParams = (year) => ({ view: 'reports', from: `${year}-01-01`, to: `${year}-12-31` });
    row.yearCurrent = await timed(() => page(yearParams(2026)), RUNS, addOne);
    if (closedKey) {
      const liveNow = heldText('sessionDocumentText');
      const projects = projectsOf(liveNow);
      row.weekClosedFirst = await timed(
        async () => {
          await openVolume(closedKey, sealedVolumes.get(closedKey), projects);
          page({ view: 'timesheet', week: CLOSED_WEEK });
        },
        RUNS,
        async () => {
          callCore('sessionForgetVolume', closedKey);
          await addOne();
        },
      );
      row.weekClosed = await timed(() => page({ view: 'timesheet', week: CLOSED_WEEK }), RUNS, addOne);
      row.yearClosed = await timed(() => page(yearParams(CLOSED_YEAR)), RUNS, addOne);
      row.yearClosedIndex = await timed(() => callText('projectTotals', `[${liveNow},"${CLOSED_YEAR}-01-01","${CLOSED_YEAR}-12-31",${NOW}]`));
      callCore('sessionForgetVolume', closedKey);
    }

    // The palette's search as the shell makes it (web/workspace/TimeShell.svelte):
    // the held vault first; the volumes that could hold one of the newest 30
    // hits opened (every one when fewer were found), then the search again.
    // A word found often needs no volume; one found nowhere opens them all.
    const projects = projectsOf(heldText('sessionDocumentText'));
    const index = JSON.parse(heldText('sessionDocumentText')).volumes ?? [];
    const search = async (query) => {
      const hits = callCore('paletteSearch', { heldRev: callCore('sessionRev') }, query);
      const dates = hits.filter((hit) => hit.kind === 'entry').map((hit) => hit.detail);
      const from = dates.length < 30 ? '' : dates.reduce((a, b) => (b < a ? b : a));
      const wanted = index.filter((v) => !from || v.last >= from);
      if (wanted.length === 0) return hits;
      for (const v of wanted) await openVolume(v.key, sealedVolumes.get(v.key), projects);
      return callCore('paletteSearch', { heldRev: callCore('sessionRev') }, query);
    };
    const forgetAll = async () => {
      for (const key of sealedVolumes.keys()) callCore('sessionForgetVolume', key);
      await addOne();
    };
    row.searchCommon = await timed(() => search(QUERY), Math.min(RUNS, 5), forgetAll);
    row.hits = (await search(QUERY)).length;
    row.searchFirst = await timed(() => search(RARE), Math.min(RUNS, 5), forgetAll);
    await search(RARE);
    row.search = await timed(() => callCore('paletteSearch', { heldRev: callCore('sessionRev') }, RARE), RUNS, addOne);
    row.heapAll = heapMiB();
    row.rssAll = rssMiB();
    row.saveAllRead = await timed(addOne);
    for (const key of sealedVolumes.keys()) callCore('sessionForgetVolume', key);
    callCore('sessionClose');
    rows.push(row);
    fs.rmSync(dir, { recursive: true, force: true });
    console.error(`history-growth: ${size} entries done`);
  }
} finally {
  fs.rmSync(work, { recursive: true, force: true });
}

process.stdout.write(JSON.stringify(rows[0]));

function printTable(rows) {
  const f = (v) => (v === undefined ? '—' : v.toFixed(1));
  const base = rows[0];
  const ratio = (v, b) => (v === undefined || !b ? '—' : `${(v / b).toFixed(2)}×`);
  console.log(`Growth over ${RUNS} runs (medians, ms; WebAssembly core under Node ${process.version}); current week ${CURRENT_WEEK}, closed week ${CLOSED_WEEK}`);
  console.log(
    ['entries', 'volumes', 'live MiB', 'cold start', 'save', 'save, all read', 'week now', 'week closed', 'week closed 1st',
      'year now', 'year closed', 'year closed (index)', 'search common', 'search rare 1st', 'search rare', 'hits', 'heap MiB', 'heap all MiB', 'RSS MiB', 'RSS all MiB'].join(' | '),
  );
  for (const r of rows) {
    console.log(
      [r.size, r.volumes, f(r.liveMiB), f(r.cold), f(r.save), f(r.saveAllRead), f(r.weekCurrent), f(r.weekClosed), f(r.weekClosedFirst),
        f(r.yearCurrent), f(r.yearClosed), f(r.yearClosedIndex), f(r.searchCommon), f(r.searchFirst), f(r.search), r.hits, f(r.heapLive), f(r.heapAll), f(r.rssLive), f(r.rssAll)].join(' | '),
    );
  }
  const last = rows.at(-1);
  if (rows.length > 1) {
    console.log(`\nAt ${last.size} against ${base.size} entries (targets: cold start and save at most 1.2×):`);
    console.log(`  cold start ${ratio(last.cold, base.cold)}, save ${ratio(last.save, base.save)}`);
  }
  for (const r of rows) {
    console.log(
      `${r.size}: closed week ${ratio(r.weekClosed, r.weekCurrent)} of the current one (first time ${ratio(r.weekClosedFirst, r.weekCurrent)}), ` +
        `closed year ${ratio(r.yearClosed, r.yearCurrent)} of the current one (target 2×); search over all years "${QUERY}" ${f(r.searchCommon)} ms, "${RARE}" ${f(r.searchFirst)} ms the first time and ` +
        `${f(r.search)} ms once read (target 300 ms); heap +${f(r.heapAll - r.heapLive)} MiB with every volume read`,
    );
  }
}
