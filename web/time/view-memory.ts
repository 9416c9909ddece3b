// What a time page instance leaves behind for the next one with the same
// key: its filters and the scroll offset of its scrolling container.

export interface RememberedView {
  query: string;
  week: string;
  from: string;
  to: string;
}

interface Remembered {
  value: RememberedView;
  scroll: number;
}

const LIMIT = 20;
const memory = new Map<string, Remembered>();

/** Stores the view under `key` as the newest; the oldest goes beyond twenty keys. */
export function rememberViewState(key: string, value: RememberedView, scroll: number): void {
  memory.delete(key);
  memory.set(key, { value: structuredClone(value), scroll });
  while (memory.size > LIMIT) {
    const oldest = memory.keys().next().value;
    if (oldest === undefined) break;
    memory.delete(oldest);
  }
}

export function recalledViewState(key: string): Remembered | undefined {
  return memory.get(key);
}

/** The nearest ancestor that scrolls vertically, or null. */
export function scrollParent(element: Element | null): HTMLElement | null {
  for (let node = element?.parentElement ?? null; node; node = node.parentElement) {
    const { overflowY } = getComputedStyle(node);
    if ((overflowY === 'auto' || overflowY === 'scroll') && node.scrollHeight > node.clientHeight) return node;
  }
  return null;
}
