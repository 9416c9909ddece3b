// A vault of `n` time entries for the benchmarks, made from an entry the core
// itself created and checked, cut to what still fits under the document limit.
import type { VaultEngine } from '../../web/engine/engine';
import type { OpRequest, VaultDocument } from '../../web/engine/types';
import { MAX_DOCUMENT_BYTES } from '../../web/store/envelope';

/** A vault of `n` duration entries made from one the core itself created and checked. */
export function vaultOf(engine: VaultEngine, n: number, useCore: boolean): { document: VaultDocument; request: (i: number) => OpRequest } {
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

