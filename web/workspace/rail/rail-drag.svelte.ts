// A rail tool being dragged to a new place: a primary press becomes a drag
// after 8 px of movement; release drops it on the group under the pointer.
// Escape, a cancelled pointer or the window losing focus cancel it.
import type { RailMove } from './arrange';
import { dropTarget, GHOST_OFFSET, passedThreshold, SWALLOW_CLICK_MS, type DropTarget, type GroupLayout } from './drag';
import type { RailArea } from './order';

interface Press {
  id: string;
  x: number;
  y: number;
  pointerId: number;
}

/** Measures the rail's groups and their tools as they are drawn now. */
function measure(rail: HTMLElement): GroupLayout[] {
  return [...rail.querySelectorAll<HTMLElement>('[data-rail-area]')].map((group) => {
    const box = group.getBoundingClientRect();
    return {
      area: group.dataset.railArea as RailArea,
      box: { left: box.left, right: box.right, top: box.top, bottom: box.bottom },
      tools: [...group.querySelectorAll<HTMLElement>('[data-rail-id]')].map((tool) => {
        const rect = tool.getBoundingClientRect();
        return { id: tool.dataset.railId ?? '', top: rect.top, bottom: rect.bottom };
      }),
    };
  });
}

export class RailDrag {
  /** The tool being dragged (only once the press became a drag). */
  source = $state<string | null>(null);
  target = $state.raw<DropTarget | null>(null);
  ghost = $state({ x: 0, y: 0 });

  #press: Press | null = null;
  #swallowUntil = 0;
  #rail: () => HTMLElement | null;
  #drop: (move: RailMove) => void;

  constructor(rail: () => HTMLElement | null, drop: (move: RailMove) => void) {
    this.#rail = rail;
    this.#drop = drop;
  }

  get active(): boolean {
    return this.source !== null;
  }

  /** Whether the click now arriving is the one a drop's release produced. */
  swallows(now: number = performance.now()): boolean {
    return now < this.#swallowUntil;
  }

  press(event: PointerEvent, id: string): void {
    if (event.button !== 0 || event.ctrlKey || event.metaKey || event.altKey || event.shiftKey) return;
    this.#end();
    this.#press = { id, x: event.clientX, y: event.clientY, pointerId: event.pointerId };
    window.addEventListener('pointermove', this.#move);
    window.addEventListener('pointerup', this.#release);
    window.addEventListener('pointercancel', this.#cancel);
    window.addEventListener('blur', this.#cancel);
    window.addEventListener('keydown', this.#key, true);
  }

  #move = (event: PointerEvent) => {
    const press = this.#press;
    if (!press || event.pointerId !== press.pointerId) return;
    if (!this.source) {
      if (!passedThreshold(event.clientX - press.x, event.clientY - press.y)) return;
      this.source = press.id;
    }
    this.ghost = { x: event.clientX + GHOST_OFFSET.x, y: event.clientY + GHOST_OFFSET.y };
    const rail = this.#rail();
    this.target = rail ? dropTarget(measure(rail), event.clientX, event.clientY, press.id) : null;
  };

  #release = (event: PointerEvent) => {
    const press = this.#press;
    if (!press || event.pointerId !== press.pointerId) return;
    const target = this.target;
    const dragged = this.source !== null;
    this.#end();
    if (!dragged) return;
    this.#swallowUntil = performance.now() + SWALLOW_CLICK_MS;
    if (target) this.#drop({ id: press.id, area: target.area, ...(target.before ? { before: target.before } : {}) });
  };

  #cancel = () => {
    if (this.source) this.#swallowUntil = performance.now() + SWALLOW_CLICK_MS;
    this.#end();
  };

  #key = (event: KeyboardEvent) => {
    if (event.key !== 'Escape' || !this.source) return;
    event.preventDefault();
    event.stopPropagation();
    this.#cancel();
  };

  #end(): void {
    this.#press = null;
    this.source = null;
    this.target = null;
    window.removeEventListener('pointermove', this.#move);
    window.removeEventListener('pointerup', this.#release);
    window.removeEventListener('pointercancel', this.#cancel);
    window.removeEventListener('blur', this.#cancel);
    window.removeEventListener('keydown', this.#key, true);
  }

  dispose(): void {
    this.#end();
  }
}
