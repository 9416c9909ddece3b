// What one page hands on to the page that replaces it when it reloads (every
// lock reloads): a notice for the next screen and whether to open Settings
// again. Nothing is written until the reload really happens, so a flow that
// is cancelled or fails leaves nothing behind for a later reload.

export interface Carried {
  /** A status notice for the next screen. */
  notice?: string;
  /** Open Settings once the workspace shows again. */
  settings?: boolean;
}

const NOTICE_KEY = 'sarn.lockNotice';
const SETTINGS_KEY = 'sarn.returnToSettings';

function sessionStore(): Storage | null {
  try {
    return window.sessionStorage;
  } catch {
    return null;
  }
}

export class ReloadCarry {
  #next: Carried = {};
  #storage: () => Storage | null;

  constructor(storage: () => Storage | null = sessionStore) {
    this.#storage = storage;
  }

  /** Adds to what the next reload carries. */
  set(next: Carried): void {
    this.#next = { ...this.#next, ...next };
  }

  /** Forgets what was set: the flow that set it ended without a reload. */
  clear(): void {
    this.#next = {};
  }

  /** Writes what is set; called right before the page reloads. */
  persist(): void {
    const store = this.#storage();
    if (!store) return;
    try {
      if (this.#next.notice) store.setItem(NOTICE_KEY, this.#next.notice);
      if (this.#next.settings) store.setItem(SETTINGS_KEY, 'settings');
    } catch {
      // A courtesy only: without session storage the next screen says less.
    }
  }

  /** Reads and removes what the page before the reload carried. */
  take(): Carried {
    const store = this.#storage();
    if (!store) return {};
    try {
      const notice = store.getItem(NOTICE_KEY);
      const settings = store.getItem(SETTINGS_KEY) !== null;
      store.removeItem(NOTICE_KEY);
      store.removeItem(SETTINGS_KEY);
      return { ...(notice ? { notice } : {}), ...(settings ? { settings } : {}) };
    } catch {
      return {};
    }
  }
}
