// The user's arrangement of the rail: a stored order is made safe against
// the defaults, and tools move within a group or to the other one.
import { DEFAULT_RAIL_ORDER, type RailOrder } from './rail-tools';

export type RailArea = 'top' | 'bottom';

export const RAIL_AREAS: readonly RailArea[] = ['top', 'bottom'];

export function otherArea(area: RailArea): RailArea {
  return area === 'top' ? 'bottom' : 'top';
}

function copyOrder(order: RailOrder): RailOrder {
  return { top: [...order.top], bottom: [...order.bottom] };
}

/**
 * A stored order as the rail uses it. Anything malformed, repeated or naming
 * a tool the defaults do not know gives the defaults; a default tool missing
 * from both groups is added to its own group, before the first tool that
 * follows it there by default (else at the end).
 */
export function normaliseRailOrder(stored: unknown, defaults: RailOrder = DEFAULT_RAIL_ORDER): RailOrder {
  if (typeof stored !== 'object' || stored === null) return copyOrder(defaults);
  const { top, bottom } = stored as Record<string, unknown>;
  if (!Array.isArray(top) || !Array.isArray(bottom)) return copyOrder(defaults);
  const known = new Set([...defaults.top, ...defaults.bottom]);
  const seen = new Set<unknown>();
  for (const id of [...top, ...bottom]) {
    if (typeof id !== 'string' || !known.has(id) || seen.has(id)) return copyOrder(defaults);
    seen.add(id);
  }
  const order: RailOrder = { top: [...(top as string[])], bottom: [...(bottom as string[])] };
  for (const area of RAIL_AREAS) {
    const wanted = defaults[area];
    const group = order[area];
    wanted.forEach((id, index) => {
      if (seen.has(id)) return;
      const next = wanted.slice(index + 1).find((follower) => group.includes(follower));
      group.splice(next === undefined ? group.length : group.indexOf(next), 0, id);
      seen.add(id);
    });
  }
  return order;
}

/** The order with `id` moved into `area` before `before` (at the end when absent or not there). */
export function moveTool(order: RailOrder, id: string, area: string, before?: string): RailOrder {
  const placed = order.top.includes(id) || order.bottom.includes(id);
  if (!placed || (area !== 'top' && area !== 'bottom') || before === id) return order;
  const next: RailOrder = { top: order.top.filter((x) => x !== id), bottom: order.bottom.filter((x) => x !== id) };
  const group = next[area];
  const at = before === undefined ? -1 : group.indexOf(before);
  group.splice(at < 0 ? group.length : at, 0, id);
  return next;
}

/** Where a tool goes one place up or down among the visible tools of its group; null at the ends. */
export function stepTarget(visible: readonly string[], id: string, step: -1 | 1): { before?: string } | null {
  const index = visible.indexOf(id);
  if (index < 0) return null;
  if (step === -1) return index === 0 ? null : { before: visible[index - 1] };
  if (index === visible.length - 1) return null;
  const afterNext = visible[index + 2];
  return afterNext === undefined ? {} : { before: afterNext };
}
