// The flush registry: views that hold edits not yet saved (an open editor's
// text, the timer draft) register a function that saves them. Settling
// before every change of place runs them all, in registration order; one
// may throw to refuse (for example "An entry is still saving. Try again.").

export type FlushFn = () => void | Promise<void>;

export class FlushRegistry {
  #entries: { fn: FlushFn }[] = [];

  /** Registers `fn`; answers the function that removes it. */
  register(fn: FlushFn): () => void {
    const entry = { fn };
    this.#entries.push(entry);
    return () => {
      this.#entries = this.#entries.filter((other) => other !== entry);
    };
  }

  async flushAll(): Promise<void> {
    for (const entry of [...this.#entries]) await entry.fn();
  }

  clear(): void {
    this.#entries = [];
  }
}
