// The page side of the reports window benchmark, injected into the running
// app: it stores a vault made of given records under the app's own device
// access, and times a change of the reports panel's choices from the change
// until the frame after it has painted, split into the core's answers (the
// panel's User Timing measures), the page's script, layout and paint.
import { loadCore } from '../web/engine/core';
import { createCoreEngine } from '../web/engine/core-engine';
import { documentBytesOf } from '../web/engine/engine';
import type { VaultDocument } from '../web/engine/types';
import { openVaultDb, readCurrent, readDeviceAccess, writeCurrent } from '../web/store/db';
import { MAX_DOCUMENT_BYTES, sealDocument } from '../web/store/envelope';

const KIND = 'time';

/**
 * Replaces the stored vault with the seed vault plus `records` (projects
 * first), cut to what the document limit holds with room for a few writes.
 */
async function seed(recordsText: string): Promise<{ records: number; entries: number; bytes: number }> {
  await loadCore();
  const engine = createCoreEngine();
  const document = engine.seedVault();
  const records = JSON.parse(recordsText) as NonNullable<VaultDocument['recs']>;
  let bytes = JSON.stringify(document).length;
  let entries = 0;
  for (const record of records) {
    const size = JSON.stringify(record).length + 1;
    if (bytes + size > MAX_DOCUMENT_BYTES - 256 * 1024) break;
    document.recs!.push(record);
    bytes += size;
    if (record.type === 'timeentry') entries += 1;
  }
  const text = JSON.stringify(document);
  const db = await openVaultDb(KIND);
  const access = await readDeviceAccess(db);
  const current = await readCurrent(db);
  if (!access || !current) throw new Error('the app has no unprotected vault yet');
  await writeCurrent(db, current, await sealDocument(documentBytesOf(text), access.key, access.salt, KIND), null);
  db.close();
  return { records: document.recs!.length, entries, bytes: new TextEncoder().encode(text).length };
}

const frame = () => new Promise<number>((resolve) => requestAnimationFrame(() => setTimeout(() => resolve(performance.now()), 0)));

/** The named core measures that ended after `since`, summed per name. */
function coreSince(since: number): Record<string, number> {
  const sums: Record<string, number> = {};
  for (const entry of performance.getEntriesByType('measure')) {
    if (entry.startTime < since || !entry.name.startsWith('report ')) continue;
    sums[entry.name] = (sums[entry.name] ?? 0) + entry.duration;
  }
  return sums;
}

interface Timing {
  total: number;
  script: number;
  layout: number;
  paint: number;
  core: Record<string, number>;
  rows: number;
  /** The rows drawn once the change's script has run. */
  early: number;
  /** With watch() on: the script that ran long after the change, and when. */
  slow: string[];
  /** When the script, layout, first frame callback and the frame ended, after the change. */
  marks: string[];
}

/** Chooses `value` in the select labelled `label`; answers the timing of the repaint. */
async function choose(label: string, value: string, idle = 0): Promise<Timing> {
  const select = document.querySelector<HTMLSelectElement>(`select[aria-label="${label}"]`);
  if (!select) throw new Error(`no select ${label}`);
  if (idle > 0) await new Promise((resolve) => setTimeout(resolve, idle));
  await frame();
  const t0 = performance.now();
  select.value = value;
  select.dispatchEvent(new Event('change', { bubbles: true }));
  // The panel's updates run in a microtask queued by the change.
  await new Promise<void>((resolve) => queueMicrotask(resolve));
  await Promise.resolve();
  const t1 = performance.now();
  const early = document.querySelectorAll('table.groups tr').length;
  // The report laid out: the place of its last line (the body's own size
  // does not move, so asking for it lays nothing out).
  const last = document.querySelector('.report .footnote');
  if (!last) throw new Error('no report footnote');
  void last.getBoundingClientRect().bottom;
  const t2 = performance.now();
  const stamps: Record<string, number> = {};
  const channel = new MessageChannel();
  channel.port1.onmessage = () => (stamps.task = performance.now() - t2);
  channel.port2.postMessage(0);
  requestAnimationFrame(() => (stamps.raf = performance.now() - t2));
  const t3 = await frame();
  channel.port1.close();
  (window as unknown as { __stamps: unknown[] }).__stamps ??= [];
  (window as unknown as { __stamps: unknown[] }).__stamps.push(stamps);
  return {
    total: t3 - t0,
    script: t1 - t0,
    layout: t2 - t1,
    paint: t3 - t2,
    core: coreSince(t0),
    rows: document.querySelectorAll('table.groups tr').length,
    early,
    slow: slow.filter((s) => s.at >= t0).map((s) => `${s.kind} +${(s.at - t0).toFixed(0)} ${s.ms.toFixed(0)}ms`),
    marks: [t1 - t0, t2 - t0, (stamps.raf ?? 0) + t2 - t0, t3 - t0].map((v) => v.toFixed(0)),
  };
}

