// Runs one table of text cases through the native engine (build/bin/sarn-engine)
// and the WebAssembly build for Node (build/wasm/out/sarn-core-node.cjs) and
// compares the answers. SARN_ENGINE and SARN_WASM_NODE point at other builds.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { existsSync } from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';
import { test } from 'node:test';
import { fileURLToPath } from 'node:url';

import { cases, pinned } from './cases.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const enginePath = process.env.SARN_ENGINE ?? path.join(root, 'build/bin/sarn-engine');
const wasmPath = process.env.SARN_WASM_NODE ?? path.join(root, 'build/wasm/out/sarn-core-node.cjs');

function requireBuilds() {
  const missing = [
    [enginePath, 'the native build (cmake -S . -B build && cmake --build build)'],
    [wasmPath, 'the WebAssembly build (emcmake cmake -S . -B build/wasm && cmake --build build/wasm)'],
  ].filter(([file]) => !existsSync(file));
  if (missing.length > 0) {
    assert.fail(
      'Build first: ' + missing.map(([file, how]) => `${file} is missing; make it with ${how}`).join('; '),
    );
  }
}

function callNative(name, args) {
  const run = spawnSync(enginePath, ['call', name, '-'], { input: JSON.stringify(args), encoding: 'utf8' });
  if (run.status === 2 || run.error) {
    return { badCall: (run.stderr || String(run.error)).trim().replace(/^sarn-engine: /, '') };
  }
  return JSON.parse(run.stdout);
}

async function loadWasm() {
  const require = createRequire(import.meta.url);
  const createSarnCore = require(wasmPath);
  const core = await createSarnCore();
  return (name, args) => {
    const ptr = core.ccall('sarn_call', 'number', ['string', 'string'], [name, JSON.stringify(args)]);
    const text = core.UTF8ToString(ptr);
    core.ccall('sarn_free', null, ['number'], [ptr]);
    return JSON.parse(text);
  };
}

test('native and WebAssembly text services agree', async () => {
  requireBuilds();
  const callWasm = await loadWasm();
  const differences = [];
  for (const [name, args] of cases) {
    const native = callNative(name, args);
    const wasm = callWasm(name, args);
    if (String(native.badCall ?? '').startsWith('Unknown function') || String(wasm.badCall ?? '').startsWith('Unknown function')) {
      assert.fail(`${name} is missing from a build older than the sources; rebuild ${enginePath} and ${wasmPath}`);
    }
    assert.ok('ok' in native, `${name}(${JSON.stringify(args)}) failed natively: ${JSON.stringify(native)}`);
    try {
      assert.deepEqual(wasm, native);
    } catch {
      differences.push(`${name}(${JSON.stringify(args)}):\n  native ${JSON.stringify(native)}\n  wasm   ${JSON.stringify(wasm)}`);
    }
  }
  assert.equal(differences.length, 0, `builds disagree on ${differences.length} cases:\n${differences.join('\n')}`);
});

test('both builds give the pinned answers', async () => {
  requireBuilds();
  const callWasm = await loadWasm();
  for (const [name, args, want] of pinned) {
    assert.deepEqual(callNative(name, args), { ok: want }, `native ${name}(${JSON.stringify(args)})`);
    assert.deepEqual(callWasm(name, args), { ok: want }, `wasm ${name}(${JSON.stringify(args)})`);
  }
});
