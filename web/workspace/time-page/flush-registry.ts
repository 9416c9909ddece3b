// The flush registry: views that hold edits not yet saved (an open editor's
// text, the timer draft, pane sizes) register a function that saves them,
// optionally under an owner. Settling before every change of place runs them
// all, in registration order; one may throw to refuse (for example "An entry
// is still saving. Try again."), which stops the run and is passed on.

export type FlushFn = () => void | Promise<void>;

export class FlushRegistry {
  #entries: { fn: FlushFn; owner: unknown }[] = [];

  /** Registers `fn` under `owner` (none by default); answers the function that removes it. */
  register(fn: FlushFn, owner?: unknown): () => void {
    const entry = { fn, owner };
    this.#entries.push(entry);
    return () => {
      this.#entries = this.#entries.filter((other) => other !== entry);
    };
  }

  /** Runs every registered function, or with `owner` only those registered under it. */
  async flushAll(owner?: unknown): Promise<void> {
    const chosen = owner === undefined ? this.#entries : this.#entries.filter((entry) => entry.owner === owner);
    for (const entry of [...chosen]) await entry.fn();
  }

  clear(): void {
    this.#entries = [];
  }
}
