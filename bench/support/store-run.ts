// One dispatched op until it is stored, split into core, sealing and
// IndexedDB time, beside the platform floor (sealing and storing the same
// bytes with no core work), and the unlock of the stored vault. Runs in
// whichever page bundles it: headless Chromium or the real window.
import { loadCore } from '../../web/engine/core';
import { createCoreEngine } from '../../web/engine/core-engine';
import { documentBytesOf, type DocumentBytes, type VaultEngine } from '../../web/engine/engine';
import { createLocalBackend } from '../../web/store/backend';
import { openVaultDb, readCurrent, writeCurrent, type SealedValue } from '../../web/store/db';
import { additionalData, newPassphraseKey, sealBytes, sealDocument, unsealVault } from '../../web/store/envelope';
import { createTestEngine } from '../../tests/browser/store/harness/test-engine';
import { vaultOf } from './bench-vault';

export interface Sample {
  total: number;
  core: number;
  seal: number;
  idb: number;
  floorSeal: number;
  floorIdb: number;
  bytes: number;
  records: number;
  /** Unlocking the stored vault: unseal with its check, then the core's open. */
  unseal: number;
  open: number;
  /** The unlock's floor: AES-GCM decrypt of the same bytes, then JSON.parse of the text. */
  floorDecrypt: number;
  floorParse: number;
}

function timed<A extends unknown[], R>(fn: (...args: A) => R, add: (ms: number) => void): (...args: A) => R {
  return (...args: A) => {
    const t0 = performance.now();
    try {
      return fn(...args);
    } finally {
      add(performance.now() - t0);
    }
  };
}

export async function run(n: number, iterations: number, useCore: boolean): Promise<Sample[]> {
  let engine: VaultEngine;
  if (useCore) {
    await loadCore();
    engine = createCoreEngine();
  } else {
    engine = createTestEngine();
  }
  const { document, request } = vaultOf(engine, n, useCore);
  const database = await openVaultDb(`bench${n}${useCore ? 'core' : 'test'}`);
  const { key, salt } = await newPassphraseKey('benchmark passphrase');
  let sealed: SealedValue | null = await readCurrent(database);
  const first = await sealDocument(documentBytesOf(JSON.stringify(document)), key, salt, 'time');
  await writeCurrent(database, sealed, first, null);
  sealed = first;

  // Unlock: what the keeper and the backend do with the stored vault, beside
  // decrypt and parse of the same bytes; the median of a few, alternated, so
  // neither side pays the first call's compiling alone.
  const unlocks: Array<{ unseal: number; open: number; floorDecrypt: number; floorParse: number }> = [];
  for (let i = 0; i < 5; i += 1) {
    const u0 = performance.now();
    const unsealed = await unsealVault(first, key, engine);
    const u1 = performance.now();
    engine.session.open(unsealed, 'time');
    const u2 = performance.now();
    const iv = Uint8Array.from(atob(first.iv), (c) => c.charCodeAt(0));
    const d0 = performance.now();
    const plain = await crypto.subtle.decrypt({ name: 'AES-GCM', iv, additionalData: additionalData('time', salt) }, key, first.ciphertext as Uint8Array<ArrayBuffer>);
    const d1 = performance.now();
    JSON.parse(new TextDecoder().decode(plain));
    unlocks.push({ unseal: u1 - u0, open: u2 - u1, floorDecrypt: d1 - d0, floorParse: performance.now() - d1 });
  }
  const middle = <K extends keyof (typeof unlocks)[number]>(field: K) =>
    unlocks.map((u) => u[field]).sort((a, b) => a - b)[Math.floor(unlocks.length / 2)];
  const opened = { unseal: middle('unseal'), open: middle('open'), floorDecrypt: middle('floorDecrypt'), floorParse: middle('floorParse') };

  let core = 0;
  let seal = 0;
  let idb = 0;
  const session = engine.session;
  const addCore = (ms: number) => (core += ms);
  session.prepare = timed(session.prepare.bind(session), addCore);
  session.adopt = timed(session.adopt.bind(session), addCore);
  session.discard = timed(session.discard.bind(session), addCore);
  let lastBytes = new Uint8Array();
  const saveVault = async (prepared: DocumentBytes) => {
    const t0 = performance.now();
    const stored = await sealDocument(prepared, key, salt, 'time');
    const t1 = performance.now();
    // Kept for the floor below, outside the timed part.
    lastBytes = prepared.lend((bytes) => bytes.slice());
    const t2 = performance.now();
    await writeCurrent(database, sealed, stored, null);
    idb += performance.now() - t2;
    seal += t1 - t0;
    sealed = stored;
  };
  const local = createLocalBackend(document, saveVault, { engine });
  await local.backend.init();

  const samples: Sample[] = [];
  for (let i = 0; i < iterations; i += 1) {
    core = seal = idb = 0;
    const t0 = performance.now();
    const outcome = await local.backend.submit(request(i));
    const total = performance.now() - t0;
    if (outcome.status !== 'applied') throw new Error(`op refused: ${JSON.stringify(outcome)}`);
    // The floor: the same bytes sealed and stored with no core work.
    const f0 = performance.now();
    const stored = await sealBytes(lastBytes, key, salt, 'time');
    const f1 = performance.now();
    await writeCurrent(database, sealed, stored, null);
    const f2 = performance.now();
    sealed = stored;
    samples.push({ total, core, seal, idb, floorSeal: f1 - f0, floorIdb: f2 - f1, bytes: lastBytes.length, records: document.recs!.length, ...opened });
  }
  local.close();
  database.close();
  return samples;
}

