// The tab strip's geometry: tab width from the room there is, the list and
// spacer widths that hold the layout still while closing with the mouse, the
// wheel step, and where a dragged tab would land.

export const TAB_GAP = 4;
export const TAB_MAX = 148;
/** How far the pointer must move before a press on a tab becomes a drag. */
export const DRAG_THRESHOLD = 6;
/** The band around the strip where a release places the tab. */
export const DROP_BAND = 24;
export const AUTO_SCROLL_ZONE = 36;
export const LIFT_WIDTH = 232;

/** The room for tabs: the strip's inner width less its two buttons and their gaps, at least 28. */
export function availableWidth(inner: number, buttons: number): number {
  return Math.max(28, inner - buttons - 2 * TAB_GAP);
}

/** Every tab's width for `n` tabs in `available` px. */
export function tabWidth(available: number, n: number): number {
  if (n === 0) return TAB_MAX;
  const floor = available >= 40 ? 40 : available >= 28 ? available : 28;
  return Math.max(floor, Math.min(TAB_MAX, (available - TAB_GAP * (n - 1)) / n));
}

export type Density = 'normal' | 'compact' | 'dense';

export function density(width: number): Density {
  return width < 64 ? 'dense' : width < 100 ? 'compact' : 'normal';
}

/** The tab list's width for `m` tab places of width `w`. */
export function listWidth(m: number, w: number): number {
  return Math.max(0, m * (w + TAB_GAP) - TAB_GAP);
}

/**
 * The trailing spacer that keeps the scroll range a whole number of tab
 * steps: `m` places held, `n` tabs present, `available` the visible width.
 */
export function spacerWidth(m: number, n: number, w: number, available: number): number {
  const step = w + TAB_GAP;
  const extent = listWidth(m, w);
  let r = extent > available ? (step - ((extent - available) % step)) % step : 0;
  if (r > 0 && r < TAB_GAP) r += step;
  return Math.max(0, (m - n) * step + r - TAB_GAP);
}

/** The horizontal scroll for a wheel turn, or 0 when the wheel is not the list's. */
export function wheelScroll(
  event: Pick<WheelEvent, 'deltaX' | 'deltaY' | 'deltaMode' | 'ctrlKey' | 'metaKey'>,
  step: number,
  pageWidth: number,
): number {
  if (event.ctrlKey || event.metaKey || Math.abs(event.deltaY) <= Math.abs(event.deltaX) || event.deltaY === 0) return 0;
  const unit = event.deltaMode === 1 ? 36 : event.deltaMode === 2 ? pageWidth : 1;
  return Math.sign(event.deltaY) * Math.max(step, Math.abs(event.deltaY) * unit);
}

/** The scroll offset that brings a tab into view in whole steps, or null when it is in view. */
export function revealOffset(
  offset: number,
  tab: { left: number; right: number },
  list: { left: number; right: number },
  step: number,
): number | null {
  if (tab.left < list.left) return Math.floor((offset + tab.left - list.left) / step) * step;
  if (tab.right > list.right) return Math.ceil((offset + tab.right - list.right) / step) * step;
  return null;
}

/**
 * The order with the dragged tab placed before the first other tab whose
 * middle lies right of `x`, or last. `others` are the other tabs' ids and
 * horizontal middles, in order.
 */
export function dropOrder(dragged: string, others: readonly { id: string; middle: number }[], x: number): string[] {
  const ids = others.map((tab) => tab.id);
  const before = others.findIndex((tab) => tab.middle > x);
  ids.splice(before < 0 ? ids.length : before, 0, dragged);
  return ids;
}

/** Whether a point's y lies within the strip's band. */
export function inBand(y: number, strip: { top: number; bottom: number }): boolean {
  return y >= strip.top - DROP_BAND && y <= strip.bottom + DROP_BAND;
}

/** The auto-scroll for one frame: toward the near edge when within 36 px of it, else 0. */
export function autoScroll(x: number, list: { left: number; right: number }): number {
  const leftDepth = list.left + AUTO_SCROLL_ZONE - x;
  const rightDepth = x - (list.right - AUTO_SCROLL_ZONE);
  if (leftDepth > 0 && x >= list.left - AUTO_SCROLL_ZONE) return -Math.min(14, Math.min(leftDepth, AUTO_SCROLL_ZONE) / 3);
  if (rightDepth > 0 && x <= list.right + AUTO_SCROLL_ZONE) return Math.min(14, Math.min(rightDepth, AUTO_SCROLL_ZONE) / 3);
  return 0;
}

/** Where the lift card goes for a pointer at (x, y) in a window of that size. */
export function liftPosition(x: number, y: number, width: number, height: number): { left: number; top: number } {
  return {
    left: Math.max(4, Math.min(x - 60, width - 240)),
    top: Math.max(4, Math.min(y + 12, height - 68)),
  };
}
