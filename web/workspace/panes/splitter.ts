// The splitter's keys: arrows resize by 16 px (64 with Shift), Home and End
// go to the limits, Enter hides the pane. With Alt, Meta or Ctrl held these
// keys are taken but change nothing.
import type { PaneLimits } from './pane-store.svelte';

export const SPLITTER_STEP = 16;
export const SPLITTER_BIG_STEP = 64;
/** How long the "{n} px" readout stays after a key change (ms). */
export const READOUT_MS = 1500;
export const SPLITTER_HINT = 'Drag to resize · double-click to reset';

export type SplitterKeyAction = { kind: 'size'; size: number } | { kind: 'hide' } | { kind: 'swallow' } | null;

type Press = Pick<KeyboardEvent, 'key' | 'shiftKey' | 'altKey' | 'metaKey' | 'ctrlKey'>;

const SIZING_KEYS = new Set(['ArrowRight', 'ArrowLeft', 'Home', 'End']);

export function splitterKey(press: Press, size: number, limits: Pick<PaneLimits, 'min' | 'max'>): SplitterKeyAction {
  if (press.key === 'Enter') return { kind: 'hide' };
  if (!SIZING_KEYS.has(press.key)) return null;
  if (press.altKey || press.metaKey || press.ctrlKey) return { kind: 'swallow' };
  const step = press.shiftKey ? SPLITTER_BIG_STEP : SPLITTER_STEP;
  const wanted =
    press.key === 'Home' ? limits.min : press.key === 'End' ? limits.max : size + (press.key === 'ArrowRight' ? step : -step);
  return { kind: 'size', size: Math.min(limits.max, Math.max(limits.min, wanted)) };
}

/** Where the splitter's hover hint goes: 18 px below the pointer, or 10 px above it near the bottom. */
export function hintSpot(x: number, y: number, windowHeight: number): { x: number; y: number; below: boolean } {
  const below = windowHeight - y > 48;
  return { x, y: below ? y + 18 : y - 10, below };
}
