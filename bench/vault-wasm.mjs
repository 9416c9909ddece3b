#!/usr/bin/env node
// The WebAssembly core under Node on the maximal vault of bench_vault.cpp
// (the seed, 400 projects and time entries up to 20000 records), called the
// way the page calls it (web/engine/core.ts: arguments as JSON text in, the
// reply parsed). Prints medians in ms of:
//   - validateVault of the whole document, beside a call that only reads the
//     same argument text (the floor for passing the document);
//   - the check at open as the page makes it (the document's bytes handed
//     over as they are, read and checked), beside the native parse and check
//     of the same vault (bench_vault's BM_ParseAndValidate, run here);
//   - saving one op: sessionPrepare of a time entry edit on the held vault
//     (the op, the new document and its text), then sessionAdopt;
//   - unlocking: decrypting the document's bytes (AES-GCM), JSON.parse, the
//     core's check and open, beside decrypt + JSON.parse alone;
//   - the first week sheet and week report after a change: the timesheet and
//     reports pages (sessionTimePage), and the week section and reports page alone;
//   - JSON.stringify and JSON.parse of the document on the JavaScript side.
//
//   node bench/vault-wasm.mjs [--module=path/to/sarn-core-node.cjs] [--iterations=N]
import { spawnSync } from 'node:child_process';
import { existsSync } from 'node:fs';
import { createRequire } from 'node:module';
import { resolve } from 'node:path';
import { performance } from 'node:perf_hooks';

const option = (name, fallback) =>
  process.argv.find((arg) => arg.startsWith(`--${name}=`))?.split('=')[1] ?? fallback;
const modulePath = resolve(option('module', process.env.SARN_CORE_MODULE ?? 'build/wasm/out/sarn-core-node.cjs'));
const iterations = Number(option('iterations', '15'));

const require = createRequire(import.meta.url);
const core = await require(modulePath)();

// A build with sarn_call_text goes with the engine that copies large
// arguments in with TextEncoder (web/engine/core.ts); before, with
// lengthBytesUTF8 and stringToUTF8.
const newEngine = typeof core._sarn_call_text === 'function';
const encoder = new TextEncoder();
const heap = (text) => {
  if (newEngine && text.length > 4096 && core.HEAPU8) {
    const bytes = encoder.encode(text);
    const pointer = core._malloc(bytes.length + 1);
    core.HEAPU8.set(bytes, pointer);
    core.HEAPU8[pointer + bytes.length] = 0;
    return pointer;
  }
  const size = core.lengthBytesUTF8(text) + 1;
  const pointer = core._malloc(size);
  core.stringToUTF8(text, pointer, size);
  return pointer;
};

// One call with its argument text as given; answers the reply text.
function call(name, argsText) {
  const namePointer = heap(name);
  const argsPointer = heap(argsText);
  try {
    const reply = core._sarn_call(namePointer, argsPointer);
    try {
      return core.UTF8ToString(reply);
    } finally {
      core._sarn_free(reply);
    }
  } finally {
    core._free(namePointer);
    core._free(argsPointer);
  }
}

const stamped = (r) => ({
  ...r,
  aliases: [],
  archived: null,
  created: '2026-10-19T09:00:00',
  createdBy: 'manual',
  updated: '2026-10-19T09:00:00',
  updatedBy: 'manual',
});
const pageTimes = [];
const pad = (n) => String(n).padStart(2, '0');