/** Scrolls the entries table by `step` px `times` times, a frame each; answers each frame's time. */
async function scrollTable(step: number, times: number): Promise<number[]> {
  const scroller = document.querySelector<HTMLElement>('.detail .scroller');
  if (!scroller) throw new Error('no entries table');
  const out: number[] = [];
  await frame();
  for (let i = 0; i < times; i += 1) {
    const t0 = performance.now();
    scroller.scrollTop += step;
    scroller.dispatchEvent(new Event('scroll'));
    out.push((await frame()) - t0);
  }
  return out;
}

/** Presses the sort button of the entries table's column `label`; answers the repaint's timing. */
async function sortBy(label: string): Promise<{ total: number; core: Record<string, number> }> {
  const button = [...document.querySelectorAll<HTMLButtonElement>('.detail thead button')].find((b) =>
    b.textContent?.trim().startsWith(label),
  );
  if (!button) throw new Error(`no column ${label}`);
  await frame();
  const t0 = performance.now();
  button.click();
  const t1 = await frame();
  return { total: t1 - t0, core: coreSince(t0) };
}

// With watch() on, the page's frame callbacks, timers, microtasks and event
// listeners that run longer than 3 ms are noted, so a change's timing can
// name the script that ran in its frame.
const slow: { kind: string; ms: number; at: number }[] = [];
const wrap = <F extends (...a: never[]) => unknown>(kind: string, fn: F): F =>
  function (this: unknown, ...args: never[]) {
    const t = performance.now();
    try {
      return fn.apply(this, args);
    } finally {
      const ms = performance.now() - t;
      if (ms > 3) slow.push({ kind, ms, at: t });
    }
  } as unknown as F;

function watch(): boolean {
  const raf = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = (cb) => raf(wrap('frame callback', cb));
  const timeout = window.setTimeout.bind(window);
  window.setTimeout = ((cb: TimerHandler, ms?: number, ...rest: unknown[]) =>
    timeout(typeof cb === 'function' ? wrap(`timer ${ms ?? 0}`, cb as () => void) : cb, ms, ...rest)) as typeof setTimeout;
  const microtask = window.queueMicrotask.bind(window);
  window.queueMicrotask = (cb) => microtask(wrap('microtask', cb));
  const add = EventTarget.prototype.addEventListener;
  const remove = EventTarget.prototype.removeEventListener;
  const wrapped = new WeakMap<object, EventListener>();
  EventTarget.prototype.addEventListener = function (this: EventTarget, type: string, listener: EventListenerOrEventListenerObject | null, options?: boolean | AddEventListenerOptions) {
    if (typeof listener !== 'function') return add.call(this, type, listener, options);
    let w = wrapped.get(listener);
    if (!w) wrapped.set(listener, (w = wrap(`${type} listener`, listener as never)));
    return add.call(this, type, w, options);
  };
  EventTarget.prototype.removeEventListener = function (this: EventTarget, type: string, listener: EventListenerOrEventListenerObject | null, options?: boolean | EventListenerOptions) {
    return remove.call(this, type, (listener && wrapped.get(listener)) ?? listener, options);
  };
  const host = (window as unknown as { webkit?: { messageHandlers?: Record<string, { postMessage: (m: unknown) => unknown }> } }).webkit?.messageHandlers?.sarnInvoke;
  if (host) {
    const post = host.postMessage.bind(host);
    host.postMessage = (m: unknown) => {
      slow.push({ kind: `host call ${JSON.stringify(m).slice(0, 60)}`, ms: 0, at: performance.now() });
      return post(m);
    };
  }
  return true;
}

declare global {
  interface Window {
    reportsBench: { watch: typeof watch; seed: typeof seed; choose: typeof choose; scrollTable: typeof scrollTable; sortBy: typeof sortBy };
  }
}

window.reportsBench = { watch, seed, choose, scrollTable, sortBy };
