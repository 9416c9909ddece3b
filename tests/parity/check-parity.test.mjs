// The check of a vault document at open, run natively (build/bin/sarn-engine)
// and in the WebAssembly build for Node: both must give the same verdict with
// the same message, on whole documents, on damaged ones, on texts that are
// not JSON, on the fuzz corpus and on seeded random changes of a real vault.
// The WebAssembly side is also called the way the page calls it at open: the
// decrypted bytes handed over as they are (sarn_call_document).
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { existsSync, readdirSync, readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';
import { test } from 'node:test';
import { fileURLToPath } from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const enginePath = process.env.SARN_ENGINE ?? path.join(root, 'build/bin/sarn-engine');
const wasmPath = process.env.SARN_WASM_NODE ?? path.join(root, 'build/wasm/out/sarn-core-node.cjs');
const corpus = path.join(root, 'core/fuzz/corpus');

function callNative(name, argsText) {
  const run = spawnSync(enginePath, ['call', name, '-'], { input: argsText, encoding: 'utf8', maxBuffer: 1 << 26 });
  if (run.status === 2 || run.error) {
    return { badCall: (run.stderr || String(run.error)).trim().replace(/^sarn-engine: /, '') };
  }
  return JSON.parse(run.stdout);
}

async function loadWasm() {
  const core = await createRequire(import.meta.url)(wasmPath)();
  const encoder = new TextEncoder();
  const heap = (bytes) => {
    const pointer = core._malloc(bytes.length + 1);
    core.HEAPU8.set(bytes, pointer);
    core.HEAPU8[pointer + bytes.length] = 0;
    return pointer;
  };
  const reply = (pointer) => {
    const text = core.UTF8ToString(pointer);
    core._sarn_free(pointer);
    return JSON.parse(text);
  };
  const withHeap = (texts, body) => {
    const pointers = texts.map((text) => heap(typeof text === 'string' ? encoder.encode(text) : text));
    try {
      return body(...pointers);
    } finally {
      pointers.forEach((pointer) => core._free(pointer));
    }
  };
  return {
    call: (name, argsText) => withHeap([name, argsText], (n, a) => reply(core._sarn_call(n, a))),
    callDocument: (name, bytes, rest) =>
      withHeap([name, bytes, JSON.stringify(rest)], (n, d, r) => reply(core._sarn_call_document(n, d, bytes.length, r))),
  };
}

// A small PRNG, so the random changes are the same in every run.
function random(seed) {
  let state = seed >>> 0;
  return () => {
    state = (state + 0x6d2b79f5) >>> 0;
    let t = state;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

const stamp = { aliases: [], archived: null, created: '2026-10-19T09:00:00', createdBy: 'manual', updated: '2026-10-19T09:00:00', updatedBy: 'manual' };

/** The seed vault with projects and time entries, the shape of a real one. */
function realVault(seed) {
  const doc = structuredClone(seed);
  for (let p = 0; p < 6; p++) {
    doc.recs.push({ id: `project:p${p}`, type: 'project', slug: `p${p}`, title: `Project ${p} é`, folder: 'folder:wiki-projects', tag: `p${p}`, status: 'Active', rate: 6500, ...stamp });
  }
  for (let i = 0; i < 60; i++) {
    const date = `2026-10-${String(1 + (i % 28)).padStart(2, '0')}`;
    doc.recs.push({
      id: `timeentry:e${i}`, type: 'timeentry', slug: `e${i}`, title: null, project: `project:p${i % 6}`, desc: `Work "${i}" 𝄞`, date,
      ...(i % 2 ? { start: `${date}T09:00:00+02:00`, end: `${date}T10:15:00+02:00` } : { minutes: 15 + i }),
      tags: i % 3 ? [] : ['client'], billable: i % 2 === 0, ...stamp,
    });
  }
  return doc;
}

/** Every place in a value, as a path of keys and indexes. */
function places(value, at = [], out = []) {
  out.push(at);
  if (value && typeof value === 'object') {
    for (const key of Object.keys(value)) places(value[key], [...at, Array.isArray(value) ? Number(key) : key], out);
  }
  return out;
}

const replacements = [null, true, 0, -1, 1.5, 1e21, '', 'x', '2026-02-30', 'timeentry:e1', [], {}, [null], { id: 'item:x' }];

/** A copy of `doc` with one place changed, removed or duplicated. */
function changed(doc, next) {
  const copy = structuredClone(doc);
  const all = places(copy).filter((at) => at.length > 0);
  const at = all[Math.floor(next() * all.length)];
  const parent = at.slice(0, -1).reduce((value, key) => value[key], copy);
  const key = at.at(-1);
  const how = next();
  if (how < 0.5) parent[key] = replacements[Math.floor(next() * replacements.length)];
  else if (Array.isArray(parent)) {
    if (how < 0.75) parent.splice(key, 1);
    else parent.splice(key, 0, structuredClone(parent[key]));
  } else delete parent[key];
  return copy;
}

function corpusTexts() {
  if (!existsSync(corpus)) return [];
  return readdirSync(corpus, { recursive: true, withFileTypes: true })
    .filter((entry) => entry.isFile())
    .map((entry) => [`corpus ${entry.name}`, readFileSync(path.join(entry.parentPath ?? entry.path, entry.name), 'utf8')]);
}

test('native and WebAssembly checks of a document agree', { timeout: 600_000 }, async () => {
  for (const [file, how] of [
    [enginePath, 'the native build (cmake -S . -B build && cmake --build build)'],
    [wasmPath, 'the WebAssembly build (emcmake cmake -S . -B build/wasm && cmake --build build/wasm)'],
  ]) {
    assert.ok(existsSync(file), `Build first: ${file} is missing; make it with ${how}`);
  }
  const wasm = await loadWasm();
  const seed = wasm.call('seedVault', '[]').ok;
  const real = realVault(seed);
  const legacy = { version: 1, recs: [{ id: 'settings:main', type: 'settings' }], bodies: [], activity: [], meta: {} };
  const deep = (n) => '['.repeat(n) + ']'.repeat(n);

  /** [name, document text, kind] */
  const documents = [
    ['seed', JSON.stringify(seed), 'time'],
    ['real vault', JSON.stringify(real), 'time'],
    ['real vault, spaced out', JSON.stringify(real, null, 2), 'time'],
    ['real vault as a notes vault', JSON.stringify(real), 'notes'],
    ['real vault as a todo vault', JSON.stringify(real), 'todo'],
    ['legacy vault', JSON.stringify(legacy), 'time'],
    ['version 3', JSON.stringify({ ...seed, version: 3 }), 'time'],
    ['records not a list', JSON.stringify({ ...seed, recs: 'none' }), 'time'],
    ['two records with one id', JSON.stringify({ ...real, recs: [...real.recs, real.recs.at(-1)] }), 'time'],
    ['two bodies for one record', JSON.stringify({ ...real, bodies: [['project:p1', 'a'], ['project:p1', 'b']] }), 'time'],
    ['an entry ending before it starts', JSON.stringify({ ...real, recs: real.recs.map((r) => (r.id === 'timeentry:e1' ? { ...r, end: '2026-10-02T08:00:00+02:00' } : r)) }), 'time'],
    ['an unknown field', JSON.stringify({ ...real, extra: 1 }), 'time'],
    ['not an object', '[]', 'time'],
    ['a string', '"vault"', 'time'],
    ['null', 'null', 'time'],
    ['truncated', JSON.stringify(real).slice(0, 500), 'time'],
    ['trailing comma', '{"version":2,}', 'time'],
    ['bad escape', '{"version":"\\q"}', 'time'],
    ['lone surrogate escape', '{"version":2,"x":"\\ud800"}', 'time'],
    ['number out of range', '{"version":1e400}', 'time'],
    // Within the nesting limit as one argument of the call, and far beyond it.
    ['nested 511 deep', deep(511), 'time'],
    ['nested 600 deep', deep(600), 'time'],
    ['empty', '', 'time'],
    ...corpusTexts().map(([name, text]) => [name, text, 'time']),
  ];
  const next = random(28);
  for (let i = 0; i < 150; i++) documents.push([`random change ${i}`, JSON.stringify(changed(real, next)), ['time', 'notes'][i % 2]]);

  const differences = [];
  const verdicts = new Set();
  const encoder = new TextEncoder();
  for (const [name, text, kind] of documents) {
    const argsText = `[${text},${JSON.stringify(kind)}]`;
    const native = callNative('checkDocument', argsText);
    const inWasm = wasm.call('checkDocument', argsText);
    verdicts.add(Object.keys(native)[0]);
    if (JSON.stringify(inWasm) !== JSON.stringify(native)) {
      differences.push(`${name}:\n  native ${JSON.stringify(native)}\n  wasm   ${JSON.stringify(inWasm)}`);
    }
    // The page's way in: the same verdict; a document the parser refuses is
    // refused with the parser's message about the document alone.
    const direct = wasm.callDocument('checkDocument', encoder.encode(text), [kind]);
    if ('badCall' in native ? !('badCall' in direct) : JSON.stringify(direct) !== JSON.stringify(native)) {
      differences.push(`${name} (bytes):\n  native ${JSON.stringify(native)}\n  wasm   ${JSON.stringify(direct)}`);
    }
  }
  assert.equal(differences.length, 0, `the builds disagree on ${differences.length} documents:\n${differences.join('\n')}`);
  // The table reaches every verdict: passed, refused by the vault's rules, not read at all.
  assert.deepEqual([...verdicts].sort(), ['badCall', 'error', 'ok']);
});
