#!/usr/bin/env node
// The typing benchmark: the real sarn-time host (WebKitGTK, software rendering
// under Xvfb), driven by WebKitWebDriver, on a vault of 300 time entries and
// on the window benchmark's large vault (as many entries as the document
// limit holds, 18823 of them). For each text field of the time page, the time
// from a key press until the frame after it has painted (median over the
// keys typed), beside the timer's own field in the same window. Figures,
// never a test.
//
//   node bench/typing-bench.mjs [--keys=20]
import { pageScript } from './support/page-script.mjs';
import { startDesktop, startSession, waitFor } from '../tests/desktop/support/desktop.mjs';

const KEYS = Number(process.argv.find((arg) => arg.startsWith('--keys='))?.split('=')[1] ?? 20);
const TYPED = 'abcdefghijklmnopqrstuvwxyz'.repeat(4).slice(0, KEYS);

// The time page's text fields, by their labels; the Log time pane's open.
const TIMER_FIELD = 'What are you working on?';
const FIELDS = [
  TIMER_FIELD,
  'Timer tags',
  'Search entries',
  'Entry description',
  'Entry date',
  'Entry start time',
  'Entry end time',
  'Entry duration',
  'Entry tags',
];

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
};
const row = (label, value, beside = '') => console.log(`${label.padEnd(46)} ${value}${beside ? `   ${beside}` : ''}`);

const READY = `return document.querySelector('input[aria-label="${TIMER_FIELD}"]') !== null`;

// Each key press, from its event's time stamp until a task after the next
// frame: the frame that shows the key has painted by then.
const WATCH = `
  const field = document.querySelector('input[aria-label="' + arguments[0] + '"]');
  if (!field) return false;
  window.__paints = [];
  window.__watch?.abort();
  window.__watch = new AbortController();
  field.addEventListener('keydown', (event) => {
    const from = event.timeStamp;
    requestAnimationFrame(() => setTimeout(() => window.__paints.push(performance.now() - from), 0));
  }, { signal: window.__watch.signal });
  field.focus();
  return true;`;

async function openWindow(desktop) {
  const session = await startSession(desktop, { group: true });
  await session.setTimeouts({ script: 600000 });
  await waitFor(() => session.execute(READY).catch(() => false), { timeout: 180000, what: 'the timer' });
  return session;
}

/** Typing into each field of a window on the stored vault; answers the median per field. */
async function typeInEachField(desktop) {
  const session = await openWindow(desktop);
  try {
    await session.execute(
      `[...document.querySelectorAll('button')].find((b) => b.textContent.trim() === 'Log time')?.click();`,
    );
    await waitFor(() => session.execute(`return document.querySelector('input[aria-label="Entry description"]') !== null`), {
      what: 'Log time',
    });
    const medians = new Map();
    for (const label of FIELDS) {
      if (!(await session.execute(WATCH, [label]))) continue;
      await session.keys(...TYPED);
      const paints = await waitFor(
        () => session.execute(`return window.__paints.length >= ${TYPED.length} ? window.__paints : false`),
        { timeout: 120000, what: `the keys in ${label}` },
      );
      medians.set(label, median(paints));
      // Empty the field again, so it holds no half-typed value for the next one.
      await session.execute(
        `const f = document.querySelector('input[aria-label="' + arguments[0] + '"]');
         f.value = ''; f.dispatchEvent(new Event('input', { bubbles: true }));`,
        [label],
      );
    }
    return medians;
  } finally {
    await session.end();
  }
}

const script = await pageScript();
const desktop = await startDesktop();
try {
  console.log(`WebKitGTK window under Xvfb, software rendering; key press to painted frame, median of ${TYPED.length} keys`);
  for (const wanted of [300, 20000]) {
    const seeding = await openWindow(desktop);
    await seeding.execute(`${script}; return true;`);
    const seeded = await seeding.executeAsync(`return window.windowBench.seed(${wanted});`);
    await seeding.end();
    if (seeded.thrown) throw new Error(seeded.thrown);
    const medians = await typeInEachField(desktop);
    const timer = medians.get(TIMER_FIELD);
    console.log(`vault: ${seeded.records} records`);
    for (const [label, value] of medians) {
      const beside = label === TIMER_FIELD || timer === undefined ? '' : `timer field ${timer.toFixed(0)} ms`;
      row(`  ${label}`, `${value.toFixed(0).padStart(6)} ms`, beside);
    }
  }
} finally {
  await desktop.close();
}
