#!/usr/bin/env node
// The typing benchmark: the real sarn-time host (WebKitGTK, software rendering
// under Xvfb), driven by WebKitWebDriver, on a vault of 300 time entries and
// on the window benchmark's large vault (as many entries as the document
// limit holds, 18823 of them). For each text field of the time page, the
// report's From and To fields and the text fields of Settings, the time from
// a key press until the frame after it has painted (median over the keys
// typed), beside the timer's own field in the same window. Figures, never a
// test.
//
//   node bench/typing-bench.mjs [--keys=20] [--entries=300,20000]
import { pageScript } from './support/page-script.mjs';
import { startDesktop, startSession, waitFor } from '../tests/desktop/support/desktop.mjs';

const KEYS = Number(process.argv.find((arg) => arg.startsWith('--keys='))?.split('=')[1] ?? 20);
const TYPED = 'abcdefghijklmnopqrstuvwxyz'.repeat(4).slice(0, KEYS);
const ENTRIES = (process.argv.find((arg) => arg.startsWith('--entries='))?.split('=')[1] ?? '300,20000')
  .split(',')
  .map(Number);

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

// Where the other fields are: the place to open first, and what is typed (a
// date into a date field, key by key).
const PLACES = [
  // A range over the seeded entries (from 2020 on), each field emptied
  // first; From keeps its date while To is typed.
  {
    open: `location.hash = '#/time?view=reports'; return true;`,
    fields: ['Report from', 'Report to'],
    typed: { 'Report from': '2020-06-01', 'Report to': '2020-06-30' },
    keep: true,
  },
  {
    open: `[...document.querySelectorAll('button')].find((b) => b.getAttribute('aria-label') === 'Settings')?.click(); return true;`,
    fields: ['Your name or business', 'Address', 'Email', 'IBAN'],
  },
];

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
};
const row = (label, value, beside = '') => console.log(`${label.padEnd(46)} ${value}${beside ? `   ${beside}` : ''}`);

const READY = `return document.querySelector('input[aria-label="${TIMER_FIELD}"]') !== null`;

// A field by its own label, or by the text of the label around it.
const FIND = `
  const find = (name) =>
    document.querySelector('input[aria-label="' + name + '"], textarea[aria-label="' + name + '"]') ??
    [...document.querySelectorAll('label')]
      .find((label) => label.querySelector('span')?.textContent.trim() === name)
      ?.querySelector('input, textarea') ?? null;`;

// Each key press, from its event's time stamp until a task after the next
// frame: the frame that shows the key has painted by then.
const WATCH = `${FIND}
  const field = find(arguments[0]);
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

const EMPTY = `${FIND}
  const f = find(arguments[0]);
  f.value = ''; f.dispatchEvent(new Event('input', { bubbles: true }));
  return true;`;

/**
 * Types `typed` into the field named `label`; answers the median time per
 * key. The field is emptied afterwards (with `keep`, before instead: its
 * value then stays for the next field).
 */
async function typeInto(session, label, typed, keep = false) {
  if (!(await session.execute(WATCH, [label]))) return undefined;
  if (keep) {
    await session.execute(EMPTY, [label]);
    await new Promise((settled) => setTimeout(settled, 1000));
  }
  await session.keys(...typed);
  const paints = await waitFor(
    () => session.execute(`return window.__paints.length >= ${typed.length} ? window.__paints : false`),
    { timeout: 120000, what: `the keys in ${label}` },
  );
  // No half-typed value stays for the next field.
  if (!keep) await session.execute(EMPTY, [label]);
  return median(paints);
}

/**
 * Typing into each field of a window on the stored vault, the time page's in
 * one window and each other place's in a window of its own; answers the
 * median per field.
 */
async function typeInEachField(desktop) {
  const medians = new Map();
  const session = await openWindow(desktop);
  try {
    await session.execute(
      `[...document.querySelectorAll('button')].find((b) => b.textContent.trim() === 'Log time')?.click();`,
    );
    await waitFor(() => session.execute(`return document.querySelector('input[aria-label="Entry description"]') !== null`), {
      what: 'Log time',
    });
    for (const label of FIELDS) {
      const value = await typeInto(session, label, TYPED);
      if (value !== undefined) medians.set(label, value);
    }
  } finally {
    await session.end();
  }
  for (const place of PLACES) {
    const other = await openWindow(desktop);
    try {
      await other.execute(place.open);
      await waitFor(() => other.execute(`${FIND} return find(arguments[0]) !== null`, [place.fields[0]]), {
        timeout: 120000,
        what: place.fields[0],
      });
      for (const label of place.fields) {
        const value = await typeInto(other, label, place.typed?.[label] ?? TYPED, place.keep);
        if (value !== undefined) medians.set(label, value);
      }
    } finally {
      await other.end();
    }
  }
  return medians;
}

const script = await pageScript();
const desktop = await startDesktop();
try {
  console.log(`WebKitGTK window under Xvfb, software rendering; key press to painted frame, median of the keys typed`);
  for (const wanted of ENTRIES) {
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
