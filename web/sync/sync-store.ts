// What syncing keeps on this computer, in its own IndexedDB database beside
// the vault's: the chosen folder with its key (a non-extractable key object),
// this device's id and clock, the stamp table with how far the logs were read,
// and the pending changes (stored in the vault, not yet in the folder).
import type { SyncChange } from './sync-model';

export interface SyncConfig {
  /** This device's id; kept when syncing stops, so its log goes on. */
  device: string;
  folder: string;
  name: string;
  key: CryptoKey | null;
  /** Syncing is on. */
  on: boolean;
}

export interface ReadMark {
  /** The log file read, its bytes read, the wall time of its latest change. */
  file: string;
  size: number;
  last: number;
  name?: string;
}

/** The clock's last stamp, kept with every write of the state. */
export type SyncClock = { device: string; last?: string } | null;

export interface SyncProgress {
  /** The stamp table as the core's JSON text (older states kept it as an object). */
  stamps: string | Record<string, unknown>;
  /** This device's log: its file, how much of it the stamp table holds, and the latest stamp in that part. */
  own: { file: string; size: number; last: string | null } | null;
  others: Record<string, ReadMark>;
}

/** Changes of one stored op, kept until they are in the folder. */
export interface PendingOp {
  /** The vault's revision before the op: once the stored vault is past it, the op was stored. */
  base: number;
  changes: SyncChange[];
}

export interface SyncStore {
  config(): Promise<SyncConfig | null>;
  setConfig(config: SyncConfig): Promise<void>;
  clock(): Promise<SyncClock>;
  progress(): Promise<SyncProgress>;
  setProgress(progress: SyncProgress, clock: SyncClock): Promise<void>;
  pending(): Promise<PendingOp[]>;
  setPending(pending: PendingOp[], clock: SyncClock): Promise<void>;
  close(): void;
}

export const EMPTY_PROGRESS: SyncProgress = { stamps: '{}', own: null, others: {} };

function request<T>(req: IDBRequest<T>): Promise<T> {
  return new Promise((resolve, reject) => {
    req.onsuccess = () => resolve(req.result);
    req.onerror = () => reject(req.error ?? new Error('Could not read the sync state'));
  });
}

export async function openSyncStore(kind: string, factory: IDBFactory = indexedDB): Promise<SyncStore> {
  const open = factory.open(`sarn-sync-${kind}-v1`, 1);
  open.onupgradeneeded = () => open.result.createObjectStore('sync');
  const db = await request(open);
  const get = async <T>(key: string): Promise<T | undefined> =>
    request(db.transaction('sync', 'readonly').objectStore('sync').get(key)) as Promise<T | undefined>;
  const put = (entries: [string, unknown][]): Promise<void> =>
    new Promise((resolve, reject) => {
      const tx = db.transaction('sync', 'readwrite', { durability: 'strict' });
      for (const [key, value] of entries) tx.objectStore('sync').put(value, key);
      tx.oncomplete = () => resolve();
      tx.onerror = tx.onabort = () => reject(tx.error ?? new Error('Could not keep the sync state'));
    });
  return {
    config: async () => (await get<SyncConfig>('config')) ?? null,
    setConfig: (config) => put([['config', config]]),
    progress: async () => ({ ...EMPTY_PROGRESS, ...((await get<SyncProgress>('progress')) ?? {}) }),
    clock: async () => (await get<SyncClock>('clock')) ?? null,
    setProgress: (progress, clock) => put([['progress', progress], ['clock', clock]]),
    pending: async () => (await get<PendingOp[]>('pending')) ?? [],
    setPending: (pending, clock) => put([['pending', pending], ['clock', clock]]),
    close: () => db.close(),
  };
}