function maximalVault() {
  const doc = JSON.parse(call('seedVault', '[]')).ok;
  const projects = 400;
  for (let p = 0; p < projects; p++) {
    doc.recs.push(
      stamped({
        id: `project:p${p}`,
        type: 'project',
        slug: `p${p}`,
        title: `Client project ${p}`,
        folder: 'folder:wiki-projects',
        tag: `p${p}`,
        status: p % 7 ? 'Active' : 'Done',
        rate: 6500,
        color: 'teal',
      }),
    );
  }
  for (let i = 0; doc.recs.length < 20000; i++) {
    const month = 1 + (Math.floor(i / 28) % 12);
    const day = 1 + (i % 28);
    const hour = 8 + (i % 9);
    const date = `2026-${pad(month)}-${pad(day)}`;
    const e = {
      id: `timeentry:${i}`,
      type: 'timeentry',
      slug: String(i),
      title: null,
      project: `project:p${i % projects}`,
      desc: i % 4 ? 'Design review' : '',
      date,
    };
    if (i % 3) {
      e.start = `${date}T${pad(hour)}:00:00+01:00`;
      e.end = `${date}T${pad(hour)}:45:00+01:00`;
    } else {
      e.minutes = 15 + (i % 200);
    }
    e.tags = i % 5 ? [] : ['client'];
    e.billable = i % 3 !== 0;
    doc.recs.push(stamped(e));
  }
  return doc;
}

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
};
// Median wall-clock and CPU milliseconds (CPU time is the steadier figure
// on a machine busy with other work).
const time = (fn) => {
  const wall = [];
  const cpu = [];
  for (let i = 0; i < iterations; i++) {
    const c0 = process.cpuUsage();
    const t0 = performance.now();
    fn();
    wall.push(performance.now() - t0);
    const c = process.cpuUsage(c0);
    cpu.push((c.user + c.system) / 1000);
  }
  return { wall: median(wall), cpu: median(cpu) };
};
const fmt = (t) => `${t.wall.toFixed(1)} wall, ${t.cpu.toFixed(1)} CPU`;

// A call as web/engine/core.ts makes it: arguments in, the parsed answer out.
function callCore(name, ...args) {
  const reply = JSON.parse(call(name, JSON.stringify(args)));
  if (!('ok' in reply)) throw new Error(`${name} failed: ${JSON.stringify(reply)}`);
  return reply.ok;
}

const doc = maximalVault();
const argsText = JSON.stringify([doc]);
const first = JSON.parse(call('validateVault', argsText));
if (!('ok' in first)) throw new Error(`the benchmark vault does not validate: ${JSON.stringify(first)}`);

const whole = time(() => call('validateVault', argsText));
// validateRecord of a whole document reads the same text and answers in a line.
const floor = time(() => call('validateRecord', argsText));
const stringify = time(() => JSON.stringify([doc]));
const parse = time(() => JSON.parse(argsText));

// ---- saving one op on the held vault
callCore('sessionOpen', doc, 'time');
// The reports panel open from the start: the opened state holds the reports'
// entry facts, which later states then carry over change by change.
const yearQuery = { from: '2026-01-01', to: '2026-12-31', group: ['project', 'description'] };
if (callCore('functions').includes('reportGroups')) callCore('reportGroups', { heldRev: callCore('sessionRev') }, yearQuery, null);
let edits = 0;
const editRequest = () => {
  edits += 1;
  return {
    opId: `tx-bench-${edits}`,
    op: 'time.edit',
    args: { id: `timeentry:${edits * 7}`, fields: { desc: `Edited ${edits}` } },
    at: '2026-10-20T10:00:00',
    actor: { who: 'ollen', device: 'web' },
  };
};
// As web/engine/core-engine.ts: a build with sarn_call_text hands the
// prepared text over as it is; an older one inside the JSON answer.
const functions = new Set(callCore('functions'));
const textCalls = typeof core._sarn_call_text === 'function' && functions.has('sessionPrepareHeld');
function callText(name, ...args) {
  const namePointer = heap(name);
  const argsPointer = heap(JSON.stringify(args));
  try {
    const reply = core._sarn_call_text(namePointer, argsPointer);
    try {
      const text = core.UTF8ToString(reply);
      if (text.startsWith('=')) return text.slice(1);
      throw new Error(`${name} failed: ${text}`);
    } finally {
      core._sarn_free(reply);
    }
  } finally {
    core._free(namePointer);
    core._free(argsPointer);
  }
}
const prepare = (request) => {
  if (!textCalls) return callCore('sessionPrepare', request).document;
  const kept = callCore('sessionPrepareHeld', request);
  return kept.document ? callText('sessionPreparedText') : null;
};
let savedText = '';
const save = time(() => {
  savedText = prepare(editRequest());
  callCore('sessionAdopt');
});
if (typeof savedText !== 'string' || savedText.length < argsText.length / 2) throw new Error('no document was prepared');

