// Syncing an open vault through the sync folder. After each stored op its
// stamped changes are kept as pending (before the vault is stored), appended
// to this device's log, and dropped from pending once they are there. Other
// devices' logs are read at start (before the page shows the timer) and on
// every change of the folder; what wins enters as one `sync.apply` op through
// the normal pipeline, and the undo stack is cleared.
import { getContext, setContext } from 'svelte';
import { callCore, callCoreArgsText, callCoreText } from '../engine/core';
import type { OpRequest, OpResult, VaultDocument } from '../engine/types';
import type { Alongside, KeptValues } from '../store/db';
import { KEY_FILE, type FolderListing, type SyncFolderAccess } from './folder';
import { folderKeyBytes, importFolderKey, newFolderKey, openFolderKey, openFrames, sealFrame } from './seal';
import type { StoreHook } from './store-hook';
import {
  ABOUT_FILE,
  COMPACT_AFTER,
  LOG_PREFIX,
  currentLog,
  deviceRows,
  framesOf,
  latestStamp,
  logNumber,
  newDeviceId,
  notLogged,
  readOffset,
  snapshotResult,
  stampWall,
  stateText,
  storedOps,
  syncText,
  type DeviceRow,
  type SyncChange,
} from './sync-model';
import { EMPTY_PROGRESS, type PendingOp, type ReadMark, type SyncClock, type SyncConfig, type SyncProgress, type SyncStore } from './sync-store';

export interface SyncDeps {
  folder: SyncFolderAccess | null;
  openStore: () => Promise<SyncStore>;
  /** The held vault document and its revision. */
  document: () => VaultDocument;
  rev: () => number;
  /** Submits `sync.apply` as a rule; answers the result (nothing when it changed nothing), or throws why it was refused. */
  submit: (args: Record<string, unknown>) => Promise<OpResult | undefined>;
  notify: (text: string) => void;
  now: () => number;
  /**
   * Values kept with the vault: the pending changes go there, written in the
   * same transaction as the op's vault. Without it they are kept in the sync store.
   */
  kept?: KeptValues;
  /** Appends to this device's log before it is compacted. */
  compactAfter?: number;
}

interface LogRead {
  changes: SyncChange[];
  notices: string[];
  incomplete: boolean;
  consumed: number;
  error?: string;
}

const RETRY_MS = 30000;
const FRAME_TEXT = 65536;
// The stamp table lives in the core while the vault is open; its JSON (about
// 1.1 MB at 18823 entries) is stored after merges, and otherwise only once the
// page is idle a while after the last change, hidden or closing. The logs hold
// everything it holds, and a start reads on from where it was stored.
const PERSIST_MS = 30000;
const CHANGED_ELSEWHERE = 'The vault changed while merging';
/** The key of the pending changes (and the clock) kept with the vault. */
export const PENDING_KEY = 'sync-pending';
/** The stamp table, read marks and clock, kept sealed with the vault. */
export const PROGRESS_KEY = 'sync-progress';
/** The folder key's bytes, kept sealed with the vault (never usable without the vault's key). */
export const FOLDER_KEY = 'sync-key';

interface KeptPending {
  pending: PendingOp[];
  clock: SyncClock;
}

/** Appends `items` one by one (a spread of a vault's snapshot would overflow the stack). */
function append<T>(target: T[], items: readonly T[]): void {
  for (const item of items) target.push(item);
}

function messageOf(error: unknown): string {
  const text = error instanceof Error ? error.message : String(error);
  return text.replace(/^Cannot write to the folder: /, '');
}

