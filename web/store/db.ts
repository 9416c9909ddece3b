// The local vault database: one IndexedDB database per product kind with one
// object store, `vault`, holding the sealed vault under "current", the device
// access under "device-access" and, once, the sealed vault of a legacy vault
// under "before-orra-extraction". A sealed vault is stored as the envelope's
// fields with the ciphertext as bytes; vaults stored before that hold the
// envelope's text until their next save. Every write of "current" is a
// compare-and-swap against the sealed vault the writer last read or wrote.
// Beside "current", "current-mark" holds a short mark of it, written in the
// same transaction, so that a save compares a few hundred characters instead
// of reading the whole vault back first, and a window keeps only the mark.
import type { StoredEnvelope } from './envelope';

export const STORE = 'vault';
export const CURRENT_KEY = 'current';
export const DEVICE_ACCESS_KEY = 'device-access';
export const LEGACY_KEY = 'before-orra-extraction';
export const MARK_KEY = 'current-mark';
/** Sealed volumes are stored as "volume:{key}", each with its mark as "volume-mark:{key}". */
export const VOLUME_PREFIX = 'volume:';
export const VOLUME_MARK_PREFIX = 'volume-mark:';

/** A stored sealed vault: the envelope's fields, or (stored before) its text. */
export type SealedValue = StoredEnvelope | string;

/** What a writer expects "current" to hold: a sealed vault or its mark. */
export interface VaultMark {
  readonly mark: string;
}

/**
 * The mark of a sealed vault. Both forms carry the envelope's random vector
 * (a text in its head), so two seals never share one.
 */
export function markOf(sealed: SealedValue): string {
  if (typeof sealed === 'string') return `${sealed.length}:${sealed.slice(0, 256)}`;
  // A damaged stored value still has a mark, so a write can replace it.
  const fields: Partial<Record<keyof StoredEnvelope, unknown>> = typeof sealed === 'object' && sealed !== null ? sealed : {};
  const size = fields.ciphertext instanceof Uint8Array ? fields.ciphertext.byteLength : -1;
  return `bytes:${size}:${String(fields.salt)}:${String(fields.iv)}`;
}

export function vaultMark(sealed: SealedValue): VaultMark {
  return { mark: markOf(sealed) };
}

function expectedMark(expected: SealedValue | VaultMark | null): string | null {
  if (expected === null) return null;
  if (typeof expected === 'object' && 'mark' in expected) return expected.mark;
  return markOf(expected);
}

/** The mark of what is stored, or null; `value` as read from "current" or the mark key. */
function storedMark(current: unknown): string | null {
  return current === null || current === undefined ? null : markOf(current as SealedValue);
}

export const messages = {
  cannotOpen: 'Cannot open local storage',
  blocked: 'Close other app windows and try again',
  cannotRead: 'Cannot read local storage',
  conflict: 'Another window changed this vault. Reload to go on with its changes.',
  saveFailed: 'Save failed. Check free space and export a backup.',
  cannotReadAccess: 'Cannot read device access',
  accessConflict: 'The vault changed. Reopen it and try again.',
} as const;

/** The key that opens "current" with protection off, and the salt it was derived for. */
export interface DeviceAccess {
  key: CryptoKey;
  salt: string;
}

export function databaseName(kind: string): string {
  return `velto-${kind}-v1`;
}

export function openVaultDb(kind: string, factory: IDBFactory = indexedDB): Promise<IDBDatabase> {
  return new Promise((resolve, reject) => {
    let request: IDBOpenDBRequest;
    try {
      request = factory.open(databaseName(kind), 1);
    } catch {
      reject(new Error(messages.cannotOpen));
      return;
    }
    request.onupgradeneeded = () => {
      request.result.createObjectStore(STORE);
    };
    request.onsuccess = () => resolve(request.result);
    request.onerror = (event) => {
      event.preventDefault();
      reject(new Error(messages.cannotOpen));
    };
    request.onblocked = () => reject(new Error(messages.blocked));
  });
}

/** Runs `body` in one transaction; resolves with its answer when the transaction completes. */
function inTransaction<T>(
  db: IDBDatabase,
  mode: IDBTransactionMode,
  failure: (tx: IDBTransaction) => string,
  body: (store: IDBObjectStore, tx: IDBTransaction) => () => T,
): Promise<T> {
  return new Promise((resolve, reject) => {
    let tx: IDBTransaction;
    let answer: () => T;
    try {
      tx = db.transaction(STORE, mode);
      answer = body(tx.objectStore(STORE), tx);
    } catch {
      reject(new Error(failure(null as unknown as IDBTransaction)));
      return;
    }
    tx.oncomplete = () => resolve(answer());
    // A request that fails is left to abort its transaction (its error event
    // is never cancelled): the abort decides, so a failed read or write can
    // never end in a completed transaction that stored nothing.
    tx.onabort = () => reject(new Error(failure(tx)));
  });
}

