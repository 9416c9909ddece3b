#!/usr/bin/env node
// The reports window benchmark: the real sarn-time host (WebKitGTK, software
// rendering under Xvfb) on a vault of realistic entries (bench/realistic-
// entries.mjs: projects, descriptions, tags), driven by WebKitWebDriver. The
// reports panel covers the vault's whole range; each change of its grouping
// is timed from the change until the frame after it has painted, and split
// into the core's answers (grouped report, entries table), the rest of the
// page's script, layout, and paint. Then the entries table: frames while it
// scrolls, and a sort by each of a few columns. Medians; figures, never a
// test.
//
//   node bench/reports-window-bench.mjs [--entries=8953,18823] [--runs=7] [--screenshots=DIR] [--hide=SELECTOR]
//     [--hide-rule=RULE] [--idle=MS] [--callbacks]
// A vault larger than the document limit holds is cut to the newest entries
// that fit (the figures name the count).
import { execFileSync } from 'node:child_process';
import { mkdtemp, readFile, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join, resolve, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { pageScript } from './support/page-script.mjs';
import { startDesktop, startSession, waitFor } from '../tests/desktop/support/desktop.mjs';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '..');
const arg = (name, fallback) => process.argv.find((a) => a.startsWith(`--${name}=`))?.split('=')[1] ?? fallback;
const SIZES = arg('entries', '8953,18823').split(',').map(Number);
const RUNS = Number(arg('runs', 7));
const SHOTS = arg('screenshots', '');
// --hide=SELECTOR[,SELECTOR]: the same runs with those parts of the page not
// displayed, to see what their drawing costs.
const HIDE = arg('hide', '');
const HIDE_RULE = arg('hide-rule', 'display: none');
// --idle=MS: the page left idle that long before each change (is a cost left
// over from the change before?).
const IDLE = Number(arg('idle', 0));
// --callbacks: name the page's callbacks that ran longer than 3 ms in each
// change's frame, with when the script, layout, first frame callback and
// the frame ended.
const CALLBACKS = process.argv.includes('--callbacks');

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
};
const f = (v) => `${v.toFixed(1).padStart(7)} ms`;
const row = (label, value, beside = '') => console.log(`${label.padEnd(44)} ${value}${beside ? `   ${beside}` : ''}`);

/** The realistic records for `n` entries ending with 2026: projects, then entries newest first. */
async function records(n) {
  const dir = await mkdtemp(join(tmpdir(), 'sarn-reports-bench-'));
  try {
    const file = join(dir, 'records.json');
    const out = execFileSync('node', [join(root, 'bench/realistic-entries.mjs'), String(n), '--end', '2026-12-31', '--json', file], { encoding: 'utf8' });
    const { projects, entries } = JSON.parse(await readFile(file, 'utf8'));
    return { text: JSON.stringify([...projects, ...entries.reverse()]), span: JSON.parse(out) };
  } finally {
    await rm(dir, { recursive: true, force: true });
  }
}

const READY = `return document.querySelector('input[aria-label="What are you working on?"]') !== null`;

async function openWindow(desktop) {
  const session = await startSession(desktop, { group: true });
  await session.setTimeouts({ script: 600000 });
  await waitFor(() => session.execute(READY).catch(() => false), { timeout: 180000, what: 'the timer' });
  return session;
}

const FILL = `const field = document.querySelector('input[aria-label="' + arguments[0] + '"]');
  if (!field) return false;
  field.value = arguments[1];
  field.dispatchEvent(new Event('input', { bubbles: true }));
  field.dispatchEvent(new Event('change', { bubbles: true }));
  return true;`;

async function call(session, body) {
  const result = await session.executeAsync(`return window.reportsBench.${body};`);
  if (result?.thrown) throw new Error(`${body}: ${result.thrown}`);
  return result;
}

function screenshot(desktop, name) {
  if (!SHOTS) return;
  execFileSync('import', ['-window', 'root', join(SHOTS, `${name}.png`)], { env: desktop.env });
}