// ---- the first week sheet and report after a change
const today = '2026-06-17';
const pageAfterChange = time(() => {
  prepare(editRequest());
  callCore('sessionAdopt');
  const t0 = performance.now();
  const c0 = process.cpuUsage();
  const now = Date.parse('2026-06-17T12:00:00Z');
  callCore('sessionTimePage', { view: 'timesheet', today }, now);
  callCore('sessionTimePage', { view: 'reports', today, from: '2026-06-15', to: '2026-06-21' }, now);
  const c = process.cpuUsage(c0);
  pageTimes.push({ wall: performance.now() - t0, cpu: (c.user + c.system) / 1000 });
});
// The week sheet and the report alone after a change: the week section and
// the reports view (no entry list), as the page asks for them.
const sheetTimes = [];
time(() => {
  prepare(editRequest());
  callCore('sessionAdopt');
  const t0 = performance.now();
  const c0 = process.cpuUsage();
  const now = Date.parse('2026-06-17T12:00:00Z');
  callCore('weekSection', { heldRev: callCore('sessionRev') }, '2026-06-15', today, now);
  callCore('sessionTimePage', { view: 'reports', today, from: '2026-06-15', to: '2026-06-21' }, now);
  const c = process.cpuUsage(c0);
  sheetTimes.push({ wall: performance.now() - t0, cpu: (c.user + c.system) / 1000 });
});
// The page again a second later, on the same state.
const pageWeekRows = callCore('sessionTimePage', { view: 'timesheet', today }, Date.parse('2026-06-17T12:00:00Z'))
  .entries.groups.reduce((n, g) => n + g.rows.length, 0);
let ticks = 0;
const tick = time(() => callCore('sessionTimePage', { view: 'timesheet', today }, Date.parse('2026-06-17T12:00:00Z') + 1000 * ++ticks));
// ---- a year's report grouped by project, then description, over the held vault
// "after a change": the first report of a new state, so the query is new to it;
// "tick": the same report a second later, as the panel repaints while a timer runs.
const yearTimes = [];
let yearTick = null;
if (functions.has('reportGroups')) {
  const yearNow = Date.parse('2026-12-31T12:00:00Z');
  let runs = 0;
  time(() => {
    prepare(editRequest());
    callCore('sessionAdopt');
    const t0 = performance.now();
    const c0 = process.cpuUsage();
    callCore('reportGroups', { heldRev: callCore('sessionRev') }, yearQuery, yearNow);
    const c = process.cpuUsage(c0);
    yearTimes.push({ wall: performance.now() - t0, cpu: (c.user + c.system) / 1000 });
  });
  const heldRev = callCore('sessionRev');
  yearTick = time(() => callCore('reportGroups', { heldRev }, yearQuery, yearNow + 1000 * ++runs));
}

