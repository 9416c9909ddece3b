// A date typed into a field that drives a costly view (the report over a
// range). The view takes the value once a whole date is typed, once the typing
// pauses on a value that reads as a date (or on an empty field), or at once
// when the field is left or Enter is pressed; a half-typed date recomputes
// nothing and so never shows a range it does not mean.

/** How long typing pauses before a value that reads as a date is taken. */
export const SETTLE_MS = 400;

const WHOLE_DATE = /^\d{4}-\d{2}-\d{2}$/;

export interface Timers {
  set(run: () => void, ms: number): unknown;
  clear(handle: unknown): void;
}

const windowTimers: Timers = {
  set: (run, ms) => setTimeout(run, ms),
  clear: (handle) => clearTimeout(handle as ReturnType<typeof setTimeout>),
};

export class SettlingDate {
  #take: (value: string) => void;
  #timers: Timers;
  #wait: number;
  #pending: string | null = null;
  #timer: unknown = null;

  constructor(take: (value: string) => void, options: { wait?: number; timers?: Timers } = {}) {
    this.#take = take;
    this.#timers = options.timers ?? windowTimers;
    this.#wait = options.wait ?? SETTLE_MS;
  }

  /**
   * The field's value after an input (ISO once the text reads as a date, else
   * the text), and the text as typed: a whole ISO date is taken at once.
   */
  typed(value: string, text: string): void {
    this.#pending = value;
    this.#stop();
    if (WHOLE_DATE.test(text.trim()) && value === text.trim()) this.settle();
    else if (value === '' || WHOLE_DATE.test(value)) this.#timer = this.#timers.set(() => this.settle(), this.#wait);
  }

  /** The field was left or Enter was pressed: its value is taken as it stands. */
  settle(): void {
    this.#stop();
    const value = this.#pending;
    this.#pending = null;
    if (value !== null) this.#take(value);
  }

  #stop(): void {
    if (this.#timer !== null) this.#timers.clear(this.#timer);
    this.#timer = null;
  }
}
