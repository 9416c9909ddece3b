#!/usr/bin/env node
// Vault validation in the WebAssembly core under Node: the maximal vault of
// bench_vault.cpp (the seed, 400 projects and time entries up to 20000
// records) sent to `validateVault` through sarn_call. Prints medians in ms of
// the whole call (argument text in, reply text out), of a call that only reads
// the same argument text (the floor for passing the document), and of
// JSON.stringify and JSON.parse of the document on the JavaScript side.
//
//   node bench/vault-wasm.mjs [--module=path/to/sarn-core-node.cjs] [--iterations=N]
import { createRequire } from 'node:module';
import { resolve } from 'node:path';
import { performance } from 'node:perf_hooks';

const option = (name, fallback) =>
  process.argv.find((arg) => arg.startsWith(`--${name}=`))?.split('=')[1] ?? fallback;
const modulePath = resolve(option('module', process.env.SARN_CORE_MODULE ?? 'build/wasm/out/sarn-core-node.cjs'));
const iterations = Number(option('iterations', '15'));

const require = createRequire(import.meta.url);
const core = await require(modulePath)();

function call(name, argsText) {
  const heap = (text) => {
    const size = core.lengthBytesUTF8(text) + 1;
    const pointer = core._malloc(size);
    core.stringToUTF8(text, pointer, size);
    return pointer;
  };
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

const doc = maximalVault();
const argsText = JSON.stringify([doc]);
const first = JSON.parse(call('validateVault', argsText));
if (!('ok' in first)) throw new Error(`the benchmark vault does not validate: ${JSON.stringify(first)}`);

const whole = time(() => call('validateVault', argsText));
// validateRecord of a whole document reads the same text and answers in a line.
const floor = time(() => call('validateRecord', argsText));
const stringify = time(() => JSON.stringify([doc]));
const parse = time(() => JSON.parse(argsText));

console.log(`module: ${modulePath}`);
console.log(`vault: ${doc.recs.length} records, ${argsText.length} bytes of JSON; ${iterations} runs, medians in ms`);
console.log(`validateVault call (text in, document text out): ${fmt(whole)}`);
console.log(`same text in, one line out (floor):              ${fmt(floor)}`);
console.log(`validation and reply beyond the floor:           ${(whole.cpu - floor.cpu).toFixed(1)} CPU`);
console.log(`JSON.stringify of the document:                  ${fmt(stringify)}`);
console.log(`JSON.parse of the document:                      ${fmt(parse)}`);
