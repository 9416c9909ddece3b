// Syncing over the real core and a real folder: two devices take turns on one
// machine (the core holds one open vault at a time), each with its own stored
// vault and sync state, writing into the same folder as a file sync would
// leave it. The folder is reached through the host's command as the browser
// tests answer it.
import { existsSync } from 'node:fs';
import { mkdtemp, readdir, rm, stat } from 'node:fs/promises';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { afterEach, beforeAll, beforeEach, describe, expect, it } from 'vitest';
// @ts-expect-error: the browser tests' folder command is plain JavaScript
import { folderCommand } from '../../tests/browser/sync/folder-command.mjs';
import { loadCore, type CoreModule } from '../engine/core';
import { createCoreEngine } from '../engine/core-engine';
import { textOf, type VaultEngine } from '../engine/engine';
import type { OpResult, VaultDocument } from '../engine/types';
import { createLocalBackend, type LocalBackend } from '../store/backend';
import type { KeptValues } from '../store/db';
import { hostFolder } from './folder';
import { SyncEngine } from './sync-engine.svelte';
import { EMPTY_PROGRESS, type PendingOp, type SyncClock, type SyncConfig, type SyncProgress, type SyncStore } from './sync-store';

const candidates = [process.env.SARN_CORE_NODE, 'build/wasm/out/sarn-core-node.cjs']
  .filter((path): path is string => Boolean(path))
  .map((path) => resolve(__dirname, '../..', path));
const nodeModule = candidates.find((path) => existsSync(path));
const PASSPHRASE = 'a sync passphrase for tests';

/** What a computer keeps: its stored vault and its sync state (as IndexedDB would keep them). */
interface Computer {
  name: string;
  vault: VaultDocument;
  kept: { config: SyncConfig | null; progress: SyncProgress; pending: PendingOp[]; clock: SyncClock; written: PendingOp[][] };
  command: ReturnType<typeof folderCommand>;
}

function memoryStore(kept: Computer['kept']): SyncStore {
  const copy = <T>(value: T): T => structuredClone(value);
  return {
    config: async () => kept.config,
    setConfig: async (config) => void (kept.config = config),
    clock: async () => copy(kept.clock),
    progress: async () => copy(kept.progress),
    setProgress: async (progress, clock) => void Object.assign(kept, { progress: copy(progress), clock: copy(clock) }),
    pending: async () => copy(kept.pending),
    setPending: async (pending, clock) => {
      kept.written.push(copy(pending));
      Object.assign(kept, { pending: copy(pending), clock: copy(clock) });
    },
    close: () => undefined,
  };
}