/** Runs the follow-up work of a request; anything it throws aborts the transaction. */
function orAbort(tx: IDBTransaction, work: () => void): void {
  try {
    work();
  } catch {
    try {
      tx.abort();
    } catch {
      // Already finished or aborted: its own abort reports the failure.
    }
  }
}

/** Gets `key`, keeping the value (null when absent) for the completion handler. */
function getInto(store: IDBObjectStore, key: string, done?: (value: unknown) => void): { value: unknown } {
  const holder: { value: unknown } = { value: null };
  const request = store.get(key);
  request.onsuccess = () => {
    holder.value = request.result === undefined ? null : request.result;
    if (done) orAbort(store.transaction, () => done(holder.value));
  };
  return holder;
}

export function readCurrent(db: IDBDatabase): Promise<SealedValue | null> {
  return inTransaction(db, 'readonly', () => messages.cannotRead, (store) => {
    const current = getInto(store, CURRENT_KEY);
    return () => current.value as SealedValue | null;
  });
}

/** The mark of the stored vault (null when none), read without the vault where a mark is kept. */
export function readMark(db: IDBDatabase): Promise<string | null> {
  return inTransaction(db, 'readonly', () => messages.cannotRead, (store) => {
    const holder: { mark: string | null } = { mark: null };
    getInto(store, MARK_KEY, (mark) => {
      if (typeof mark === 'string') holder.mark = mark;
      else getInto(store, CURRENT_KEY, (current) => (holder.mark = storedMark(current)));
    });
    return () => holder.mark;
  });
}

/** Whether a vault is stored, without reading it (it can be megabytes). */
export function hasCurrent(db: IDBDatabase): Promise<boolean> {
  return inTransaction(db, 'readonly', () => messages.cannotRead, (store) => {
    const request = store.count(CURRENT_KEY);
    return () => request.result > 0;
  });
}

export function readDeviceAccess(db: IDBDatabase): Promise<DeviceAccess | null> {
  return inTransaction(db, 'readonly', () => messages.cannotReadAccess, (store) => {
    const access = getInto(store, DEVICE_ACCESS_KEY);
    return () => access.value as DeviceAccess | null;
  });
}

/** The stored key of the volume `key` ("2019", "2019.01-06") and of its mark. */
export function volumeKey(key: string): string {
  return `${VOLUME_PREFIX}${key}`;
}
export function volumeMarkKey(key: string): string {
  return `${VOLUME_MARK_PREFIX}${key}`;
}

/** A volume to store: its key, the mark the writer expects it to hold (null: none stored) and its seal. */
export interface VolumePut {
  key: string;
  expected: string | null;
  sealed: SealedValue;
}

/** A volume to delete, and the mark the writer expects it to hold. */
export interface VolumeRemoval {
  key: string;
  expected: string | null;
}

/** Values kept with the vault (by key), written in its transaction: stored with it, or not at all. */
export type Alongside = readonly (readonly [string, unknown])[];

/** The volumes written with "current", in the same transaction. */
export interface VolumeParts {
  also?: Alongside;
  puts?: readonly VolumePut[];
  removed?: readonly VolumeRemoval[];
}

/** Every stored volume's key and mark. */
export function readVolumeMarks(db: IDBDatabase): Promise<Map<string, string>> {
  return inTransaction(db, 'readonly', () => messages.cannotRead, (store) => {
    const marks = new Map<string, string>();
    const range = IDBKeyRange.bound(VOLUME_MARK_PREFIX, `${VOLUME_MARK_PREFIX}\uffff`);
    const keys = store.getAllKeys(range);
    const values = store.getAll(range);
    return () => {
      keys.result.forEach((key, index) => {
        const value = values.result[index];
        if (typeof value === 'string') marks.set(String(key).slice(VOLUME_MARK_PREFIX.length), value);
      });
      return marks;
    };
  });
}

/** The keys of every stored volume (their values are not read). */
export function readVolumeKeys(db: IDBDatabase): Promise<string[]> {
  return inTransaction(db, 'readonly', () => messages.cannotRead, (store) => {
    const keys = store.getAllKeys(IDBKeyRange.bound(VOLUME_PREFIX, `${VOLUME_PREFIX}\uffff`));
    return () => keys.result.map((key) => String(key).slice(VOLUME_PREFIX.length));
  });
}

/** The sealed volume `key` and its stored mark, read together; null when absent. */
export function readVolume(db: IDBDatabase, key: string): Promise<{ sealed: SealedValue; mark: string } | null> {
  return inTransaction(db, 'readonly', () => messages.cannotRead, (store) => {
    const sealed = getInto(store, volumeKey(key));
    const mark = getInto(store, volumeMarkKey(key));
    return () => {
      if (sealed.value === null) return null;
      const value = sealed.value as SealedValue;
      return { sealed: value, mark: typeof mark.value === 'string' ? mark.value : markOf(value) };
    };
  });
}

/**
 * Calls `then` when `valueKey` holds what `wanted` marks (null: nothing),
 * judged by its mark key or, when that differs, by the stored value itself;
 * otherwise marks a conflict and aborts.
 */