// ---- the working-time balance after a change, beside the week sheet: a
// schedule from 2024 (three years of days up to today), a vacation and the
// year's holidays, then the week's days and the running balance on the held
// vault after each edit
// (The vault is full: a few entries make room for the working-time records.)
callCore('sessionClose');
const workDoc = { ...doc, recs: doc.recs.slice(0, doc.recs.length - 40) };
callCore('sessionOpen', workDoc, 'time');
const workOp = (op, args) => {
  edits += 1;
  prepare({ opId: `tx-bench-work-${edits}`, op, args, at: '2026-10-20T10:00:00', actor: { who: 'ollen', device: 'web' } });
  callCore('sessionAdopt');
};
workOp('work.schedule.set', { from: '2024-01-01', minutes: [480, 480, 480, 480, 480, 0, 0], window: null });
workOp('work.schedule.set', { from: '2025-07-01', minutes: [420, 420, 420, 420, 240, 0, 0], window: null });
workOp('work.balance.start', { date: '2024-01-01', minutes: 750 });
workOp('work.absence.add', { id: 'absence:summer', kind: 'vacation', from: '2026-08-03', to: '2026-08-14' });
workOp('work.holidays.import', {
  text: ['BEGIN:VCALENDAR', 'VERSION:2.0',
    ...['20240101', '20240501', '20240625', '20241225', '20241226'].flatMap((d) =>
      ['BEGIN:VEVENT', `DTSTART;VALUE=DATE:${d}`, 'RRULE:FREQ=YEARLY', `SUMMARY:Holiday ${d}`, 'END:VEVENT']),
    'END:VCALENDAR', ''].join('\r\n'),
});
const balanceTimes = [];
time(() => {
  prepare(editRequest());
  callCore('sessionAdopt');
  const rev = callCore('sessionRev');
  const t0 = performance.now();
  const c0 = process.cpuUsage();
  const b = callCore('workBalance', { heldRev: rev }, '2026-06-15', '2026-06-21', today, Date.parse('2026-06-17T12:00:00Z'));
  const c = process.cpuUsage(c0);
  balanceTimes.push({ wall: performance.now() - t0, cpu: (c.user + c.system) / 1000 });
  if (b.days.length !== 7) throw new Error('workBalance answered no week');
});
// The first balance on a vault no view has read yet (right after opening it).
callCore('sessionClose');
time(() => {
  callCore('sessionOpen', workDoc, 'time');
  callCore('sessionPrepare', { opId: `tx-bench-work-open-${++edits}`, op: 'work.schedule.set', args: { from: '2024-01-01', minutes: [480, 480, 480, 480, 480, 0, 0], window: null }, at: '2026-10-20T10:00:00', actor: { who: 'ollen', device: 'web' } });
  callCore('sessionAdopt');
  const rev = callCore('sessionRev');
  const t0 = performance.now();
  callCore('workBalance', { heldRev: rev }, '2026-06-15', '2026-06-21', today, null);
  balanceTimes.first = (balanceTimes.first ?? []).concat(performance.now() - t0);
  callCore('sessionClose');
});

// ---- unlocking: the stored text decrypted, parsed, checked and opened
const plainText = JSON.stringify(doc);
const plainBytes = new TextEncoder().encode(plainText);
const { subtle } = globalThis.crypto;
const key = await subtle.generateKey({ name: 'AES-GCM', length: 256 }, false, ['encrypt', 'decrypt']);
const iv = new Uint8Array(12);
const sealed = await subtle.encrypt({ name: 'AES-GCM', iv }, key, plainBytes);
const asyncTime = async (fn) => {
  const wall = [];
  const cpu = [];
  for (let i = 0; i < iterations; i++) {
    const c0 = process.cpuUsage();
    const t0 = performance.now();
    await fn();
    wall.push(performance.now() - t0);
    const c = process.cpuUsage(c0);
    cpu.push((c.user + c.system) / 1000);
  }
  return { wall: median(wall), cpu: median(cpu) };
};
const decryptParse = async () =>
  JSON.parse(new TextDecoder('utf-8', { fatal: true }).decode(await subtle.decrypt({ name: 'AES-GCM', iv }, key, sealed)));
const unlockFloor = await asyncTime(decryptParse);
// What web/engine/core-engine.ts does with the unsealed document: the check
// (which keeps the document), then opening the kept one.
// (A build with sarn_call_text goes with the engine that writes the
// document's text once for the check and keeps it; before, the check's
// argument and the kept text were written apart.)
// The document's bytes handed to the core as they are (sarn_call_document):
// the way a build that has it checks at open.
const bytesCalls = typeof core._sarn_call_document === 'function';
function callDocument(name, bytes, rest) {
  const namePointer = heap(name);
  const restPointer = heap(JSON.stringify(rest));
  const textPointer = core._malloc(bytes.length);
  core.HEAPU8.set(bytes, textPointer);
  try {
    const reply = core._sarn_call_document(namePointer, textPointer, bytes.length, restPointer);
    try {
      const answer = JSON.parse(core.UTF8ToString(reply));
      if (!('ok' in answer)) throw new Error(`${name} failed: ${JSON.stringify(answer)}`);
      return answer.ok;
    } finally {
      core._sarn_free(reply);
    }
  } finally {
    core._free(namePointer);
    core._free(restPointer);
    core._free(textPointer);
  }
}
const check = bytesCalls ? time(() => callDocument('sessionCheck', plainBytes, ['time'])) : null;
callCore('sessionClose');

