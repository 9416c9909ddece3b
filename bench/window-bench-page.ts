// The page side of the window benchmark, injected into the running app: it
// seeds a large vault under the app's own device access, measures the
// platform floor (Web Crypto and one IndexedDB put of the same bytes), the
// store benchmark's split of a save and an unlock, and saves driven through
// the app's own buttons, timed from the click until the vault's write has
// completed.
import { loadCore } from '../web/engine/core';
import { createCoreEngine } from '../web/engine/core-engine';
import { documentBytesOf } from '../web/engine/engine';
import { databaseName, openVaultDb, readCurrent, readDeviceAccess, readVolumeMarks, writeCurrent, type SealedValue } from '../web/store/db';
import { decryptVault, readStoredEnvelope, sealDocument } from '../web/store/envelope';
import { run as store } from './support/store-run';
import { vaultOf } from './support/bench-vault';

const KIND = 'time';

async function deviceAccess() {
  const db = await openVaultDb(KIND);
  const access = await readDeviceAccess(db);
  const current = await readCurrent(db);
  if (!access || !current) throw new Error('the app has no unprotected vault yet');
  return { db, access, current };
}

/** Replaces the stored vault with one of `n` entries, sealed as the app seals it. */
async function seed(n: number): Promise<{ records: number; bytes: number }> {
  await loadCore();
  const engine = createCoreEngine();
  const { document } = vaultOf(engine, n, true);
  const text = JSON.stringify(document);
  const { db, access, current } = await deviceAccess();
  await writeCurrent(db, current, await sealDocument(documentBytesOf(text), access.key, access.salt, KIND), null);
  db.close();
  return { records: document.recs!.length, bytes: new TextEncoder().encode(text).length };
}

// A vault folder's documents (bench/realistic-entries.mjs --vault), handed
// over one at a time, then stored as the store stores a move: every volume
// and the live document in one write.
const staged: { live: string | null; volumes: { key: string; text: string }[] } = { live: null, volumes: [] };

function stage(key: string, text: string): number {
  if (key === 'current') staged.live = text;
  else staged.volumes.push({ key, text });
  return text.length;
}

async function seedStaged(): Promise<{ records: number; bytes: number; volumes: number }> {
  if (!staged.live) throw new Error('no live document was staged');
  const { db, access, current } = await deviceAccess();
  const seal = (text: string) => sealDocument(documentBytesOf(text), access.key, access.salt, KIND);
  // Volumes stored before (a smaller history) are replaced or removed.
  const marks = await readVolumeMarks(db);
  const puts = [];
  for (const volume of staged.volumes) puts.push({ key: volume.key, expected: marks.get(volume.key) ?? null, sealed: await seal(volume.text) });
  const kept = new Set(staged.volumes.map((volume) => volume.key));
  const removed = [...marks].filter(([key]) => !kept.has(key)).map(([key, expected]) => ({ key, expected }));
  await writeCurrent(db, current, await seal(staged.live), null, undefined, { puts, removed });
  db.close();
  const live = JSON.parse(staged.live) as { recs: unknown[] };
  const out = { records: live.recs.length, bytes: new TextEncoder().encode(staged.live).length, volumes: puts.length };
  staged.live = null;
  staged.volumes = [];
  return out;
}

async function documentBytes(access: { key: CryptoKey }, current: SealedValue): Promise<Uint8Array> {
  return (await decryptVault(readStoredEnvelope(current, KIND), access.key)).bytes;
}

const putOnce = (db: IDBDatabase, value: unknown) =>
  new Promise<void>((resolve, reject) => {
    const tx = db.transaction('floor', 'readwrite');
    tx.objectStore('floor').put(value, 'current');
    tx.oncomplete = () => resolve();
    tx.onerror = tx.onabort = () => reject(tx.error);
  });

/**
 * The platform floor for the stored document: AES-GCM over its bytes alone,
 * and one put of the result into a database of its own.
 */
async function floor(runs: number): Promise<{ encrypt: number; put: number; bytes: number }[]> {
  const { db, access, current } = await deviceAccess();
  db.close();
  const plain = (await documentBytes(access, current)) as Uint8Array<ArrayBuffer>;
  const key = await crypto.subtle.generateKey({ name: 'AES-GCM', length: 256 }, false, ['encrypt']);
  const scratch = await new Promise<IDBDatabase>((resolve, reject) => {
    const request = indexedDB.open('bench-floor', 1);
    request.onupgradeneeded = () => request.result.createObjectStore('floor');
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error);
  });
  const samples = [];
  for (let i = 0; i < runs; i += 1) {
    const t0 = performance.now();
    const sealed = await crypto.subtle.encrypt({ name: 'AES-GCM', iv: crypto.getRandomValues(new Uint8Array(12)) }, key, plain);
    const t1 = performance.now();
    await putOnce(scratch, sealed);
    samples.push({ encrypt: t1 - t0, put: performance.now() - t1, bytes: plain.length });
  }
  scratch.close();
  return samples;
}

