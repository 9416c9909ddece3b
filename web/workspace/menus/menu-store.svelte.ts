// The menu request store: at most one menu is open at a time. Anything may
// open one from a button (anchored below it) or at a point; the menu host
// draws it, and Escape reaches it through the layer stack.
import { LAYER_RANK, layers as pageLayers, type LayerStack } from '../overlays/layers';
import { DEFAULT_MENU_LABEL, isEnabled, MENU_GAP, type MenuItem } from './menu-model';

export interface MenuRequest {
  items: readonly MenuItem[];
  x: number;
  y: number;
  anchor: HTMLElement | null;
  /** The menu's accessible name. */
  label: string;
}

export type MenuTarget = HTMLElement | { x: number; y: number };

export class MenuStore {
  request = $state.raw<MenuRequest | null>(null);
  #layers: LayerStack;
  #removeLayer: (() => void) | null = null;

  constructor(layerStack: LayerStack = pageLayers) {
    this.#layers = layerStack;
  }

  get open(): boolean {
    return this.request !== null;
  }

  /** Opens a menu below an element (its anchor) or at a point, replacing any open one. */
  show(target: MenuTarget, items: readonly MenuItem[], label: string = DEFAULT_MENU_LABEL): void {
    this.close(false);
    if (isElement(target)) {
      const box = target.getBoundingClientRect();
      this.request = { items, x: box.left, y: box.bottom + MENU_GAP, anchor: target, label };
    } else {
      this.request = { items, x: target.x, y: target.y, anchor: null, label };
    }
    this.#removeLayer = this.#layers.push(() => this.close(), LAYER_RANK.menu);
  }

  /** Closes the menu and returns focus to its anchor (without scrolling) when it is still shown. */
  close(returnFocus = true): void {
    const anchor = this.request?.anchor ?? null;
    this.request = null;
    this.#removeLayer?.();
    this.#removeLayer = null;
    if (returnFocus && anchor?.isConnected) anchor.focus({ preventScroll: true });
  }

  /** Closes the menu, then runs the item; a disabled item does nothing. */
  activate(item: MenuItem): void {
    if (!isEnabled(item)) return;
    this.close();
    item.run?.();
  }
}

function isElement(target: MenuTarget): target is HTMLElement {
  return typeof (target as HTMLElement).getBoundingClientRect === 'function';
}

/** The page's one menu store. */
export const menus = new MenuStore();
