// The location router: the URL hash as the place, with a position counter
// kept in each history entry's state (key `orra`) so Back and Forward know
// whether there is somewhere to go.
import { INBOX, parseLocation, type Location } from './locations';

type HistoryLike = Pick<History, 'state' | 'pushState' | 'replaceState' | 'back' | 'forward'>;

export interface RouterWindow {
  location: { hash: string };
  history: HistoryLike;
  addEventListener(type: 'popstate' | 'hashchange', listener: (event: Event) => void): void;
  removeEventListener(type: 'popstate' | 'hashchange', listener: (event: Event) => void): void;
}

function counterOf(state: unknown): number | null {
  if (state && typeof state === 'object' && 'orra' in state) {
    const value = (state as { orra: unknown }).orra;
    if (typeof value === 'number' && Number.isFinite(value)) return value;
  }
  return null;
}

export class Router {
  #win: RouterWindow;
  #hash = $state('');
  #position = $state(0);
  #highest = $state(0);

  readonly loc: Location = $derived(parseLocation(this.#hash));
  readonly canBack = $derived(this.#position > 0);
  readonly canForward = $derived(this.#position < this.#highest);

  constructor(win: RouterWindow = window) {
    this.#win = win;
    this.#hash = this.#documentHash();
  }

  get hash(): string {
    return this.#hash;
  }

  /** Goes to `target` (pushing a history entry, or replacing the current one). */
  go(target: string, options: { replace?: boolean } = {}): void {
    const hash = target.startsWith('#') ? target : `#${target}`;
    if (hash === this.#hash && !options.replace) return;
    const position = options.replace ? this.#position : this.#position + 1;
    try {
      if (options.replace) this.#win.history.replaceState({ orra: position }, '', hash);
      else this.#win.history.pushState({ orra: position }, '', hash);
    } catch {
      this.#win.location.hash = hash;
    }
    this.#position = position;
    if (!options.replace) this.#highest = position;
    this.#hash = hash;
  }

  back(): void {
    try {
      this.#win.history.back();
    } catch {
      // Nothing to do: the history refused.
    }
  }

  forward(): void {
    try {
      this.#win.history.forward();
    } catch {
      // Nothing to do: the history refused.
    }
  }

  /** Begins listening to the history; answers the function that stops. */
  start(): () => void {
    const stamped = counterOf(this.#win.history.state);
    if (stamped !== null) {
      this.#position = stamped;
      if (stamped > this.#highest) this.#highest = stamped;
    } else {
      this.#stamp(0);
      this.#position = 0;
    }
    this.#hash = this.#documentHash();
    const onPop = (event: Event) => {
      const counter = counterOf((event as PopStateEvent).state ?? this.#win.history.state);
      const hash = this.#documentHash();
      if (counter !== null) this.#position = counter;
      else if (hash !== this.#hash) this.#advance();
      this.#hash = hash;
    };
    // A pop has already taken its hash, so the hash change that follows it
    // finds nothing new.
    const onHashChange = () => {
      const hash = this.#documentHash();
      if (hash === this.#hash) return;
      this.#advance();
      this.#hash = hash;
    };
    this.#win.addEventListener('popstate', onPop);
    this.#win.addEventListener('hashchange', onHashChange);
    return () => {
      this.#win.removeEventListener('popstate', onPop);
      this.#win.removeEventListener('hashchange', onHashChange);
    };
  }

  #documentHash(): string {
    const hash = this.#win.location.hash;
    return hash === '' || hash === '#' ? INBOX : hash;
  }

  /** A new place that no call of ours made: a fresh position, stamped on its entry. */
  #advance(): void {
    const position = this.#position + 1;
    this.#position = position;
    this.#highest = position;
    this.#stamp(position);
  }

  #stamp(position: number): void {
    try {
      const state = this.#win.history.state;
      const base = state && typeof state === 'object' ? state : {};
      this.#win.history.replaceState({ ...base, orra: position }, '');
    } catch {
      // A history that refuses keeps no counter; Back stays as it was.
    }
  }
}
