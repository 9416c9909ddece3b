// Following the location through the place table: a redirect replaces the
// address, the settings panel opens over the last page place (which the
// address returns to), and a page place that a tab can hold becomes a tab.
import { HOME, INBOX, parseLocation, type Location } from '../navigation/locations';
import type { Place } from './place';
import { resolvePlace, type Resolved } from './place-table';

export interface PlaceMoves {
  go(href: string, options?: { replace?: boolean }): void;
  showSettings(): unknown;
  /** Selects or opens the tab for a page place's address. */
  followTab(hash: string): void;
}

/** The page place a location shows in the work area, or null for a redirect or the settings panel. */
export function pagePlace(where: Resolved): { place: Place; location: Location } | null {
  return where.kind === 'place' && where.place.shows === 'page' ? where : null;
}

/** Addresses that mean "the start": the window's first load and the old inbox. */
const START_ADDRESSES = new Set(['', '#', '#/', INBOX]);

export class PlaceFollower {
  #moves: PlaceMoves;
  #lastPage = HOME;

  constructor(moves: PlaceMoves) {
    this.#moves = moves;
  }

  /** The last page place's address, where the settings panel's address returns to. */
  get lastPage(): string {
    return this.#lastPage;
  }

  /**
   * The address the window opened at. An empty one goes to the start place.
   * "#/time?new=entry" (the desktop entry's "New entry" action) goes there
   * too, and answers true: the shell then logs time once the vault is ready.
   */
  start(hash: string): boolean {
    const newEntry = parseLocation(hash).query.new === 'entry';
    if (START_ADDRESSES.has(hash) || newEntry) this.#moves.go(HOME, { replace: true });
    return newEntry;
  }

  /** Follows one address, resolved through the place table. */
  follow(hash: string, where: Resolved = resolvePlace(hash)): void {
    if (where.kind === 'redirect') {
      this.#moves.go(where.to, { replace: true });
    } else if (where.place.shows === 'panel') {
      this.#moves.go(this.#lastPage, { replace: true });
      void this.#moves.showSettings();
    } else {
      this.#lastPage = hash;
      if (where.place.tab) this.#moves.followTab(hash);
    }
  }
}