describe.skipIf(!nodeModule)('syncing two devices through one folder', () => {
  let engine: VaultEngine;
  let folder: string;
  let wall = Date.UTC(2027, 0, 4, 9, 0);
  let open: { local: LocalBackend; sync: SyncEngine; notices: string[]; computer: Computer } | null = null;

  beforeAll(async () => {
    const require = createRequire(import.meta.url);
    const createSarnCore = require(nodeModule!) as () => Promise<CoreModule>;
    await loadCore(() => createSarnCore());
    engine = createCoreEngine();
  });

  beforeEach(async () => {
    folder = await mkdtemp(join(tmpdir(), 'sarn-sync-engine-'));
  });

  afterEach(async () => {
    close();
    await rm(folder, { recursive: true, force: true });
  });

  function computer(name: string): Computer {
    return {
      name,
      vault: engine.seedVault(),
      kept: { config: null, progress: structuredClone(EMPTY_PROGRESS), pending: [], clock: null, written: [] },
      command: folderCommand(),
    };
  }

  /** Opens a computer's stored vault in the core with syncing, as a window does. */
  async function start(computer: Computer, { compactAfter, kept }: { compactAfter?: number; kept?: KeptValues } = {}) {
    close();
    const notices: string[] = [];
    let local: LocalBackend | null = null;
    const sync = new SyncEngine({
      folder: hostFolder({ invoke: async (_command, args) => computer.command.handle(args), listen: () => () => {} }),
      openStore: async () => memoryStore(computer.kept),
      document: () => local!.snapshot(),
      rev: () => local!.state.rev,
      submit: async (args) => {
        const outcome = await local!.backend.submit({ opId: engine.newKey(), op: 'sync.apply', args, at: '2027-01-04T09:00:00', actor: { who: 'rule' } });
        if (outcome.status === 'rejected') throw outcome.error;
        return outcome.status === 'applied' ? outcome.result : undefined;
      },
      notify: (text) => notices.push(text),
      now: () => (wall += 1000),
      compactAfter,
      kept,
    });
    local = createLocalBackend(
      computer.vault,
      async (bytes) => {
        computer.vault = JSON.parse(textOf(bytes)) as VaultDocument;
      },
      { engine, hook: sync },
    );
    await local.backend.init();
    open = { local, sync, notices, computer };
    return open;
  }

  function close() {
    open?.sync.close();
    open?.local.close();
    open = null;
  }

  async function add(desc: string): Promise<OpResult> {
    const outcome = await open!.local.backend.submit({
      opId: engine.newKey(),
      op: 'time.add',
      args: { id: `timeentry:${engine.newKey()}`, fields: { date: '2027-01-04', minutes: 30, desc, tags: [], billable: false } },
      at: '2027-01-04T09:00:00',
      actor: { who: 'ollen', device: 'test' },
    });
    if (outcome.status !== 'applied') throw new Error(`not applied: ${JSON.stringify(outcome)}`);
    await open!.sync.syncNow();
    return outcome.result;
  }

  const descs = (vault: VaultDocument) =>
    (vault.recs ?? []).map((r) => (r as { desc?: unknown }).desc).filter((d): d is string => typeof d === 'string').sort();
  const sameRecords = (a: VaultDocument, b: VaultDocument) => {
    const sorted = (v: VaultDocument) => JSON.stringify([...(v.recs ?? [])].sort((x, y) => (String(x.id) < String(y.id) ? -1 : 1)));
    expect(sorted(a)).toBe(sorted(b));
  };
  const ownFiles = async (c: Computer) => (await readdir(join(folder, c.kept.config!.device))).sort();

  it('compacts its own log into a new file written in full, and a device joining later still gets everything', async () => {
    const laptop = computer('laptop');
    await start(laptop, { compactAfter: 3 });
    expect(await open!.sync.join(folder, PASSPHRASE, 'Laptop')).toBe('');
    for (const desc of ['one', 'two', 'three', 'four']) await add(desc);
    expect(await ownFiles(laptop)).toEqual(['about', 'log-2']);

    // The desktop has a history of its own when it joins: nothing on either side is lost.
    const desktop = computer('desktop');
    await start(desktop);
    await add('desktop, before joining');
    expect(await open!.sync.join(folder, PASSPHRASE, 'Desktop')).toBe('');
    expect(descs(desktop.vault)).toEqual(['desktop, before joining', 'four', 'one', 'three', 'two']);
    expect(open!.notices.some((n) => /^Merged \d+ changes from another device/.test(n))).toBe(true);

    await start(laptop);
    expect(descs(laptop.vault)).toEqual(descs(desktop.vault));
    sameRecords(laptop.vault, desktop.vault);
  });

  it('writes at the next start what was stored but not written, and never writes a change twice', async () => {
    const laptop = computer('laptop');
    await start(laptop);
    await open!.sync.join(folder, PASSPHRASE, 'Laptop');
    // The folder cannot be written: the op is stored, its changes wait as pending.
    laptop.command.state.failWrites = 'No space left on device';
    await add('kept while the folder was full');
    expect(open!.sync.state).toBe('Cannot write to the folder: No space left on device');
    expect(laptop.kept.pending).toHaveLength(1);
    close();
    laptop.command.state.failWrites = '';

    // Started again: the pending change is written and dropped from pending.
    await start(laptop);
    expect(open!.sync.state).toBe('Up to date');
    expect(laptop.kept.pending).toEqual([]);

    // Killed after the append, before pending was cleared: the log has it, so it is not written again.
    await add('appended before the kill');
    const kept = laptop.kept.written.filter((pending) => pending.length > 0).at(-1)!;
    expect(kept[0]!.changes.some((c) => c.v === 'appended before the kill')).toBe(true);
    close();
    laptop.kept.pending = kept;
    const logFile = join(folder, laptop.kept.config!.device, 'log-1');
    const size = (await stat(logFile)).size;
    await start(laptop);
    expect(laptop.kept.pending).toEqual([]);
    expect((await stat(logFile)).size).toBe(size);

    // The desktop gets each of the laptop's entries once.
    const desktop = computer('desktop');
    await start(desktop);
    await open!.sync.join(folder, PASSPHRASE, 'Desktop');
    expect(descs(desktop.vault)).toEqual(['appended before the kill', 'kept while the folder was full']);
  });

  it('moves what an earlier version kept in the clear into the vault’s sealed values, and goes on where it was', async () => {
    const laptop = computer('laptop');
    await start(laptop);
    await open!.sync.join(folder, PASSPHRASE, 'Laptop');
    await add('written before the update');
    laptop.command.state.failWrites = 'No space left on device';
    await add('pending before the update');
    close();
    laptop.command.state.failWrites = '';
    expect(laptop.kept.config!.key?.extractable).toBe(false);
    const stampsBefore = laptop.kept.progress.stamps;

    // Beside the vault, sealed: this stand-in keeps each value as a sealed box.
    const vaultSide = new Map<string, unknown>();
    const kept: KeptValues = {
      read: async (key) => {
        const value = vaultSide.get(key) as { sealed: string } | undefined;
        return value ? (JSON.parse(value.sealed) as unknown) : null;
      },
      write: async (key, value) => void vaultSide.set(key, await kept.seal(key, value)),
      seal: async (_key, value) => ({ sealed: JSON.stringify(value) }),
    };
    await start(laptop, { kept });
    expect(open!.sync.state).toBe('Up to date');
    expect(laptop.kept.progress).toEqual(EMPTY_PROGRESS);
    expect(laptop.kept.pending).toEqual([]);
    expect(laptop.kept.clock).toBeNull();
    const progress = (await kept.read('sync-progress')) as { progress: SyncProgress };
    expect(progress.progress.stamps).not.toEqual('{}');
    expect(stampsBefore).not.toEqual('{}');

    // A new change goes beside the vault, and each entry reaches the other computer once.
    await add('after the update');
    expect(laptop.kept.pending).toEqual([]);
    const desktop = computer('desktop');
    await start(desktop);
    await open!.sync.join(folder, PASSPHRASE, 'Desktop');
    expect(descs(desktop.vault)).toEqual(['after the update', 'pending before the update', 'written before the update']);
  });
});
