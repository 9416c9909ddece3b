// Dragging a rail tool: when a press becomes a drag, which group and place
// the pointer points at, and where the drop line goes.
import type { RailArea } from './order';

/** Movement (px) after which a press on a tool becomes a drag. */
export const DRAG_START = 8;
/** The click that a drop's release produces is swallowed for this long (ms). */
export const SWALLOW_CLICK_MS = 350;
/** The ghost's top left corner, relative to the pointer. */
export const GHOST_OFFSET = { x: -18, y: -20 } as const;
/** How far outside a group's box the pointer still targets it. */
const GROUP_SLACK = 12;

export function passedThreshold(dx: number, dy: number): boolean {
  return Math.hypot(dx, dy) >= DRAG_START;
}

export interface Rect {
  left: number;
  right: number;
  top: number;
  bottom: number;
}

export interface GroupLayout {
  area: RailArea;
  box: Rect;
  /** The group's tools in order, with their vertical extent. */
  tools: readonly { id: string; top: number; bottom: number }[];
}

export interface DropTarget {
  area: RailArea;
  /** The tool the dragged one goes before; the end of the group when absent. */
  before?: string;
  /** The drop line, in window coordinates. */
  line: { left: number; top: number; width: number };
}

/** The drop target under the pointer while `source` is dragged, or null outside every group. */
export function dropTarget(groups: readonly GroupLayout[], x: number, y: number, source: string): DropTarget | null {
  const group = groups.find(
    ({ box }) =>
      x >= box.left - GROUP_SLACK &&
      x <= box.right + GROUP_SLACK &&
      y >= box.top - GROUP_SLACK &&
      y <= box.bottom + GROUP_SLACK,
  );
  if (!group) return null;
  const { box, area } = group;
  const others = group.tools.filter((tool) => tool.id !== source);
  const left = box.left + 8;
  const width = box.right - box.left - 16;
  const next = others.find((tool) => (tool.top + tool.bottom) / 2 > y);
  if (next) return { area, before: next.id, line: { left, width, top: next.top - 2 } };
  const last = others[others.length - 1];
  if (last) return { area, line: { left, width, top: last.bottom + 2 } };
  return { area, line: { left, width, top: area === 'top' ? box.top + 4 : box.bottom - 4 } };
}