// The native parse and check of the same vault, in this run.
function nativeCheck() {
  const program = resolve(option('native', 'build/bin/bench_vault'));
  if (!existsSync(program)) return null;
  const run = spawnSync(program, ['--benchmark_filter=BM_ParseAndValidate$', '--benchmark_format=json'], { encoding: 'utf8' });
  if (run.status !== 0) return null;
  const found = JSON.parse(run.stdout).benchmarks.find((b) => b.name === 'BM_ParseAndValidate');
  return found ? { wall: found.real_time, cpu: found.cpu_time } : null;
}
const native = nativeCheck();

const unlock = await asyncTime(async () => {
  const plain = new Uint8Array(await subtle.decrypt({ name: 'AES-GCM', iv }, key, sealed));
  if (bytesCalls) {
    // As the store unseals: the bytes to the core's check, the text parsed on this side.
    const document = JSON.parse(new TextDecoder('utf-8', { fatal: true }).decode(plain));
    const token = callDocument('sessionCheck', plain, ['time']);
    if (token === null || !document) throw new Error('not kept');
    callCore('sessionOpenChecked', token);
    callCore('sessionClose');
    return;
  }
  const document = JSON.parse(new TextDecoder('utf-8', { fatal: true }).decode(plain));
  let token;
  let keptText;
  if (textCalls) {
    keptText = JSON.stringify(document);
    token = JSON.parse(call('sessionCheck', `[${keptText},"time"]`)).ok;
  } else {
    token = callCore('sessionCheck', document, 'time');
    keptText = JSON.stringify(document);
  }
  // The store opens a copy of the unsealed document: compared by its text.
  if (JSON.stringify(structuredClone(document)) !== keptText || token === null) throw new Error('not kept');
  callCore('sessionOpenChecked', token);
  callCore('sessionClose');
});

console.log(`module: ${modulePath}`);
console.log(`vault: ${doc.recs.length} records, ${argsText.length} bytes of JSON; ${iterations} runs, medians in ms`);
console.log(`validateVault call (text in, document text out): ${fmt(whole)}`);
console.log(`same text in, one line out (floor):              ${fmt(floor)}`);
console.log(`validation and reply beyond the floor:           ${(whole.cpu - floor.cpu).toFixed(1)} CPU`);
console.log(`JSON.stringify of the document:                  ${fmt(stringify)}`);
console.log(`save one op (sessionPrepare + sessionAdopt):     ${fmt(save)}`);
const pageFirst = { wall: median(pageTimes.map((t) => t.wall)), cpu: median(pageTimes.map((t) => t.cpu)) };
console.log(`first timesheet page + reports page after a change: ${fmt(pageFirst)}   (${pageWeekRows} rows listed in the week)`);
const sheetFirst = { wall: median(sheetTimes.map((t) => t.wall)), cpu: median(sheetTimes.map((t) => t.cpu)) };
console.log(`first week sheet + report after a change:        ${fmt(sheetFirst)}   target under 5 ms`);
if (yearTick) {
  const yearFirst = { wall: median(yearTimes.map((t) => t.wall)), cpu: median(yearTimes.map((t) => t.cpu)) };
  console.log(`a year's report by project, then description:    ${fmt(yearFirst)}   after a change, target under 20 ms`);
  console.log(`the same report a second later (tick):           ${fmt(yearTick)}`);
}
console.log(`the page's one-second tick (week sheet):          ${fmt(tick)}`);
const balanceAfter = { wall: median(balanceTimes.map((t) => t.wall)), cpu: median(balanceTimes.map((t) => t.cpu)) };
console.log(`workBalance, a week and three years' balance, after a change: ${fmt(balanceAfter)}   target under 10 ms`);
console.log(`workBalance on a vault no view has read yet:     ${median(balanceTimes.first).toFixed(1)} wall`);
console.log(`unlock: decrypt + JSON.parse (floor):            ${fmt(unlockFloor)}`);
console.log(`unlock: decrypt, parse, check and open:          ${fmt(unlock)}`);
console.log(`unlock ratio to the floor:                       ${(unlock.wall / unlockFloor.wall).toFixed(2)} wall, ${(unlock.cpu / unlockFloor.cpu).toFixed(2)} CPU`);
console.log(`JSON.parse of the document:                      ${fmt(parse)}`);
if (check) {
  console.log(`check at open, bytes in (parse + check):         ${fmt(check)}`);
  if (native) {
    console.log(`native parse + check (bench_vault):              ${native.wall.toFixed(1)} wall, ${native.cpu.toFixed(1)} CPU`);
    console.log(`check ratio, WebAssembly to native:              ${(check.cpu / native.cpu).toFixed(2)} CPU   target at most 2x`);
  } else {
    console.log('native parse + check: build/bin/bench_vault is missing (build with SARN_BENCH=ON)');
  }
}

