// The page's one tooltip: a shared floating label any control can attach to.
// It shows after a short hover or on keyboard focus, at once when moving
// along a row of controls, and never on devices without hover.
import type { Action } from 'svelte/action';

export const TOOLTIP_DELAY_MS = 500;
export const TOOLTIP_WARM_MS = 300;

/** A string, a text with key caps, or nothing (no tooltip). */
export type TooltipValue = string | { text: string; kbd?: readonly string[] } | null | undefined;

function textOf(value: TooltipValue): string {
  if (!value) return '';
  return typeof value === 'string' ? value : value.text;
}

function capsOf(value: TooltipValue): readonly string[] | null {
  return value && typeof value !== 'string' && value.kbd && value.kbd.length > 0 ? value.kbd : null;
}

/**
 * Whether a tooltip's anchor is still on the page and drawn: not removed, not
 * under `display: none`, not `visibility: hidden`.
 */
export function anchorShown(anchor: Element): boolean {
  if (!anchor.isConnected) return false;
  if (typeof anchor.checkVisibility === 'function') {
    return anchor.checkVisibility({ visibilityProperty: true, checkVisibilityCSS: true } as CheckVisibilityOptions);
  }
  return anchor.getClientRects().length > 0 && getComputedStyle(anchor).visibility !== 'hidden';
}

export class TooltipState {
  text = $state('');
  kbd = $state.raw<readonly string[] | null>(null);
  x = $state(0);
  y = $state(0);
  below = $state(true);
  open = $state(false);

  /** The control the open tooltip belongs to; null when it was shown at a point. */
  anchor = $state.raw<Element | null>(null);

  #pending: ReturnType<typeof setTimeout> | null = null;
  #closedAt = -Infinity;

  /** Shows the tooltip for `control` (at once). */
  showFor(control: Element, value: TooltipValue): void {
    const box = control.getBoundingClientRect();
    this.showAt(value, box.left + box.width / 2, box.top, box.bottom);
    this.anchor = control;
  }

  /** Shows the tooltip at an arbitrary point (top and bottom of the anchor). */
  showAt(value: TooltipValue, x: number, top: number, bottom: number): void {
    this.anchor = null;
    this.text = textOf(value);
    this.kbd = capsOf(value);
    this.x = x;
    this.below = bottom + 32 <= window.innerHeight;
    this.y = this.below ? bottom + 6 : top - 6;
    this.open = true;
  }

  /** Schedules a show after the hover delay, or at once right after another tooltip closed. */
  schedule(control: Element, value: TooltipValue, now: number = performance.now()): void {
    this.cancel();
    const warm = now - this.#closedAt < TOOLTIP_WARM_MS;
    if (warm) {
      this.showFor(control, value);
      return;
    }
    this.#pending = setTimeout(() => {
      this.#pending = null;
      if (anchorShown(control)) this.showFor(control, value);
    }, TOOLTIP_DELAY_MS);
  }

  cancel(): void {
    if (this.#pending !== null) clearTimeout(this.#pending);
    this.#pending = null;
  }

  /** Closes the open tooltip when its anchor has left the page or is no longer drawn. */
  check(shown: (anchor: Element) => boolean = anchorShown): void {
    if (this.open && this.anchor && !shown(this.anchor)) this.hide();
  }

  /** Cancels a pending show; an open tooltip closes just after the current event. */
  hide(now: number = performance.now()): void {
    this.cancel();
    if (!this.open) return;
    this.#closedAt = now;
    queueMicrotask(() => {
      this.open = false;
    });
  }
}

/** The page's one tooltip. */
export const tooltipState = new TooltipState();

function canHover(): boolean {
  return typeof matchMedia === 'function' && matchMedia('(hover: hover)').matches;
}

/**
 * Attaches a tooltip to a control: `use:tooltip={"Back"}` or
 * `use:tooltip={{ text: 'Back', kbd: keyCaps('alt+arrowleft') }}`.
 */
export const tooltip: Action<HTMLElement, TooltipValue> = (node, initial) => {
  let value = initial;
  let mine = false;
  const show = () => {
    if (!canHover() || textOf(value) === '') return;
    mine = true;
    tooltipState.schedule(node, value);
  };
  const hide = () => {
    if (!mine) return;
    mine = false;
    tooltipState.hide();
  };
  const events: [string, () => void][] = [
    ['pointerenter', show],
    ['focus', show],
    ['pointerleave', hide],
    ['blur', hide],
    ['pointerdown', hide],
  ];
  for (const [name, listener] of events) node.addEventListener(name, listener);
  return {
    update(next) {
      value = next;
      if (textOf(next) === '') hide();
      else if (mine && tooltipState.open) {
        tooltipState.text = textOf(next);
        tooltipState.kbd = capsOf(next);
      }
    },
    destroy() {
      for (const [name, listener] of events) node.removeEventListener(name, listener);
      hide();
    },
  };
};
