// Dragging a tab along the strip: a press becomes a drag past the threshold,
// the drop order follows the pointer, a release inside the strip's band
// reorders, and a release outside it or Escape cancels. The click that ends
// a drag (or a cancelled drag) is swallowed, and only that one.
import { autoScroll, DRAG_THRESHOLD, dropOrder, inBand, TAB_GAP } from './strip';

export interface DragStrip {
  /** The tab ids in their order. */
  ids(): string[];
  /** A tab's box on the screen, or null when it is not drawn. */
  box(id: string): DOMRect | null;
  /** The scrolling list of tabs. */
  list(): HTMLElement | null;
  /** The strip's vertical extent, which the drop band surrounds. */
  band(): { top: number; bottom: number };
  reorder(ids: string[], moved: string): void;
}

/** What a pointer event brings. */
export type PointerLike = Pick<PointerEvent, 'pointerId' | 'clientX' | 'clientY'>;

interface Candidate {
  id: string;
  pointerId: number;
  x: number;
  y: number;
}

export interface Drag extends Candidate {
  px: number;
  py: number;
  order: string[];
  inside: boolean;
}

export interface DragEnvironment {
  /** Where the drag's pointer and key listeners go. */
  target: Pick<EventTarget, 'addEventListener' | 'removeEventListener'>;
  frame(run: () => void): number;
  cancelFrame(handle: number): void;
  /** Runs after the current event has been handled (the release's click comes first). */
  later(run: () => void): void;
}

const browser = (): DragEnvironment => ({
  target: window,
  frame: (run) => requestAnimationFrame(run),
  cancelFrame: (handle) => cancelAnimationFrame(handle),
  later: (run) => void setTimeout(run, 0),
});

export class TabDrag {
  #drag = $state<Drag | null>(null);
  #marker = $state<number | null>(null);
  #candidate: Candidate | null = null;
  /** The pointer whose release ends a cancelled drag. */
  #ignored: number | null = null;
  /** The click made by a drag's release is no click on a tab. */
  #swallow = false;
  #frame = 0;
  #strip: DragStrip;
  #env: DragEnvironment;

  constructor(strip: DragStrip, env: DragEnvironment = browser()) {
    this.#strip = strip;
    this.#env = env;
  }

  /** The drag under way, or null. */
  get current(): Drag | null {
    return this.#drag;
  }

  /** Where the drop marker goes in the list's own coordinates, or null. */
  get marker(): number | null {
    return this.#marker;
  }

  /** A primary press on a tab (not on its buttons) may become a drag. */
  press(event: PointerLike, id: string): void {
    this.#candidate = { id, pointerId: event.pointerId, x: event.clientX, y: event.clientY };
    this.#listen();
  }

  /** Ends a drag without placing it (a lost window focus, a tab gone). */
  cancel(): void {
    if (!this.#drag && !this.#candidate) return;
    this.#finish();
  }

  /** Escape during a drag cancels it; the release of its pointer is then ignored and its click swallowed. */
  key = (event: KeyboardEvent): void => {
    if (event.key !== 'Escape' || !this.#drag) return;
    event.preventDefault();
    event.stopPropagation();
    const pointer = this.#drag.pointerId;
    this.#finish();
    this.#ignored = pointer;
    this.#env.target.addEventListener('pointerup', this.#up, true);
  };

  /** Whether a click is the one that ends a drag: it is then swallowed (answered true once). */
  swallowClick(): boolean {
    if (!this.#swallow) return false;
    this.#swallow = false;
    return true;
  }

  /** Stops listening (the strip is gone). */
  dispose(): void {
    this.#finish();
    this.#ignored = null;
  }

  #listen(): void {
    const target = this.#env.target;
    target.addEventListener('pointermove', this.#move, true);
    target.addEventListener('pointerup', this.#up, true);
    target.addEventListener('pointercancel', this.#cancelled, true);
  }

  #unlisten(): void {
    const target = this.#env.target;
    target.removeEventListener('pointermove', this.#move, true);
    target.removeEventListener('pointerup', this.#up, true);
    target.removeEventListener('pointercancel', this.#cancelled, true);
  }

  #cancelled = (): void => this.cancel();

  #move = (pressed: Event): void => {
    const event = pressed as unknown as PointerLike;
    const drag = this.#drag;
    if (drag) {
      if (event.pointerId === drag.pointerId) this.#place(event.clientX, event.clientY);
      return;
    }
    const candidate = this.#candidate;
    if (!candidate || event.pointerId !== candidate.pointerId) return;
    if (Math.hypot(event.clientX - candidate.x, event.clientY - candidate.y) < DRAG_THRESHOLD) return;
    this.#drag = { ...candidate, px: event.clientX, py: event.clientY, order: this.#strip.ids(), inside: true };
    this.#candidate = null;
    try {
      this.#strip.list()?.setPointerCapture(event.pointerId);
    } catch {
      // The pointer may already be gone; the listeners still follow it.
    }
    this.#place(event.clientX, event.clientY);
    this.#frame = this.#env.frame(this.#scroll);
  };

  #up = (released: Event): void => {
    const event = released as unknown as PointerLike;
    if (this.#ignored === event.pointerId) {
      this.#ignored = null;
      this.#unlisten();
      this.#swallowRelease();
      return;
    }
    const done = this.#drag;
    this.#finish();
    if (!done) return;
    this.#swallowRelease();
    const ids = this.#strip.ids();
    if (inBand(event.clientY, this.#strip.band()) && ids.includes(done.id) && done.order.join('\n') !== ids.join('\n')) {
      this.#strip.reorder(done.order, done.id);
    }
  };

  /** The release's click, if it lands on the strip, comes before anything else runs. */
  #swallowRelease(): void {
    this.#swallow = true;
    this.#env.later(() => {
      this.#swallow = false;
    });
  }

  #scroll = (): void => {
    const drag = this.#drag;
    const list = this.#strip.list();
    if (!drag || !list) return;
    if (drag.inside) {
      const delta = autoScroll(drag.px, list.getBoundingClientRect());
      if (delta !== 0) {
        list.scrollLeft += delta;
        this.#place(drag.px, drag.py);
      }
    }
    this.#frame = this.#env.frame(this.#scroll);
  };

  #place(x: number, y: number): void {
    const drag = this.#drag;
    if (!drag) return;
    const others = this.#strip
      .ids()
      .filter((id) => id !== drag.id)
      .map((id) => {
        const box = this.#strip.box(id);
        return { id, middle: box ? box.left + box.width / 2 : 0, box };
      });
    const order = dropOrder(drag.id, others, x);
    const inside = inBand(y, this.#strip.band());
    this.#drag = { ...drag, px: x, py: y, order, inside };
    // The marker: at the left edge of the tab that would follow, or the right edge of the one before.
    const list = this.#strip.list();
    if (!list) return;
    const at = order.indexOf(drag.id);
    const next = others[at]?.box;
    const previous = others[at - 1]?.box;
    const edge = next ? next.left - TAB_GAP / 2 : previous ? previous.right + TAB_GAP / 2 : null;
    this.#marker = inside && edge !== null ? edge - list.getBoundingClientRect().left + list.scrollLeft - 1.5 : null;
  }

  #finish(): void {
    this.#env.cancelFrame(this.#frame);
    this.#unlisten();
    const drag = this.#drag;
    const list = this.#strip.list();
    if (drag && list?.hasPointerCapture?.(drag.pointerId)) list.releasePointerCapture(drag.pointerId);
    this.#drag = null;
    this.#marker = null;
    this.#candidate = null;
  }
}