// ---- memory: the WebAssembly memory of a core of its own, before the vault
// is opened, once it is open (checked and opened as the store unseals it)
// and after three saves. That memory never shrinks: each figure is the most
// the core has needed so far.
{
  const own = await require(modulePath)();
  const mib = () => (own.HEAPU8.buffer.byteLength / 1048576).toFixed(1);
  const put = (bytes) => {
    const pointer = own._malloc(bytes.length + 1);
    own.HEAPU8.set(bytes, pointer);
    own.HEAPU8[pointer + bytes.length] = 0;
    return pointer;
  };
  const ownCall = (name, argsText, document) => {
    const namePointer = put(encoder.encode(name));
    const argsPointer = put(encoder.encode(argsText));
    const documentPointer = document ? put(document) : 0;
    try {
      const reply = document
        ? own._sarn_call_document(namePointer, documentPointer, document.length, argsPointer)
        : own._sarn_call(namePointer, argsPointer);
      try {
        const answer = JSON.parse(own.UTF8ToString(reply));
        if (!('ok' in answer)) throw new Error(`${name} failed: ${JSON.stringify(answer)}`);
        return answer.ok;
      } finally {
        own._sarn_free(reply);
      }
    } finally {
      own._free(namePointer);
      own._free(argsPointer);
      if (documentPointer) own._free(documentPointer);
    }
  };
  const before = mib();
  if (bytesCalls) ownCall('sessionOpenChecked', JSON.stringify([ownCall('sessionCheck', '["time"]', plainBytes)]));
  else ownCall('sessionOpen', JSON.stringify([doc, 'time']));
  const opened = mib();
  // Saved as the page saves: the prepared text kept in the core and lent
  // from there to the sealing.
  const held = typeof own._sarn_call_text === 'function' && functions.has('sessionPrepareHeld');
  const saves = [];
  for (let i = 0; i < 3; i++) {
    if (held) {
      ownCall('sessionPrepareHeld', JSON.stringify([editRequest()]));
      const namePointer = put(encoder.encode('sessionPreparedText'));
      const argsPointer = put(encoder.encode('[]'));
      if (typeof own._sarn_kept_text === 'function') {
        const sizePointer = own._malloc(4);
        if (!own._sarn_kept_text(namePointer, argsPointer, sizePointer)) throw new Error('no prepared text kept');
        own._free(sizePointer);
      } else {
        own._sarn_free(own._sarn_call_text(namePointer, argsPointer));
      }
      own._free(namePointer);
      own._free(argsPointer);
    } else {
      ownCall('sessionPrepare', JSON.stringify([editRequest()]));
    }
    ownCall('sessionAdopt', '[]');
    saves.push(mib());
  }
  console.log(`WebAssembly memory, MiB: ${before} before open, ${opened} open, ${saves.join(', ')} after each of three saves`);
}
