import { existsSync } from 'node:fs';
import { createRequire } from 'node:module';
import { resolve } from 'node:path';
import { beforeAll, describe, expect, it, vi } from 'vitest';
import { type CoreModule, callCore, loadCore } from './core';

// The Node build of the same WebAssembly module the page loads.
const nodeModule = resolve(__dirname, '../../build/wasm/out/sarn-core-node.cjs');
const require = createRequire(import.meta.url);

/** Wraps the real module so a test can answer some calls itself and watch the heap. */
function withFakeReplies(real: CoreModule, replies: Record<string, string>) {
  const live = new Set<number>();
  const fake: CoreModule = {
    ...real,
    _malloc(size) {
      const pointer = real._malloc(size);
      live.add(pointer);
      return pointer;
    },
    _free(pointer) {
      live.delete(pointer);
      real._free(pointer);
    },
    _sarn_call(name, args) {
      const reply = replies[real.UTF8ToString(name)];
      if (reply === undefined) return real._sarn_call(name, args);
      const size = real.lengthBytesUTF8(reply) + 1;
      const pointer = real._malloc(size);
      real.stringToUTF8(reply, pointer, size);
      return pointer;
    },
  };
  return { fake, live };
}

describe.skipIf(!existsSync(nodeModule))('callCore', () => {
  let real: CoreModule;
  beforeAll(async () => {
    const createSarnCore = require(nodeModule) as () => Promise<CoreModule>;
    real = await createSarnCore();
  });

  it('answers the core version and refuses calls that are wrong', async () => {
    await loadCore(async () => real);
    expect(callCore<string>('version')).toBe('0.2.0');
    expect(() => callCore('no.such.function')).toThrow(/no\.such\.function/);
    expect(() => callCore('version', 1)).toThrow(Error);
  });

  it('turns an error reply into an OpError, keeps non-ASCII text and frees what it allocated', async () => {
    const { fake, live } = withFakeReplies(real, {
      fails: JSON.stringify({
        error: { code: 'invalid', message: 'Hours must be 0 or more – „ne“.', field: 'hours', hint: '2,5 h' },
      }),
      echo: JSON.stringify({ ok: 'čas ⏱ 𝄞' }),
    });
    // loadCore keeps the first module; a fresh copy of the bridge takes the fake.
    vi.resetModules();
    const fresh = await import('./core');
    await fresh.loadCore(async () => fake);

    let caught: unknown;
    try {
      fresh.callCore('fails', 'Žiga', { note: '𝄞'.repeat(1000) });
    } catch (error) {
      caught = error;
    }
    expect(caught).toBeInstanceOf(fresh.OpError);
    expect(caught).toMatchObject({
      code: 'invalid',
      message: 'Hours must be 0 or more – „ne“.',
      field: 'hours',
      hint: '2,5 h',
    });
    expect(fresh.callCore('echo')).toBe('čas ⏱ 𝄞');
    expect(live.size).toBe(0);
  });
});

describe('callCore before loading', () => {
  it('says the core is not loaded', async () => {
    vi.resetModules();
    const fresh = await import('./core');
    expect(() => fresh.callCore('version')).toThrow(/not loaded/);
  });
});