function compareAndGo(
  store: IDBObjectStore,
  tx: IDBTransaction,
  markKey: string,
  valueKey: string,
  wanted: string | null,
  onConflict: () => void,
  then: () => void,
): void {
  getInto(store, markKey, (mark) => {
    if (wanted !== null && mark === wanted) {
      then();
      return;
    }
    // No mark (a vault stored before marks were kept) or another one: the
    // stored value itself decides.
    getInto(store, valueKey, (current) => {
      if (storedMark(current) !== wanted) {
        onConflict();
        tx.abort();
        return;
      }
      then();
    });
  });
}

/**
 * Stores `sealed` under "current" only if "current" still holds `expected`
 * (a sealed vault or its mark; null: no vault stored yet). `legacy` is copied
 * to "before-orra-extraction" when that key is empty. `access`: undefined
 * leaves "device-access" alone, null deletes it, a value replaces it.
 * `parts` are volumes stored and deleted in the same transaction, each after
 * its own compare-and-swap: either every part is written, or none is.
 */
export function writeCurrent(
  db: IDBDatabase,
  expected: SealedValue | VaultMark | null,
  sealed: SealedValue,
  legacy: SealedValue | null,
  access?: DeviceAccess | null,
  parts: VolumeParts = {},
): Promise<void> {
  let conflict = false;
  const wanted = expectedMark(expected);
  const onConflict = () => {
    conflict = true;
  };
  return inTransaction(
    db,
    'readwrite',
    () => (conflict ? messages.conflict : messages.saveFailed),
    (store, tx) => {
      const write = () => {
        if (legacy !== null) {
          getInto(store, LEGACY_KEY, (kept) => {
            if (kept === null) store.put(legacy, LEGACY_KEY);
          });
        }
        for (const part of parts.puts ?? []) {
          store.put(part.sealed, volumeKey(part.key));
          store.put(markOf(part.sealed), volumeMarkKey(part.key));
        }
        for (const part of parts.removed ?? []) {
          store.delete(volumeKey(part.key));
          store.delete(volumeMarkKey(part.key));
        }
        store.put(sealed, CURRENT_KEY);
        store.put(markOf(sealed), MARK_KEY);
        for (const [key, value] of parts.also ?? []) store.put(value, key);
        if (access === null) store.delete(DEVICE_ACCESS_KEY);
        else if (access !== undefined) store.put(access, DEVICE_ACCESS_KEY);
      };
      // Every part's comparison, one after another, then every write.
      const checks: { markKey: string; valueKey: string; wanted: string | null }[] = [
        { markKey: MARK_KEY, valueKey: CURRENT_KEY, wanted },
        ...[...(parts.puts ?? []), ...(parts.removed ?? [])].map((part) => ({
          markKey: volumeMarkKey(part.key),
          valueKey: volumeKey(part.key),
          wanted: part.expected,
        })),
      ];
      const next = (index: number): void => {
        if (index === checks.length) return write();
        const check = checks[index]!;
        compareAndGo(store, tx, check.markKey, check.valueKey, check.wanted, onConflict, () => next(index + 1));
      };
      next(0);
      return () => undefined;
    },
  );
}

/** Values kept with the vault under keys of their own. */
export interface KeptValues {
  /** The value under `key`, opened when it was sealed (null when absent or sealed under another key). */
  read(key: string): Promise<unknown>;
  /** Seals and stores `value` under `key`. */
  write(key: string, value: unknown): Promise<void>;
  /** Seals `value` with the vault's key, to be stored under `key` (in a vault write's `also`). */
  seal(key: string, value: unknown): Promise<unknown>;
}

/** A value kept with the vault under `key` (null when there is none). */
export function readKept(db: IDBDatabase, key: string): Promise<unknown> {
  return inTransaction(db, 'readonly', () => messages.cannotRead, (store) => {
    const kept = getInto(store, key);
    return () => kept.value;
  });
}

/** Stores a value kept with the vault, outside a vault write. */
export function writeKept(db: IDBDatabase, key: string, value: unknown): Promise<void> {
  return inTransaction(db, 'readwrite', () => messages.saveFailed, (store) => {
    store.put(value, key);
    return () => undefined;
  });
}

/** Stores (a value) or deletes (null) the device access, only if "current" still holds `expected`. */
export function setDeviceAccess(
  db: IDBDatabase,
  expected: SealedValue | VaultMark | null,
  access: DeviceAccess | null,
): Promise<void> {
  const wanted = expectedMark(expected);
  return inTransaction(db, 'readwrite', () => messages.accessConflict, (store, tx) => {
    getInto(store, CURRENT_KEY, (current) => {
      if (storedMark(current) !== wanted) {
        tx.abort();
        return;
      }
      if (access === null) store.delete(DEVICE_ACCESS_KEY);
      else store.put(access, DEVICE_ACCESS_KEY);
    });
    return () => undefined;
  });
}
