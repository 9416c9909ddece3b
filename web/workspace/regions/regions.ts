// F6 and Shift+F6: focus moves between the app's regions in a fixed order,
// skipping those not shown, into the first thing in each that takes it.

/** The regions in order, by their `data-region` mark. */
export const REGIONS = ['rail', 'sidebar', 'tabs', 'reading', 'pane', 'settings'] as const;
export type Region = (typeof REGIONS)[number];

/**
 * The positions to offer focus to, in turn: starting one step from `current`
 * in `direction` (from no current region: the first going forward, the last
 * going backward), wrapping round every region once.
 */
export function regionOrder(count: number, current: number, direction: 1 | -1): number[] {
  if (count === 0) return [];
  let at = current < 0 ? (direction === 1 ? 0 : count - 1) : (current + direction + count) % count;
  const order: number[] = [];
  for (let k = 0; k < count; k += 1) {
    order.push(at);
    at = (at + direction + count) % count;
  }
  return order;
}

function shown(element: Element): boolean {
  if (!element.isConnected || element.closest('[inert], [aria-hidden="true"], [hidden]')) return false;
  return element.getClientRects().length > 0;
}

function enabled(element: Element): boolean {
  return !(element as HTMLButtonElement).disabled && element.getAttribute('aria-disabled') !== 'true';
}

/** The elements a region offers focus to, best first. */
function candidates(region: HTMLElement): HTMLElement[] {
  const found: HTMLElement[] = [];
  const first = (selector: string) => {
    const element = [...region.querySelectorAll<HTMLElement>(selector)].find((el) => shown(el) && enabled(el));
    if (element) found.push(element);
  };
  first('[role="tab"][aria-selected="true"], [aria-current="page"], [data-roving][tabindex="0"]');
  first('input[type="search"]');
  first('input:not([type="hidden"]), button, a[href], select, textarea, [tabindex="0"]');
  if (region.tagName === 'MAIN' || region.getAttribute('tabindex') === '-1') found.push(region);
  else {
    const main = region.querySelector<HTMLElement>('main[tabindex="-1"]');
    if (main && shown(main)) found.push(main);
  }
  return found;
}

function offer(element: HTMLElement): boolean {
  element.focus({ preventScroll: true });
  const active = element.ownerDocument.activeElement;
  return active === element;
}

/** Moves focus to the next (1) or previous (-1) region; false when none took it. */
export function cycleRegions(direction: 1 | -1, root: ParentNode = document): boolean {
  const regions = REGIONS.flatMap((name) =>
    [...root.querySelectorAll<HTMLElement>(`[data-region="${name}"]`)].filter(shown),
  );
  const active = document.activeElement;
  const current = regions.findIndex((region) => active !== null && region.contains(active));
  for (const index of regionOrder(regions.length, current, direction)) {
    const region = regions[index];
    if (region && candidates(region).some(offer)) return true;
  }
  return false;
}

/** Moves focus into one region (for example the sidebar once it is shown). */
export function focusRegion(name: Region, root: ParentNode = document): boolean {
  const region = root.querySelector<HTMLElement>(`[data-region="${name}"]`);
  return !!region && shown(region) && candidates(region).some(offer);
}
