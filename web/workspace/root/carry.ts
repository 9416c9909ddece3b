// What one page hands on to the page that replaces it when it reloads (every
// lock reloads): a notice for the next screen, whether to open Settings
// again, the drafts a reload after another window's change could not save,
// and whether the open tabs stay (they do across a lock, not when
// another vault took this one's place, and not across a restart). Nothing is
// written until the reload really happens, so a flow that is cancelled or
// fails leaves nothing behind for a later reload.

export interface Carried {
  /** A status notice for the next screen. */
  notice?: string;
  /** Open Settings once the workspace shows again. */
  settings?: boolean;
  /** Set by a restore: the tabs belonged to the vault it replaced. */
  replaced?: boolean;
  /** Read back only: the page reloaded to lock the same vault, so its tabs stay. */
  keepTabs?: boolean;
  /**
   * Workspace preferences holding unsaved drafts (the timer's draft), to put
   * back into the vault the next page opens.
   */
  drafts?: Record<string, unknown>;
}

const NOTICE_KEY = 'sarn.lockNotice';
const SETTINGS_KEY = 'sarn.returnToSettings';
const TABS_KEY = 'sarn.keepTabs';
const DRAFTS_KEY = 'sarn.reloadDrafts';

function draftsOf(text: string | null): Record<string, unknown> | null {
  if (text === null) return null;
  try {
    const value: unknown = JSON.parse(text);
    return value && typeof value === 'object' && !Array.isArray(value) ? (value as Record<string, unknown>) : null;
  } catch {
    return null;
  }
}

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
      if (!this.#next.replaced) store.setItem(TABS_KEY, 'keep');
      if (this.#next.drafts && Object.keys(this.#next.drafts).length > 0)
        store.setItem(DRAFTS_KEY, JSON.stringify(this.#next.drafts));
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
      const keepTabs = store.getItem(TABS_KEY) !== null;
      const drafts = draftsOf(store.getItem(DRAFTS_KEY));
      for (const key of [NOTICE_KEY, SETTINGS_KEY, TABS_KEY, DRAFTS_KEY]) store.removeItem(key);
      return {
        ...(notice ? { notice } : {}),
        ...(settings ? { settings } : {}),
        ...(keepTabs ? { keepTabs } : {}),
        ...(drafts ? { drafts } : {}),
      };
    } catch {
      return {};
    }
  }
}
