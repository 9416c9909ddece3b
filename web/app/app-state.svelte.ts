// The shared app state: the current vault state and the few page-wide values
// every view reads. One instance per page load.
import type { BackendStatus } from '../store/backend';
import type { VaultStateView } from '../engine/types';

export const EMPTY_VAULT_STATE: VaultStateView = Object.freeze({ rev: 0, empty: true });
export const PHONE_BELOW = 761;
export const RAIL_BELOW = 1000;
export const NOW_REFRESH_MS = 15_000;
const START_NOW = '2026-01-01T00:00:00';
const START_WIDTH = 1512;
const START_STATUS: BackendStatus = { online: true, pending: 0, locked: false, channel: '' };

export class AppState {
  #state = $state.raw<VaultStateView>(EMPTY_VAULT_STATE);
  #version = $state(0);
  ready = $state(false);
  /** The clock reading as a naive local date-time; the shell refreshes it. */
  now = $state(START_NOW);
  readonly today = $derived(this.now.slice(0, 10));
  width = $state(START_WIDTH);
  readonly phone = $derived(this.width < PHONE_BELOW);
  readonly rail = $derived(this.width >= PHONE_BELOW && this.width < RAIL_BELOW);
  status = $state.raw<BackendStatus>(START_STATUS);
  backendKind = $state('local');
  error = $state<string | null>(null);
  chunkFailed = $state(false);
  notices = $state<unknown[]>([]);

  get state(): VaultStateView {
    return this.#state;
  }

  /** Raised by one whenever `state` is replaced. */
  get version(): number {
    return this.#version;
  }

  /** Publishes a vault state; only a different state object counts as a change. */
  publish(state: VaultStateView): void {
    if (state === this.#state) return;
    this.#state = state;
    this.#version += 1;
  }

  /** Sets `now` from the clock at once and every `everyMs` (15 s) after; answers the stop function. */
  followClock(clock: { iso(): string }, everyMs = NOW_REFRESH_MS): () => void {
    this.now = clock.iso();
    const handle = setInterval(() => {
      this.now = clock.iso();
    }, everyMs);
    return () => clearInterval(handle);
  }

  reset(): void {
    this.#state = EMPTY_VAULT_STATE;
    this.#version = 0;
    this.ready = false;
    this.now = START_NOW;
    this.width = START_WIDTH;
    this.status = START_STATUS;
    this.backendKind = 'local';
    this.error = null;
    this.chunkFailed = false;
    this.notices = [];
  }
}

/** The page's one app state. */
export const appState = new AppState();