export class SyncEngine implements StoreHook {
  #deps: SyncDeps;
  #store: SyncStore | null = null;
  #config: SyncConfig | null = null;
  #clock: SyncClock = null;
  #progress: SyncProgress = structuredClone(EMPTY_PROGRESS);
  #pending: PendingOp[] = [];
  #inflight: PendingOp | null = null;
  /** The held stamp table has changes the stored one has not. */
  #dirty = false;
  #leaving: (() => void) | null = null;
  #ownFile = '';
  #ownSize = 0;
  #lastOwn: string | null = null;
  #appends = 0;
  #mergeRev: number | null = null;
  #queue: Promise<unknown> = Promise.resolve();
  #remote = new Set<(event: unknown) => void>();
  #stopWatch: (() => void) | null = null;
  #retry: ReturnType<typeof setInterval> | null = null;
  #persistTimer: ReturnType<typeof setTimeout> | null = null;
  #listing: FolderListing | null = null;
  /** The host holds the folder (a start that could not reach it tries again later). */
  #used = false;

  on = $state(false);
  folder = $state('');
  name = $state('');
  waiting = $state(0);
  writeError = $state('');
  readError = $state('');
  devices = $state.raw<DeviceRow[]>([]);
  busy = $state(false);

  constructor(deps: SyncDeps) {
    this.#deps = deps;
  }

  get available(): boolean {
    return this.#deps.folder !== null;
  }

  get state(): string {
    return stateText({ on: this.on, waiting: this.waiting, writeError: this.writeError, readError: this.readError });
  }

