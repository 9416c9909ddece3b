// The page side of the store benchmark: one dispatched op until it is stored,
// split into core, sealing and IndexedDB time, beside the platform floor
// (sealing and storing the same bytes with no core work).
import { loadCore } from '../web/engine/core';
import { createCoreEngine } from '../web/engine/core-engine';
import type { VaultEngine } from '../web/engine/engine';
import type { OpRequest, VaultDocument } from '../web/engine/types';
import { createLocalBackend } from '../web/store/backend';
import { openVaultDb, readCurrent, writeCurrent } from '../web/store/db';
import { MAX_DOCUMENT_BYTES, envelopeText, newPassphraseKey, parseEnvelope, sealText, unsealVault } from '../web/store/envelope';
import { createTestEngine } from '../tests/browser/store/harness/test-engine';

interface Sample {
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

/** A vault of `n` duration entries made from one the core itself created and checked. */
function vaultOf(engine: VaultEngine, n: number, useCore: boolean): { document: VaultDocument; request: (i: number) => OpRequest } {
  const document = engine.seedVault();
  const at = '2026-10-19T09:00:00';
  const actor = { who: 'ollen', device: 'bench' };
  if (!useCore) {
    for (let i = 0; i < n; i += 1) document.recs!.push({ id: `item:${i}`, type: 'item', slug: `i${i}`, title: `Item ${i}` });
    return {
      document,
      request: (i) => ({ opId: `bench${String(i).padStart(21, '0')}`, op: 'test.put', args: { id: `item:${i % n}`, title: `Renamed ${i}` }, at, actor }),
    };
  }
  engine.session.open(document, 'time');
  const prepared = engine.session.prepare({
    opId: engine.newKey(),
    op: 'time.add',
    args: { id: `timeentry:${engine.newKey()}`, fields: { date: '2026-10-19', minutes: 30, desc: 'Template', tags: [], billable: false } },
    at,
    actor,
  });
  engine.session.discard();
  // Unlocking happens on a fresh page: no vault is open yet.
  engine.session.close();
  const template = prepared.result.changes[0]!.after as Record<string, unknown>;
  const day = Date.UTC(2020, 0, 1);
  const entry = (i: number) => ({
    ...template,
    id: `timeentry:b${i.toString(36)}`,
    slug: `b${i.toString(36)}`,
    desc: '',
    date: new Date(day + Math.floor(i / 8) * 86_400_000).toISOString().slice(0, 10),
    createdBy: 'manual',
    updatedBy: 'manual',
  });
  // The record limit counts the seed's records; the document limit may bind
  // first (time entries are about 280 bytes each), so the vault is cut to
  // what can still be stored with room for the benchmark's own writes.
  const seedBytes = JSON.stringify(document).length;
  const perRecord = JSON.stringify(entry(n)).length + 1;
  const fits = Math.floor((MAX_DOCUMENT_BYTES - seedBytes - 64 * 1024) / perRecord);
  const count = Math.min(n - document.recs!.length, fits);
  for (let i = 0; i < count; i += 1) document.recs!.push(entry(i));
  return {
    document,
    request: (i) => ({
      opId: engine.newKey(),
      op: 'time.add',
      args: { id: `timeentry:${engine.newKey()}`, fields: { date: '2026-10-20', minutes: 15 + (i % 30), desc: `Run ${i}`, tags: [], billable: false } },
      at,
      actor,
    }),
  };
}

async function run(n: number, iterations: number, useCore: boolean): Promise<Sample[]> {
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

  // Unlock: what the keeper and the backend do with the stored text.
  const u0 = performance.now();
  const unsealed = await unsealVault(parseEnvelope(first, 'time'), key, engine);
  const u1 = performance.now();
  engine.session.open(unsealed, 'time');
  const opened = { unseal: u1 - u0, open: performance.now() - u1 };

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

declare global {
  interface Window {
    storeBench: { run: typeof run };
  }
}
window.storeBench = { run };
document.body.dataset.ready = 'true';