/**
 * Writes of the stored vault as they complete: the time of each, and a
 * promise of the next one.
 */
const vaultWrites = (() => {
  const done: number[] = [];
  let next: ((at: number) => void) | null = null;
  const proto = IDBObjectStore.prototype;
  const put = proto.put;
  proto.put = function (this: IDBObjectStore, value: unknown, key?: IDBValidKey) {
    const request = put.call(this, value, key);
    if (key === 'current' && this.transaction.db.name === databaseName(KIND)) {
      this.transaction.addEventListener('complete', () => {
        const at = performance.now();
        done.push(at);
        next?.(at);
        next = null;
      });
    }
    return request;
  };
  return {
    next: () => new Promise<number>((resolve) => (next = resolve)),
    /** Resolves once no write has completed for `ms`. */
    async quiet(ms: number): Promise<void> {
      for (;;) {
        const count = done.length;
        await new Promise((resolve) => setTimeout(resolve, ms));
        if (done.length === count) return;
      }
    },
  };
})();

const button = (label: string) =>
  [...document.querySelectorAll<HTMLButtonElement>('section[aria-label="Timer"] button')].find(
    (b) => b.textContent?.trim() === label && !b.disabled,
  );

const STEP_LIMIT_MS = 30_000;

/** `promise`, or an error naming `step` once it has taken longer than `ms`. */
function within<T>(step: string, promise: Promise<T>, ms = STEP_LIMIT_MS): Promise<T> {
  let timer: ReturnType<typeof setTimeout> | undefined;
  const limit = new Promise<never>((_, reject) => {
    timer = setTimeout(() => reject(new Error(`window bench: ${step} took longer than ${ms / 1000} s`)), ms);
  });
  return Promise.race([promise, limit]).finally(() => clearTimeout(timer));
}

async function until<T>(step: string, check: () => T | null | undefined | false): Promise<T> {
  return within(
    step,
    (async () => {
      for (;;) {
        const value = check();
        if (value) return value;
        await new Promise((resolve) => setTimeout(resolve, 1));
      }
    })(),
  );
}

/**
 * Instants are whole seconds and a stop must come after its start: waits
 * until the wall clock has left the second in which the timer's start was
 * stored (its start is at or before then).
 */
async function pastFirstSecond(startStoredAt: number): Promise<void> {
  const next = (Math.floor(startStoredAt / 1000) + 1) * 1000;
  await within("waiting for the timer's first second", new Promise((resolve) => setTimeout(resolve, Math.max(0, next - Date.now()) + 20)));
}

/** When the last start through `saves` was stored (epoch ms); a timer already running counts from now. */
let startStoredAt = Date.now();

/**
 * Starts and stops the timer `runs` times through its buttons; each sample
 * is one op from the click until its write completed, and until the page
 * showed it.
 */
async function saves(runs: number): Promise<{ stored: number; shown: number }[]> {
  const samples = [];
  for (let i = 0; i < runs; i += 1) {
    const label = button('Start timer') ? 'Start timer' : 'Stop timer';
    const next = label === 'Start timer' ? 'Stop timer' : 'Start timer';
    const step = label === 'Start timer' ? 'a start' : 'a stop';
    await within(`the writes before ${step}`, vaultWrites.quiet(500));
    if (label === 'Stop timer') await pastFirstSecond(startStoredAt);
    const target = await until(`the ${label} button`, () => button(label));
    const written = vaultWrites.next();
    const t0 = performance.now();
    target.click();
    const stored = await within(`the write of ${step}`, written);
    if (label === 'Start timer') startStoredAt = Date.now();
    await until(`the ${next} button after ${step}`, () => button(next));
    samples.push({ stored: stored - t0, shown: performance.now() - t0 });
  }
  return samples;
}

declare global {
  interface Window {
    windowBench: {
      seed: typeof seed;
      floor: typeof floor;
      saves: typeof saves;
      store: typeof store;
      stage: typeof stage;
      seedStaged: typeof seedStaged;
    };
  }
}
window.windowBench = { seed, floor, saves, store, stage, seedStaged };