// The groupings timed, each from the one before (the first from the default).
const CHANGES = [
  ['Then by', 'description', 'project → project, then description'],
  ['Then by', '', 'project, then description → project'],
  ['Group by', 'tag', 'project → tag'],
  ['Then by', 'day', 'tag → tag, then day'],
  ['Group by', 'project', 'tag, then day → project, then day'],
  ['Then by', '', 'project, then day → project'],
];

const script = await pageScript('bench/reports-bench-page.ts');
const desktop = await startDesktop();
try {
  console.log('WebKitGTK window under Xvfb, software rendering; change until the frame after it painted, medians');
  for (const wanted of SIZES) {
    const { text, span } = await records(wanted);
    const seeding = await openWindow(desktop);
    await seeding.execute(`${script}; return true;`);
    const seeded = await call(seeding, `seed(${JSON.stringify(text)})`);
    await seeding.end();

    const session = await openWindow(desktop);
    await session.execute(`${script}; return true;`);
    await session.execute(`location.hash = '#/time?view=reports'; return true;`);
    if (HIDE) await session.execute(`const style = document.createElement('style'); style.textContent = arguments[0] + ' { ' + arguments[1] + ' !important; }'; document.head.append(style); return true;`, [HIDE, HIDE_RULE]);
    await waitFor(() => session.execute(`return document.querySelector('select[aria-label="Group by"]') !== null`), { timeout: 60000, what: 'the reports panel' });
    await session.execute(FILL, ['Report from', span.first]);
    await session.execute(FILL, ['Report to', span.last]);
    await waitFor(() => session.execute(`return document.querySelector('.detail .scroller') !== null`), { timeout: 60000, what: 'the entries table' });
    console.log(`vault: ${seeded.entries} of ${wanted} entries (${(seeded.bytes / 1048576).toFixed(2)} MiB), report ${span.first} to ${span.last}`);

    if (CALLBACKS) await session.execute('return window.reportsBench.watch()');
    const samples = new Map(CHANGES.map(([, , label]) => [label, []]));
    for (let run = 0; run < RUNS; run += 1) {
      for (const [select, value, label] of CHANGES) samples.get(label).push(await call(session, `choose(${JSON.stringify(select)}, ${JSON.stringify(value)}, ${IDLE})`));
      if (run === 0) {
        await call(session, `choose('Then by', 'description')`);
        screenshot(desktop, `reports-${seeded.entries}-project-description`);
        await call(session, `choose('Then by', '')`);
      }
    }
    for (const [label, list] of samples) {
      const core = median(list.map((s) => s.core['report groups'] ?? 0));
      const table = median(list.map((s) => s.core['report table'] ?? 0));
      const total = median(list.map((s) => s.total));
      if (CALLBACKS) console.log(`    ${label}: ${list.map((s) => `ends ${s.marks.join('/')} ms; ${s.slow.join(', ') || 'no long callback'}`).join(' | ')}`);
      row(`  ${label}`, f(total), `after the core's answers ${f(total - core - table).trim()} (core: groups ${core.toFixed(1)}, table ${table.toFixed(1)}; script ${median(list.map((s) => s.script - (s.core['report groups'] ?? 0) - (s.core['report table'] ?? 0))).toFixed(1)}, layout ${median(list.map((s) => s.layout)).toFixed(1)}, paint ${median(list.map((s) => s.paint)).toFixed(1)}; ${list[0].rows} rows, ${list[0].early} once the script ran)`);
    }


    if (process.env.STAMPS) console.log(JSON.stringify(await session.execute('return window.__stamps')));
    const frames = await call(session, `scrollTable(180, 40)`);
    row('  entries table, a frame per 180 px scrolled', f(median(frames)), `slowest ${f(Math.max(...frames)).trim()}`);
    for (const column of ['Duration', 'Project', 'Description', 'Date']) {
      const sorts = [];
      for (let run = 0; run < 3; run += 1) sorts.push(await call(session, `sortBy(${JSON.stringify(column)})`));
      row(`  entries table, sort by ${column.toLowerCase()}`, f(median(sorts.map((s) => s.total))), `core ${median(sorts.map((s) => s.core['report table'] ?? 0)).toFixed(1)} ms`);
    }
    screenshot(desktop, `reports-${seeded.entries}-table`);
    await session.end();
  }
} finally {
  await desktop.close();
}
