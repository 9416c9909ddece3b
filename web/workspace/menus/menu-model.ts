// Menus as data: the items, which of them can be activated, how the keys
// move through them, and where a menu goes on the screen.
import type { IconName } from '../icons/icons';

export interface MenuItem {
  /** The empty string for a separator. */
  label: string;
  separator?: boolean;
  /** Exposed as `data-cmd`. */
  id?: string;
  icon?: IconName;
  /** A combo ("alt+shift+arrowup") shown as key caps at the right. */
  kbd?: string;
  /** Text shown at the right when there is no `kbd`. */
  hint?: string;
  /** False, or the reason the item cannot be used (shown as its tooltip). */
  disabled?: false | string;
  danger?: boolean;
  run?: () => void;
}

export const SEPARATOR: MenuItem = { label: '', separator: true };

export const DEFAULT_MENU_LABEL = 'Actions';

/** The id of an item's element, by its position in the list. */
export function menuItemId(index: number): string {
  return `orra-menu-item-${index}`;
}

export function isEnabled(item: MenuItem | undefined): boolean {
  return !!item && !item.separator && !item.disabled && typeof item.run === 'function';
}

/** The first enabled item's index, or -1. */
export function firstEnabled(items: readonly MenuItem[]): number {
  return items.findIndex(isEnabled);
}

export function lastEnabled(items: readonly MenuItem[]): number {
  for (let i = items.length - 1; i >= 0; i -= 1) if (isEnabled(items[i])) return i;
  return -1;
}

/** The next enabled item after `from` in `step` direction, wrapping; -1 when none is enabled. */
export function stepEnabled(items: readonly MenuItem[], from: number, step: 1 | -1): number {
  const n = items.length;
  if (n === 0) return -1;
  let i = from < 0 ? (step === 1 ? -1 : n) : from;
  for (let k = 0; k < n; k += 1) {
    i = (i + step + n) % n;
    if (isEnabled(items[i])) return i;
  }
  return -1;
}

export type MenuKeyAction =
  | { kind: 'close' }
  | { kind: 'move'; active: number }
  | { kind: 'activate'; index: number }
  | { kind: 'none' };

/**
 * What a key press on an open menu does. `none` means the key is not the
 * menu's; `activate` is answered only for an enabled item.
 */
export function menuKey(key: string, items: readonly MenuItem[], active: number): MenuKeyAction {
  switch (key) {
    case 'Escape':
    case 'Tab':
      return { kind: 'close' };
    case 'ArrowDown':
      return { kind: 'move', active: stepEnabled(items, active, 1) };
    case 'ArrowUp':
      return { kind: 'move', active: stepEnabled(items, active, -1) };
    case 'Home':
      return { kind: 'move', active: firstEnabled(items) };
    case 'End':
      return { kind: 'move', active: lastEnabled(items) };
    case 'Enter':
    case ' ':
    case 'Spacebar':
      return isEnabled(items[active]) ? { kind: 'activate', index: active } : { kind: 'none' };
    default:
      return { kind: 'none' };
  }
}

export const MENU_MARGIN = 8;
export const MENU_GAP = 4;

export interface Box {
  left: number;
  top: number;
  bottom: number;
}

export interface PlacementInput {
  /** The anchor's box, or null for a menu opened at a point. */
  anchor: Box | null;
  x: number;
  y: number;
  width: number;
  /** The menu's content height (as tall as it may be drawn). */
  height: number;
  windowWidth: number;
  windowHeight: number;
}

export interface Placement {
  left: number;
  top: number;
  maxHeight: number;
}

const clamp = (value: number, low: number, high: number) => Math.max(low, Math.min(value, high));

/**
 * Where a menu goes: below its anchor when it fits, else above it, else on
 * the side with more room (scrolling); a point menu hangs from its point.
 * Always 8 px inside the window.
 */
export function placeMenu(input: PlacementInput): Placement {
  const { anchor, width, height, windowWidth: w, windowHeight: h } = input;
  const m = MENU_MARGIN;
  const left = Math.max(m, Math.min(anchor ? anchor.left : input.x, w - width - m));
  if (!anchor) {
    return { left, top: Math.max(m, Math.min(input.y, h - height - m)), maxHeight: h - 2 * m };
  }
  const top = clamp(anchor.top, m, h - m);
  const bottom = clamp(anchor.bottom, m, h - m);
  const below = Math.max(0, h - m - bottom - MENU_GAP);
  const above = Math.max(0, top - MENU_GAP - m);
  if (height <= below) return { left, top: bottom + MENU_GAP, maxHeight: below };
  if (height <= above) return { left, top: top - MENU_GAP - height, maxHeight: above };
  if (above > below) return { left, top: m, maxHeight: above };
  return { left, top: Math.min(h - m, bottom + MENU_GAP), maxHeight: below };
}

/** Whether a pointer press (its composed path) leaves an open menu alone. */
export function pressSparesMenu(path: readonly EventTarget[], anchor: EventTarget | null): boolean {
  return path.some(
    (target) =>
      (anchor !== null && target === anchor) ||
      (typeof (target as Element).hasAttribute === 'function' && (target as Element).hasAttribute('data-menu')),
  );
}
