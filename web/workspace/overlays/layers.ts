// The overlay layer stack: every floating thing that Escape should close
// pushes a layer. Escape reaches the topmost one even when focus has moved
// out of it (for example to the page behind an open menu).

/** Ranks of the layers the workspace pushes; higher closes first. */
export const LAYER_RANK = { menu: 60 } as const;

export interface Layer {
  id: string;
  rank: number;
  close: () => void;
}

export class LayerStack {
  #layers: Layer[] = [];
  #counter = 0;

  /** Adds a layer; answers the function that removes it. */
  push(close: () => void, rank: number): () => void {
    this.#counter += 1;
    const layer: Layer = { id: `l${this.#counter}`, rank, close };
    this.#layers.push(layer);
    return () => {
      this.#layers = this.#layers.filter((other) => other !== layer);
    };
  }

  /** The layer Escape closes: the highest rank, the newest among equals. */
  top(): Layer | null {
    let best: Layer | null = null;
    for (const layer of this.#layers) if (!best || layer.rank >= best.rank) best = layer;
    return best;
  }

  /** Closes the top layer; false when there is none. */
  closeTop(): boolean {
    const layer = this.top();
    if (!layer) return false;
    layer.close();
    return true;
  }

  get size(): number {
    return this.#layers.length;
  }
}

/** The page's one layer stack. */
export const layers = new LayerStack();
