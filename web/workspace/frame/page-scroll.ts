// Where the work area's scroll stands when a page shows: a page that was not
// shown just before (another tab, place or view) starts at its top rather
// than where the last one left the shared scroll. A tab selected again puts
// back its own scroll afterwards (the time page keeps it with what it leaves
// behind).

export interface Scroller {
  scrollTop: number;
}

export class PageScroll {
  #shown: string | null = null;

  /** Tells which page shows now (`key`: its tab, place and view); a new one starts at the top. */
  arrive(key: string, scroller: Scroller | null): void {
    if (key === this.#shown || !scroller) return;
    this.#shown = key;
    scroller.scrollTop = 0;
  }
}

/** The key of what the work area shows: the page (tab and place) and, in the time place, its view. */
export function shownPageKey(pageKey: string, view: string): string {
  return `${pageKey}|${view}`;
}
