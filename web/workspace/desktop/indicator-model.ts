// The panel indicator's setting: a workspace preference the page passes on to
// the desktop host. Unset, the host shows the indicator when the desktop has
// a tray; on or off, as the person chose.
export const INDICATOR_PREF = 'velto.panelIndicator';
export const INDICATOR_COMMAND = 'sarn_indicator';

/** The host's answer: whether the indicator shows, and whether the desktop has a tray. */
export interface IndicatorState {
  shown: boolean;
  tray: boolean;
}

/** The stored choice: true, false, or null for "as the desktop suits". */
export function indicatorChoice(value: unknown): boolean | null {
  return typeof value === 'boolean' ? value : null;
}

/** The line under the switch. */
export function indicatorText(state: IndicatorState | null): string {
  if (state && !state.tray && state.shown) return 'This desktop shows no tray now; the icon appears once one runs.';
  return 'Shows the running timer in the panel, with a menu to stop it or start the last entry again.';
}
