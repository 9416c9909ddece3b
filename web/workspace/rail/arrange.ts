// Arranging the rail from its context menu and from the keyboard: both end
// in a move of one tool, which the rail applies and announces.
import type { MenuItem } from '../menus/menu-model';
import { SEPARATOR } from '../menus/menu-model';
import { otherArea, stepTarget, type RailArea } from './order';

export const ARRANGE_MENU_LABEL = 'Arrange rail';

/** A tool's wanted place: an area and the tool it goes before (the end when absent). */
export interface RailMove {
  id: string;
  area: RailArea;
  before?: string;
}

/** The visible (movable) tools of each group, in order. */
export type VisibleRail = Readonly<Record<RailArea, readonly string[]>>;

function areaOf(visible: VisibleRail, id: string): RailArea | null {
  if (visible.top.includes(id)) return 'top';
  if (visible.bottom.includes(id)) return 'bottom';
  return null;
}

function step(visible: VisibleRail, id: string, direction: -1 | 1): RailMove | null {
  const area = areaOf(visible, id);
  const target = area && stepTarget(visible[area], id, direction);
  return area && target ? { id, area, ...target } : null;
}

/** Moves to the end of the other group. */
function across(visible: VisibleRail, id: string): RailMove | null {
  const area = areaOf(visible, id);
  return area && { id, area: otherArea(area) };
}

/** The move a key press on a tool asks for, or null (not an arranging key, or nothing to do). */
export function arrangeKey(combo: string, visible: VisibleRail, id: string): RailMove | null {
  switch (combo) {
    case 'alt+shift+arrowup':
      return step(visible, id, -1);
    case 'alt+shift+arrowdown':
      return step(visible, id, 1);
    case 'alt+shift+arrowleft':
    case 'alt+shift+arrowright':
      return across(visible, id);
    default:
      return null;
  }
}

/** Whether a key combo is one of the arranging keys (taken even when it moves nothing). */
export function isArrangeKey(combo: string): boolean {
  return /^alt\+shift\+arrow(up|down|left|right)$/.test(combo);
}

/** The "Arrange rail" menu of one tool. */
export function arrangeMenu(
  visible: VisibleRail,
  id: string,
  actions: { move(move: RailMove): void; reset(): void },
): MenuItem[] {
  const area = areaOf(visible, id) ?? 'top';
  const up = step(visible, id, -1);
  const down = step(visible, id, 1);
  const other = across(visible, id);
  return [
    {
      id: 'rail-move-up',
      label: 'Move up',
      icon: 'cu',
      kbd: 'alt+shift+arrowup',
      disabled: up ? false : 'Already first.',
      run: () => up && actions.move(up),
    },
    {
      id: 'rail-move-down',
      label: 'Move down',
      icon: 'cd',
      kbd: 'alt+shift+arrowdown',
      disabled: down ? false : 'Already last.',
      run: () => down && actions.move(down),
    },
    {
      id: 'rail-move-area',
      label: `Move to ${otherArea(area)} area`,
      icon: 'arrow',
      run: () => other && actions.move(other),
    },
    SEPARATOR,
    { id: 'rail-reset', label: 'Reset rail order', icon: 'refresh', run: actions.reset },
  ];
}

/** The polite announcement after a move. */
export function movedText(label: string | undefined, id: string, area: RailArea): string {
  return `${label ?? id} moved to the ${area} area`;
}
