// Idle time for automatic locking, measured on a monotonic clock: setting the
// wall clock back (or forward) neither delays nor hurries the lock.

export const IDLE_LOCK_MS = 300000;

/** Milliseconds that only ever increase; `performance.now()` in the product. */
export type MonotonicNow = () => number;

export class IdleClock {
  #now: MonotonicNow;
  #last: number;

  constructor(now: MonotonicNow = () => performance.now()) {
    this.#now = now;
    this.#last = now();
  }

  /** A pointer or key press: idle time starts again. */
  touch(): void {
    this.#last = this.#now();
  }

  /** Milliseconds since the last press. */
  idleFor(): number {
    return this.#now() - this.#last;
  }

  /** Whether the idle time has reached the automatic lock. */
  due(limit = IDLE_LOCK_MS): boolean {
    return this.idleFor() >= limit;
  }
}
