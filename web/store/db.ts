// The local vault database: one IndexedDB database per product kind with one
// object store, `vault`, holding the sealed vault text under "current", the
// device access under "device-access" and, once, the sealed text of a legacy
// vault under "before-orra-extraction". Every write of "current" is a
// compare-and-swap against the sealed text the writer last read or wrote.
// Beside "current", "current-mark" holds a short mark of it, written in the
// same transaction, so that a save compares a few hundred characters instead
// of reading the whole vault back first.

export const STORE = 'vault';
export const CURRENT_KEY = 'current';
export const DEVICE_ACCESS_KEY = 'device-access';
export const LEGACY_KEY = 'before-orra-extraction';
export const MARK_KEY = 'current-mark';

/**
 * The mark of a sealed vault text: its length and its head, which holds the
 * envelope's random vector, so two seals never share one.
 */
export function markOf(text: string): string {
  return `${text.length}:${text.slice(0, 256)}`;
}

export const messages = {
  cannotOpen: 'Cannot open local storage',
  blocked: 'Close other app windows and try again',
  cannotRead: 'Cannot read local storage',
  conflict: 'Another window changed this vault. Lock and unlock to reload it.',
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

export function readCurrent(db: IDBDatabase): Promise<string | null> {
  return inTransaction(db, 'readonly', () => messages.cannotRead, (store) => {
    const current = getInto(store, CURRENT_KEY);
    return () => current.value as string | null;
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

/**
 * Stores `text` under "current" only if "current" still holds `expected`
 * (null: no vault stored yet). `legacy` is copied to "before-orra-extraction"
 * when that key is empty. `access`: undefined leaves "device-access" alone,
 * null deletes it, a value replaces it.
 */
export function writeCurrent(
  db: IDBDatabase,
  expected: string | null,
  text: string,
  legacy: string | null,
  access?: DeviceAccess | null,
): Promise<void> {
  let conflict = false;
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
        store.put(text, CURRENT_KEY);
        store.put(markOf(text), MARK_KEY);
        if (access === null) store.delete(DEVICE_ACCESS_KEY);
        else if (access !== undefined) store.put(access, DEVICE_ACCESS_KEY);
      };
      getInto(store, MARK_KEY, (mark) => {
        if (expected !== null && mark === markOf(expected)) {
          write();
          return;
        }
        // No mark (a vault stored before marks were kept) or another one:
        // the stored text itself decides.
        getInto(store, CURRENT_KEY, (current) => {
          if (current !== expected) {
            conflict = true;
            tx.abort();
            return;
          }
          write();
        });
      });
      return () => undefined;
    },
  );
}

/** Stores (a value) or deletes (null) the device access, only if "current" still holds `expected`. */
export function setDeviceAccess(
  db: IDBDatabase,
  expected: string | null,
  access: DeviceAccess | null,
): Promise<void> {
  return inTransaction(db, 'readwrite', () => messages.accessConflict, (store, tx) => {
    getInto(store, CURRENT_KEY, (current) => {
      if (current !== expected) {
        tx.abort();
        return;
      }
      if (access === null) store.delete(DEVICE_ACCESS_KEY);
      else store.put(access, DEVICE_ACCESS_KEY);
    });
    return () => undefined;
  });
}
