// The sizes of the resizable panes, kept in the `panes` preference: one
// entry per pane, `{size}` or `{size, collapsed: true}`. A live drag is held
// apart from the saved size until it ends.

export interface PaneLimits {
  /** Pixels. */
  default: number;
  min: number;
  max: number;
  /** A drag ending narrower than this collapses the pane. */
  threshold: number;
}

export const PANE_LIMITS: Readonly<Record<string, PaneLimits>> = {
  /** The projects sidebar. */
  tree: { default: 280, min: 200, max: 420, threshold: 140 },
};

export interface SavedPane {
  size: number;
  collapsed?: true;
}

export type PaneMap = Record<string, SavedPane>;

/** Keyboard changes are written after this much quiet (ms). */
export const KEYBOARD_WRITE_DELAY = 300;

/** The usable entries of a stored `panes` value; anything else is left out. */
export function readPanes(stored: unknown): PaneMap {
  const map: PaneMap = {};
  if (typeof stored !== 'object' || stored === null || Array.isArray(stored)) return map;
  for (const [id, entry] of Object.entries(stored as Record<string, unknown>)) {
    if (typeof entry !== 'object' || entry === null) continue;
    const { size, collapsed } = entry as Record<string, unknown>;
    if (typeof size !== 'number' || !Number.isFinite(size) || size <= 0) continue;
    map[id] = collapsed === true ? { size, collapsed: true } : { size };
  }
  return map;
}

interface Drag {
  id: string;
  start: number;
  collapsed: boolean;
  moved: boolean;
}

export class PaneStore {
  #saved = $state.raw<PaneMap>({});
  #live = $state<number | null>(null);
  #drag = $state.raw<Drag | null>(null);
  #write: (map: PaneMap) => void;
  #stored: () => unknown;
  #timer: ReturnType<typeof setTimeout> | null = null;
  #limits: Readonly<Record<string, PaneLimits>>;

  /** `stored` reads the `panes` preference as it stands; `write` writes a new one. */
  constructor(stored: () => unknown, write: (map: PaneMap) => void, limits = PANE_LIMITS) {
    this.#stored = stored;
    this.#write = write;
    this.#limits = limits;
  }

  load(): void {
    this.#saved = readPanes(this.#stored());
  }

  limits(id: string): PaneLimits {
    const limits = this.#limits[id];
    if (!limits) throw new Error(`No pane named ${id}.`);
    return limits;
  }

  get saved(): Readonly<PaneMap> {
    return this.#saved;
  }

  /** The saved size, or the default. */
  chosen(id: string): number {
    return this.#saved[id]?.size ?? this.limits(id).default;
  }

  isCollapsed(id: string): boolean {
    return this.#saved[id]?.collapsed === true;
  }

  dragging(id: string): boolean {
    return this.#drag?.id === id;
  }

  /** During a drag: whether letting go now would collapse the pane. */
  belowThreshold(id: string): boolean {
    const drag = this.#drag;
    if (drag?.id !== id || this.#live === null) return false;
    return this.#live < this.limits(id).threshold + (drag.collapsed ? 1 : 0);
  }

  /** The width the pane wants now, or null (collapsed). */
  wanted(id: string): number | null {
    const limits = this.limits(id);
    const drag = this.#drag;
    if (drag?.id === id && this.#live !== null) {
      if (drag.collapsed && this.#live <= limits.threshold) return null;
      return Math.max(limits.min, this.#live);
    }
    if (this.isCollapsed(id)) return null;
    return this.chosen(id);
  }

  dragStart(id: string, start: number = this.chosen(id)): void {
    this.#drag = { id, start, collapsed: this.isCollapsed(id), moved: false };
    this.#live = start;
  }

  dragMove(id: string, value: number): void {
    const drag = this.#drag;
    if (drag?.id !== id) return;
    if (value !== drag.start) this.#drag = { ...drag, moved: true };
    this.#live = value;
  }

  /** Ends a drag: collapses below the threshold, else saves the clamped size and writes it. */
  dragEnd(id: string): void {
    const drag = this.#drag;
    const live = this.#live;
    this.#drag = null;
    this.#live = null;
    if (drag?.id !== id || live === null || !drag.moved) return;
    const limits = this.limits(id);
    if (live < limits.threshold + (drag.collapsed ? 1 : 0)) {
      if (!drag.collapsed) this.collapse(id);
      return;
    }
    this.#put(id, { size: Math.round(Math.min(limits.max, Math.max(limits.min, live))) });
    this.writeNow();
  }

  /** Saves a size (rounded); from the keyboard it is written after a short quiet, else at once. */
  setSize(id: string, size: number, from: 'keyboard' | 'pointer' = 'pointer'): void {
    this.#put(id, { size: Math.round(size) });
    if (from === 'keyboard') this.#writeSoon();
    else this.writeNow();
  }

  /** Collapses the pane, keeping its size for the next showing. */
  collapse(id: string): void {
    this.#put(id, { size: this.chosen(id), collapsed: true });
    this.writeNow();
  }

  /** Clears a collapsed mark (the size stays); written with the next write. */
  uncollapse(id: string): void {
    if (!this.isCollapsed(id)) return;
    this.#put(id, { size: this.chosen(id) });
    this.writeNow();
  }

  /** Back to the default size. */
  reset(id: string): void {
    const next = { ...this.#saved };
    delete next[id];
    this.#saved = next;
    this.writeNow();
  }

  /** Writes the sizes when they differ from the stored preference. */
  writeNow(): void {
    this.#cancel();
    if (JSON.stringify(readPanes(this.#stored())) === JSON.stringify(this.#saved)) return;
    this.#write({ ...this.#saved });
  }

  /** Settling: any size not yet written is written now. */
  settle(): void {
    this.writeNow();
  }

  dispose(): void {
    this.#cancel();
  }

  #put(id: string, entry: SavedPane): void {
    this.#saved = { ...this.#saved, [id]: entry };
  }

  #writeSoon(): void {
    this.#cancel();
    this.#timer = setTimeout(() => {
      this.#timer = null;
      this.writeNow();
    }, KEYBOARD_WRITE_DELAY);
  }

  #cancel(): void {
    if (this.#timer !== null) clearTimeout(this.#timer);
    this.#timer = null;
  }
}