  /** Runs `task` after every earlier one: the folder is written and read one step at a time. */
  #run<T>(task: () => Promise<T>): Promise<T> {
    const next = this.#queue.then(task, task);
    this.#queue = next.catch(() => undefined);
    return next;
  }

  async #openStore(): Promise<SyncStore> {
    this.#store ??= await this.#deps.openStore();
    return this.#store;
  }

  // --- the backend's hook -----------------------------------------------------

  async start(): Promise<void> {
    if (!this.#deps.folder) return;
    try {
      const store = await this.#openStore();
      this.#config = await store.config();
    } catch {
      return;
    }
    if (!this.#config?.on) return;
    await this.#run(() => this.#resume());
  }

  async before(request: OpRequest, result: OpResult, rev: number): Promise<Alongside | void> {
    this.#inflight = null;
    if (!this.on || !this.#store || !this.#config) return;
    const merging = request.op === 'sync.apply';
    if (merging && this.#mergeRev !== null && rev !== this.#mergeRev) throw new Error(CHANGED_ELSEWHERE);
    const applied = merging ? (request.args.changes ?? null) : null;
    const out = callCore<{ changes: SyncChange[]; clock: SyncClock }>(
      'syncChangesOf',
      result,
      this.#clockNow(),
      this.#deps.now(),
      applied,
    );
    this.#clock = out.clock;
    if (out.changes.length === 0) return;
    this.#inflight = { base: rev, changes: out.changes };
    const pending = [...this.#pending, this.#inflight];
    // Stored with the vault, in its transaction: the op and its pending changes are kept together or not at all.
    const kept: KeptPending = { pending, clock: this.#clock };
    if (this.#deps.kept) return [[PENDING_KEY, await this.#deps.kept.seal(PENDING_KEY, kept)]];
    await this.#store.setPending(pending, kept.clock);
  }

  /** Keeps what is pending (and the op being stored, if any) outside a vault write. */
  async #keepPending(): Promise<void> {
    const pending = this.#inflight ? [...this.#pending, this.#inflight] : this.#pending;
    if (this.#deps.kept) await this.#deps.kept.write(PENDING_KEY, { pending, clock: this.#clock } satisfies KeptPending);
    else await this.#store?.setPending(pending, this.#clock);
  }

  after(stored: boolean): void {
    const op = this.#inflight;
    this.#inflight = null;
    if (!op || !this.#store) return;
    if (!stored) {
      // With the vault's own transaction nothing of the op was kept.
      if (!this.#deps.kept) void this.#store.setPending(this.#pending, this.#clock).catch(() => undefined);
      return;
    }
    this.#pending.push(op);
    this.#record(op.changes);
    this.waiting = this.#pending.length;
    void this.#run(() => this.#flush());
  }

  onRemote(listener: (event: unknown) => void): () => void {
    this.#remote.add(listener);
    return () => this.#remote.delete(listener);
  }

  // --- Settings -----------------------------------------------------------------

  /** Starts syncing with a folder; answers the text to show when it could not. */
  async join(folder: string, passphrase: string, name: string): Promise<string> {
    const access = this.#deps.folder;
    if (!access) return 'Syncing needs the desktop app';
    if (!folder.trim()) return 'Choose the folder to sync through';
    this.busy = true;
    try {
      return await this.#run(async () => {
        const store = await this.#openStore();
        this.#config ??= await store.config();
        if (!this.#config) {
          // Drawn once: the same id goes on after a stop or a refused passphrase.
          this.#config = { device: newDeviceId(), folder: '', name: '', key: null, on: false };
          await store.setConfig(this.#config);
        }
        const device = this.#config.device;
        let used: { folder: string; host: string };
        try {
          used = await access.use(folder.trim(), device);
        } catch (error) {
          return messageOf(error);
        }
        let key: CryptoKey;
        try {
          key = await this.#folderKey(access, passphrase);
        } catch (error) {
          await access.stop().catch(() => undefined);
          return messageOf(error);
        }
        this.#config = { device, folder: used.folder, name: name.trim() || used.host || 'This computer', key, on: true };
        await store.setConfig(await this.#keepKey(this.#config));
        const resumed = await this.#resume();
        if (resumed) return resumed;
        // The first log (or the first after a pause) holds a snapshot of every record this device holds.
        const out = callCore<{ changes: SyncChange[]; clock: SyncClock }>(
          'syncChangesOf',
          snapshotResult(this.#deps.document()),
          this.#clockNow(),
          this.#deps.now(),
        );
        this.#clock = out.clock;
        if (out.changes.length > 0) {
          this.#pending.push({ base: this.#deps.rev() - 1, changes: out.changes });
          this.#record(out.changes);
          await this.#keepPending();
          this.waiting = this.#pending.length;
        }
        await this.#flush();
        await this.#persist();
        return '';
      });
    } finally {
      this.busy = false;
    }
  }

  /** The config as stored: with the vault's kept values, without the key (its bytes are sealed there). */
  #storedConfig(): SyncConfig {
    const config = this.#config!;
    return this.#deps.kept && config.key?.extractable === false && this.#keyKept ? { ...config, key: null } : config;
  }

  #keyKept = false;

  /** The config to store: with the vault's kept values the key's bytes go there, sealed, and the key is imported again. */
  async #keepKey(config: SyncConfig): Promise<SyncConfig> {
    const kept = this.#deps.kept;
    if (!config.key?.extractable) return config;
    const bytes = await folderKeyBytes(config.key);
    config.key = await importFolderKey(bytes);
    if (!kept) return config;
    await kept.write(FOLDER_KEY, bytes);
    this.#keyKept = true;
    return { ...config, key: null };
  }

  /** The stored progress and clock: sealed with the vault, or (as kept before) in the sync store, moved once. */
  async #readProgress(store: SyncStore): Promise<{ progress: SyncProgress; clock: SyncClock }> {
    const kept = this.#deps.kept;
    const sealed = kept ? ((await kept.read(PROGRESS_KEY)) as { progress: SyncProgress; clock: SyncClock } | null) : null;
    if (sealed) return { progress: { ...EMPTY_PROGRESS, ...sealed.progress }, clock: sealed.clock };
    const found = { progress: await store.progress(), clock: await store.clock() };
    if (kept) {
      await kept.write(PROGRESS_KEY, found);
      const pending = await store.pending();
      if (pending.length > 0 && (await kept.read(PENDING_KEY)) === null) await kept.write(PENDING_KEY, { pending, clock: found.clock });
      await store.setProgress(EMPTY_PROGRESS, null);
      await store.setPending([], null);
    }
    return found;
  }

  async #writeProgress(): Promise<void> {
    if (this.#deps.kept) await this.#deps.kept.write(PROGRESS_KEY, { progress: this.#progress, clock: this.#clock });
    else await this.#store?.setProgress(this.#progress, this.#clock);
  }

  async #folderKey(access: SyncFolderAccess, passphrase: string): Promise<CryptoKey> {
    const listing = await access.list();
    if (!listing.key) {
      const made = await newFolderKey(passphrase);
      if (await access.create(made.file)) return made.key;
    }
    const { text } = await access.read(null, KEY_FILE);
    return (await openFolderKey(passphrase, text)).key;
  }

  /** The desktop's folder dialog; null when cancelled or unavailable. */
  async chooseFolder(): Promise<string | null> {
    try {
      return (await this.#deps.folder?.choose()) ?? null;
    } catch {
      return null;
    }
  }

  /** Reads and writes now. */
  syncNow(): Promise<void> {
    if (!this.#config?.on) return Promise.resolve();
    this.busy = true;
    return this.#run(async () => {
      if (!this.on || !this.#used) await this.#resume();
      else {
        await this.#pull();
        await this.#flush();
        await this.#persist();
      }
    }).finally(() => (this.busy = false));
  }

  /** Waits until what was asked of the folder so far is done. */
  settled(): Promise<void> {
    return this.#run(async () => undefined);
  }

  /** Stops syncing; the folder stays as it is. */
  async stop(): Promise<void> {
    await this.#run(async () => {
      await this.#persist();
      this.#unwatch();
      await this.#deps.folder?.stop().catch(() => undefined);
      if (this.#config && this.#store) {
        this.#config = { ...this.#config, on: false };
        await this.#store.setConfig(this.#storedConfig());
      }
      this.on = false;
      this.#used = false;
      this.devices = [];
    });
  }

  async rename(name: string): Promise<void> {
    if (!this.#config || !name.trim()) return;
    await this.#run(async () => {
      this.#config = { ...this.#config!, name: name.trim() };
      this.name = this.#config.name;
      await this.#store?.setConfig(this.#storedConfig());
      await this.#writeAbout().catch((error: unknown) => (this.writeError = messageOf(error)));
      this.#showDevices();
    });
  }

  close(): void {
    if (this.#dirty) void this.#run(() => this.#persist());
    this.#unwatch();
    this.#leaving?.();
    this.#leaving = null;
    if (this.#persistTimer) clearTimeout(this.#persistTimer);
    this.#store?.close();
    this.#store = null;
  }

  // --- the work -----------------------------------------------------------------

  #clockNow(): { device: string; last?: string } {
    return this.#clock ?? { device: this.#config!.device };
  }

  #unwatch(): void {
    this.#stopWatch?.();
    this.#stopWatch = null;
    if (this.#retry) clearInterval(this.#retry);
    this.#retry = null;
  }

  /** Opens the chosen folder and catches up: this device's log, the others', then what is pending. */
  async #resume(): Promise<string> {
    const access = this.#deps.folder!;
    const store = this.#store!;
    const config = this.#config!;
    this.on = true;
    this.folder = config.folder;
    this.name = config.name;
    if (!config.key && this.#deps.kept) {
      const bytes = await this.#deps.kept.read(FOLDER_KEY);
      if (typeof bytes === 'string') {
        config.key = await importFolderKey(bytes);
        this.#keyKept = true;
      }
    }
    const read = await this.#readProgress(store);
    this.#clock = read.clock ?? { device: config.device };
    this.#progress = read.progress;
    this.#holdStamps(this.#progress.stamps);
    this.#listenForLeaving();
    // Kept before the vault was stored: only those whose op reached the vault count.
    let kept: Partial<KeptPending> | null = null;
    try {
      kept = ((await this.#deps.kept?.read(PENDING_KEY)) ?? null) as Partial<KeptPending> | null;
    } catch {
      kept = null;
    }
    if (kept?.clock?.last) this.#clock = callCore<SyncClock>('syncClockReceive', this.#clockNow(), kept.clock.last, this.#deps.now());
    this.#pending = storedOps(Array.isArray(kept?.pending) ? kept.pending : await store.pending(), this.#deps.rev());
    this.waiting = this.#pending.length;
    this.#used = false;
    try {
      await access.use(config.folder, config.device);
    } catch (error) {
      this.writeError = messageOf(error);
      this.#watch();
      return this.writeError;
    }
    this.#used = true;
    this.writeError = '';
    this.#watch();
    try {
      await this.#readOwn();
      await this.#writeAbout();
    } catch (error) {
      this.writeError = messageOf(error);
    }
    await this.#pull();
    await this.#flush();
    await this.#persist();
    return '';
  }

  #watch(): void {
    this.#unwatch();
    this.#stopWatch = this.#deps.folder!.onChange(() => {
      void this.#run(async () => {
        await this.#pull();
        await this.#flush();
      });
    });
    this.#retry = setInterval(() => {
      if (this.#pending.length > 0 || this.writeError || !this.#used) void this.syncNow();
    }, RETRY_MS);
  }

  async #readFrames(device: string, file: string, from: number): Promise<{ text: string; used: number; notices: string[] }> {
    const { text } = await this.#deps.folder!.read(device, file, from);
    const { texts, used, damaged } = await openFrames(this.#config!.key!, text, device, file);
    return { text: texts.join(''), used, notices: damaged.map((line) => syncText.damagedFrame(line)) };
  }

  #readLog(text: string, from: number): LogRead {
    if (from === 0) return callCore<LogRead>('syncLogRead', text, 0);
    const header = callCore<string>('syncLogHeader');
    return callCore<LogRead>('syncLogRead', header + text, header.length);
  }

  /** This device's own log: what the stamp table does not hold yet, and where it ends. */
  async #readOwn(): Promise<void> {
    const listing = await this.#deps.folder!.list();
    this.#listing = listing;
    const device = this.#config!.device;
    const log = currentLog(listing.devices.find((d) => d.device === device)?.files ?? []);
    if (!log) {
      this.#ownFile = '';
      this.#ownSize = 0;
      return;
    }
    const own = this.#progress.own;
    const from = own && own.file === log.name && own.size <= log.size ? own.size : 0;
    if (from > 0) this.#lastOwn = own!.last;
    const read = await this.#readFrames(device, log.name, from);
    const changes = this.#readLog(read.text, from).changes;
    // The log's part after the stored table, then what is still pending (taking a change in twice changes nothing).
    this.#record(changes);
    for (const op of this.#pending) this.#record(op.changes);
    this.#ownFile = log.name;
    this.#ownSize = from + read.used;
    this.#lastOwn = latestStamp(changes, this.#lastOwn);
    // A change kept as pending that is in the log already was written before the window closed.
    this.#pending = notLogged(this.#pending, this.#lastOwn);
    if (this.#pending.length === 0) await this.#keepPending();
    this.waiting = this.#pending.length;
  }

  async #writeAbout(): Promise<void> {
    const config = this.#config!;
    const line = await sealFrame(config.key!, JSON.stringify({ name: config.name }), config.device, ABOUT_FILE);
    await this.#deps.folder!.replace(ABOUT_FILE, line);
  }

  /** Appends what is pending to this device's log. */
  async #flush(): Promise<void> {
    if (!this.on || this.#pending.length === 0 || !this.#config?.key) return;
    const access = this.#deps.folder!;
    const { device, key } = this.#config;
    const count = this.#pending.length;
    const changes: SyncChange[] = [];
    for (const op of this.#pending.slice(0, count)) append(changes, op.changes);
    try {
      if (!this.#ownFile) {
        const file = `${LOG_PREFIX}1`;
        this.#ownSize = await access.append(file, await sealFrame(key, callCore<string>('syncLogHeader'), device, file));
        this.#ownFile = file;
      }
      // One frame an op (a snapshot is cut into frames of whole lines), all in one append.
      let text = '';
      for (const frame of framesOf(callCore<string>('syncLogRecords', changes), FRAME_TEXT)) {
        text += await sealFrame(key, frame, device, this.#ownFile);
      }
      this.#ownSize = await access.append(this.#ownFile, text);
      this.writeError = '';
    } catch (error) {
      this.writeError = messageOf(error);
      return;
    }
    this.#lastOwn = latestStamp(changes, this.#lastOwn);
    this.#pending.splice(0, count);
    this.waiting = this.#pending.length;
    await this.#keepPending().catch(() => undefined);
    this.#appends += 1;
    this.#showDevices();
    if (this.#appends >= (this.#deps.compactAfter ?? COMPACT_AFTER)) await this.#compact().catch((error: unknown) => (this.writeError = messageOf(error)));
    this.#schedulePersist();
  }

  /** Rewrites this device's log as the latest value of each field, in a new file written in full first. */
  async #compact(): Promise<void> {
    const access = this.#deps.folder!;
    const { device, key } = this.#config!;
    await this.#persist();
    const old = this.#ownFile;
    const read = await this.#readFrames(device, old, 0);
    if (read.notices.length > 0) return;
    const compacted = callCore<string>('syncCompactLog', read.text);
    const next = `${LOG_PREFIX}${logNumber(old) + 1}`;
    let text = '';
    for (const frame of framesOf(compacted)) text += await sealFrame(key!, frame, device, next);
    this.#ownSize = await access.replace(next, text);
    this.#ownFile = next;
    this.#appends = 0;
    this.#progress.own = { file: next, size: this.#ownSize, last: this.#lastOwn };
    await this.#writeProgress();
    await access.remove(old);
  }

  /** Takes this device's own changes into the core's stamp table. */
  #record(changes: SyncChange[]): void {
    if (changes.length === 0) return;
    callCore('syncStampsRecord', changes);
    this.#dirty = true;
  }

  /** Hands the stored stamp table to the core (its text crosses as it is). */
  #holdStamps(stamps: SyncProgress['stamps']): void {
    if (typeof stamps === 'string') callCoreArgsText('syncStampsHold', `[${stamps || 'null'}]`);
    else callCore('syncStampsHold', stamps ?? null);
    this.#dirty = false;
  }

  #listenForLeaving(): void {
    if (this.#leaving || typeof document === 'undefined' || typeof window === 'undefined') return;
    const leave = () => {
      if (this.#dirty) void this.#run(() => this.#persist());
    };
    const hidden = () => {
      if (document.visibilityState === 'hidden') leave();
    };
    document.addEventListener('visibilitychange', hidden);
    window.addEventListener('pagehide', leave);
    this.#leaving = () => {
      document.removeEventListener('visibilitychange', hidden);
      window.removeEventListener('pagehide', leave);
    };
  }

  /** Stores the stamp table a while after the last change, once the page is idle. */
  #schedulePersist(): void {
    if (this.#persistTimer) clearTimeout(this.#persistTimer);
    this.#persistTimer = setTimeout(() => {
      this.#persistTimer = null;
      const store = () => void this.#run(() => this.#persist());
      const idle = (globalThis as { requestIdleCallback?: (f: () => void, o?: { timeout: number }) => number }).requestIdleCallback;
      if (idle) idle(store, { timeout: PERSIST_MS });
      else store();
    }, PERSIST_MS);
  }

  async #persist(): Promise<void> {
    if (!this.#store || !this.#config) return;
    if (this.#dirty || typeof this.#progress.stamps !== 'string') {
      this.#progress.stamps = callCoreText('syncStampsText');
      this.#dirty = false;
    }
    this.#progress.own = this.#ownFile ? { file: this.#ownFile, size: this.#ownSize, last: this.#lastOwn } : null;
    await this.#writeProgress().catch(() => undefined);
  }

  /** Reads every other device's log on from where it was left, and merges what is new. */
  async #pull(): Promise<void> {
    if (!this.on || !this.#config?.key) return;
    const access = this.#deps.folder!;
    const own = this.#config.device;
    let listing: FolderListing;
    try {
      listing = await access.list();
    } catch (error) {
      this.readError = messageOf(error);
      return;
    }
    this.#listing = listing;
    const marks: Record<string, ReadMark> = {};
    const incoming: SyncChange[] = [];
    const notices: string[] = [];
    let refused = '';
    for (const { device, files } of listing.devices) {
      if (device === own) continue;
      const mark = { ...(this.#progress.others[device] ?? { file: '', size: 0, last: 0 }) };
      const about = files.find((f) => f.name === ABOUT_FILE);
      if (about) {
        try {
          const read = await this.#readFrames(device, ABOUT_FILE, 0);
          mark.name = String((JSON.parse(read.text) as { name?: unknown }).name ?? '');
        } catch {
          // A name still being copied, or damaged: the id stands in.
        }
      }
      const log = currentLog(files);
      if (log) {
        const from = readOffset(this.#progress.others[device], log);
        if (from < log.size || mark.file !== log.name) {
          try {
            const read = await this.#readFrames(device, log.name, from);
            const parsed = this.#readLog(read.text, from);
            if (parsed.error) {
              refused = parsed.error;
            } else {
              append(incoming, parsed.changes);
              append(notices, read.notices);
              append(notices, parsed.notices);
              const latest = latestStamp(parsed.changes);
              mark.file = log.name;
              mark.size = from + read.used;
              if (latest) mark.last = Math.max(mark.last, stampWall(latest));
            }
          } catch (error) {
            refused = messageOf(error);
          }
        }
      }
      marks[device] = mark;
    }
    this.readError = refused;
    for (const notice of notices) this.#deps.notify(notice);
    let result: OpResult | undefined;
    if (incoming.length > 0) {
      for (let attempt = 0; attempt < 3; attempt += 1) {
        // Planned against the core's stamp table; the table it leaves is taken once the merge is stored.
        const merge = callCore<{ request: { op: string; args: Record<string, unknown> } | null; latest: string | null }>(
          'syncMergeHeld',
          this.#deps.document(),
          incoming,
        );
        if (merge.latest) this.#clock = callCore<SyncClock>('syncClockReceive', this.#clockNow(), merge.latest, this.#deps.now());
        if (!merge.request) {
          this.#dirty = true;
          break;
        }
        this.#mergeRev = this.#deps.rev();
        let failure = '';
        try {
          result = await this.#deps.submit(merge.request.args);
        } catch (error) {
          failure = messageOf(error);
        } finally {
          this.#mergeRev = null;
        }
        if (result) {
          callCore('syncStampsAdopt');
          this.#dirty = true;
          break;
        }
        // This window stored an op of its own meanwhile: the merge is planned again.
        if (failure === CHANGED_ELSEWHERE && attempt < 2) continue;
        this.readError = failure || 'Could not merge the other devices’ changes';
        this.#showDevices();
        return;
      }
    }
    this.#progress.others = { ...this.#progress.others, ...marks };
    // After a merge the table is stored with the marks; with only this device's
    // changes unstored, storing waits for the page to be idle (the marks moved past nothing).
    if (incoming.length > 0 || !this.#dirty) await this.#persist();
    this.#showDevices();
    if (result) {
      if (result.toast) this.#deps.notify(result.toast.text);
      // Other devices' changes make this window's undo steps stale.
      for (const listener of this.#remote) listener({ type: 'reload', format: 'sync' });
    }
  }

  #showDevices(): void {
    if (!this.#config) return;
    const ids = (this.#listing?.devices ?? []).map((d) => d.device);
    this.devices = deviceRows(ids, this.#progress.others, {
      device: this.#config.device,
      name: this.#config.name,
      last: this.#lastOwn ? stampWall(this.#lastOwn) : 0,
    });
  }
}

const KEY = Symbol('sync');

export function provideSync(engine: SyncEngine): SyncEngine {
  return setContext(KEY, engine);
}

export function syncEngine(): SyncEngine | null {
  return getContext<SyncEngine | undefined>(KEY) ?? null;
}
