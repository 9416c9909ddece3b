// Syncing's cost on the page's side, over the WebAssembly core under Node at
// 18823 time entries: one stored op until its changes are sealed and appended
// to this device's log (target 5 ms beyond the op itself: compare with the
// floor, the same op with syncing off), and merging 1000 changes of another
// device (the plan and `sync.apply` with its repairs, stored; target 100 ms).
//
//   npx vitest bench --run web/sync/sync-engine.bench.ts
import { existsSync } from 'node:fs';
import { mkdtemp } from 'node:fs/promises';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { bench, describe } from 'vitest';
// @ts-expect-error: the browser tests' folder command is plain JavaScript
import { folderCommand } from '../../tests/browser/sync/folder-command.mjs';
import { callCore, callCoreText, loadCore, type CoreModule } from '../engine/core';
import { createCoreEngine } from '../engine/core-engine';
import type { VaultDocument } from '../engine/types';
import { createLocalBackend } from '../store/backend';
import { hostFolder } from './folder';
import { SyncEngine } from './sync-engine.svelte';
import { EMPTY_PROGRESS, type SyncStore } from './sync-store';

const ENTRIES = 18823;
const nodeModule = resolve(__dirname, '../..', process.env.SARN_CORE_NODE ?? 'build/wasm/out/sarn-core-node.cjs');
if (!existsSync(nodeModule)) throw new Error(`build the WebAssembly core first (${nodeModule})`);
await loadCore(() => (createRequire(import.meta.url)(nodeModule) as () => Promise<CoreModule>)());
const engine = createCoreEngine();

/** A vault of `count` time entries: one logged by the core, copied under new ids and dates. */
function vaultOf(count: number): VaultDocument {
  const seed = engine.seedVault();
  engine.session.open(seed, 'time');
  const id = `timeentry:${engine.newKey()}`;
  engine.session.prepare({
    opId: engine.newKey(),
    op: 'time.add',
    args: { id, fields: { date: '2024-01-01', minutes: 30, desc: 'Entry', tags: [], billable: false } },
    at: '2024-01-01T09:00:00',
    actor: { who: 'ollen', device: 'bench' },
  });
  engine.session.adopt();
  const vault = structuredClone(engine.session.document()) as VaultDocument;
  engine.session.close();
  const template = vault.recs!.find((r) => r.id === id)!;
  vault.recs = vault.recs!.filter((r) => r.id !== id);
  const day = Date.UTC(2024, 0, 1);
  for (let i = 0; i < count; i += 1) {
    const date = new Date(day + Math.floor(i / 12) * 86400000).toISOString().slice(0, 10);
    const entry = `${String(i).padStart(8, '0')}-bench`;
    vault.recs!.push({ ...template, id: `timeentry:${entry}`, slug: entry, date, desc: `Entry ${i}` });
  }
  return vault;
}

const store = (): SyncStore => {
  const kept: Record<string, unknown> = { progress: structuredClone(EMPTY_PROGRESS) };
  return {
    config: async () => (kept.config as never) ?? null,
    setConfig: async (c) => void (kept.config = c),
    clock: async () => (kept.clock as never) ?? null,
    progress: async () => kept.progress as never,
    setProgress: async (p, c) => void Object.assign(kept, { progress: p, clock: c }),
    pending: async () => (kept.pending as never) ?? [],
    setPending: async (p, c) => void Object.assign(kept, { pending: p, clock: c }),
    close: () => undefined,
  };
};

const folder = await mkdtemp(join(tmpdir(), 'sarn-sync-bench-'));
let wall = Date.UTC(2027, 0, 4, 9, 0);
const command = folderCommand();
const vault = vaultOf(ENTRIES);
let local: ReturnType<typeof createLocalBackend> | null = null;
const sync = new SyncEngine({
  folder: hostFolder({ invoke: async (_c, args) => command.handle(args), listen: () => () => {} }),
  openStore: async () => store(),
  document: () => local!.snapshot(),
  rev: () => local!.state.rev,
  submit: async (args) => {
    const outcome = await local!.backend.submit({ opId: engine.newKey(), op: 'sync.apply', args, at: '2027-01-04T09:00:00', actor: { who: 'rule' } });
    if (outcome.status === 'rejected') throw outcome.error;
    return outcome.status === 'applied' ? outcome.result : undefined;
  },
  notify: () => undefined,
  now: () => (wall += 1),
});
local = createLocalBackend(vault, async () => undefined, { engine, hook: sync });
await local.backend.init();
const joined = await sync.join(folder, 'a sync passphrase for the bench', 'Bench');
if (joined) throw new Error(joined);

let n = 0;
const edit = () =>
  local!.backend.submit({
    opId: engine.newKey(),
    op: 'time.add',
    args: { id: `timeentry:${engine.newKey()}`, fields: { date: '2027-01-04', minutes: 15, desc: `Logged ${(n += 1)}`, tags: [], billable: false } },
    at: '2027-01-04T09:00:00',
    actor: { who: 'ollen', device: 'bench' },
  });

// 1000 changes of another device: edits of the bench's entries, stamped later than anything here.
const otherChanges = (round: number) =>
  Array.from({ length: 1000 }, (_, i) => ({
    id: `timeentry:${String(i * 7).padStart(8, '0')}-bench`,
    key: 'desc',
    v: `From the desktop ${round}-${i}`,
    at: `${String(Date.UTC(2027, 0, 5) + round * 10000 + i).padStart(13, '0')}-0000-other`,
  }));

describe(`sync at ${ENTRIES} entries`, () => {
  bench('one op stored, its changes sealed and appended to the log', async () => {
    await edit();
    await sync.settled();
  });
  let round = 0;
  bench('merging 1000 changes of another device (plan, sync.apply with repairs, stored)', async () => {
    // As the engine merges: planned against the stamp table the core holds, which it takes once stored.
    const merge = callCore<{ request: { args: Record<string, unknown> } | null }>(
      'syncMergeHeld',
      local!.snapshot(),
      otherChanges((round += 1)),
    );
    const outcome = await local!.backend.submit({ opId: engine.newKey(), op: 'sync.apply', args: merge.request!.args, at: '2027-01-04T09:00:00', actor: { who: 'rule' } });
    if (outcome.status !== 'applied') throw new Error(JSON.stringify(outcome));
    callCore('syncStampsAdopt');
  });
  let own = 0;
  bench('one op of this device taken into the stamp table', () => {
    own += 1;
    callCore('syncStampsRecord', [{ id: `timeentry:${String(own % ENTRIES).padStart(8, '0')}-bench`, key: 'desc', v: `Mine ${own}`, at: `${String(Date.UTC(2027, 0, 6) + own).padStart(13, '0')}-0000-bench` }]);
  });
  bench('the stamp table as text, to store it (idle, hidden, closing, after a merge)', () => {
    callCoreText('syncStampsText');
  });
  bench('one op stored with syncing off (the floor of the first)', async () => {
    if (sync.on) await sync.stop();
    await edit();
  });
});
