// One dispatched op until it is stored, split into core, sealing and
// IndexedDB time, beside the platform floor (sealing and storing the same
// bytes with no core work), and the unlock of the stored vault. Runs in
// whichever page bundles it: headless Chromium or the real window.
import { loadCore } from '../../web/engine/core';
import { createCoreEngine } from '../../web/engine/core-engine';
import type { VaultEngine } from '../../web/engine/engine';
import { createLocalBackend } from '../../web/store/backend';
import { openVaultDb, readCurrent, writeCurrent } from '../../web/store/db';
import { additionalData, envelopeText, fromBase64, newPassphraseKey, parseEnvelope, sealText, unsealVault } from '../../web/store/envelope';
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
  let sealed = await readCurrent(database);
  const first = envelopeText(await sealText(JSON.stringify(document), key, salt, 'time'));
  await writeCurrent(database, sealed, first, null);
  sealed = first;

  // Unlock: what the keeper and the backend do with the stored text, beside
  // decrypt and parse of the same text; the median of a few, alternated, so
  // neither side pays the first call's compiling alone.
  const unlocks: Array<{ unseal: number; open: number; floorDecrypt: number; floorParse: number }> = [];
  for (let i = 0; i < 5; i += 1) {
    const u0 = performance.now();
    const unsealed = await unsealVault(parseEnvelope(first, 'time'), key, engine);
    const u1 = performance.now();
    engine.session.open(unsealed, 'time');
    const u2 = performance.now();
    const envelope = parseEnvelope(first, 'time');
    const iv = fromBase64(envelope.iv);
    const ciphertext = fromBase64(envelope.ciphertext);
    const d0 = performance.now();
    const plain = await crypto.subtle.decrypt({ name: 'AES-GCM', iv, additionalData: additionalData('time', salt) }, key, ciphertext);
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
  let lastText = '';
  const saveVault = async (documentText: string) => {
    lastText = documentText;
    const t0 = performance.now();
    const text = envelopeText(await sealText(documentText, key, salt, 'time'));
    const t1 = performance.now();
    await writeCurrent(database, sealed, text, null);
    idb += performance.now() - t1;
    seal += t1 - t0;
    sealed = text;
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
    const text = envelopeText(await sealText(lastText, key, salt, 'time'));
    const f1 = performance.now();
    await writeCurrent(database, sealed, text, null);
    const f2 = performance.now();
    sealed = text;
    samples.push({ total, core, seal, idb, floorSeal: f1 - f0, floorIdb: f2 - f1, bytes: new TextEncoder().encode(lastText).length, records: document.recs!.length, ...opened });
  }
  local.close();
  database.close();
  return samples;
}

