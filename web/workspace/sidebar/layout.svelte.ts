// The frame's layout state: focus mode and whether the sidebar is wanted,
// stored as "velto.focus" and "velto.sidebar" (only an exact true or false
// counts), plus the phone layout's own, unstored sidebar wish.
import type { WorkspacePreferences } from '../preferences/preferences.svelte';

export const FOCUS_PREF = 'velto.focus';
export const SIDEBAR_PREF = 'velto.sidebar';

export interface LayoutEnvironment {
  phone(): boolean;
  settingsOpen(): boolean;
  closeSettings(): void;
}

export class LayoutState {
  phoneSidebar = $state(false);
  #prefs: WorkspacePreferences;
  #env: LayoutEnvironment;

  constructor(prefs: WorkspacePreferences, env: LayoutEnvironment) {
    this.#prefs = prefs;
    this.#env = env;
  }

  /** Focus mode: rail and sidebar hidden. */
  get focus(): boolean {
    return this.#prefs.get(FOCUS_PREF) === true;
  }

  /** The sidebar wanted on wide layouts: shown unless stored exactly false. */
  get sidebar(): boolean {
    return this.#prefs.get(SIDEBAR_PREF) !== false;
  }

  get open(): boolean {
    return this.#env.phone() ? this.phoneSidebar : this.sidebar;
  }

  get visible(): boolean {
    return !this.#env.settingsOpen() && !this.focus && this.open;
  }

  setFocus(value: boolean): void {
    if (this.#prefs.get(FOCUS_PREF) !== value) void this.#prefs.set(FOCUS_PREF, value);
  }

  setSidebar(value: boolean): void {
    if (this.#env.phone()) this.phoneSidebar = value;
    else if (this.#prefs.get(SIDEBAR_PREF) !== value) void this.#prefs.set(SIDEBAR_PREF, value);
  }

  toggleFocus(): void {
    const leaving = this.focus;
    this.setFocus(!leaving);
    if (leaving && this.#env.phone()) this.phoneSidebar = false;
  }

  toggleSidebar(): void {
    if (this.visible) this.setSidebar(false);
    else this.showSidebar();
  }

  showSidebar(): void {
    if (this.#env.settingsOpen()) this.#env.closeSettings();
    if (this.focus) this.setFocus(false);
    this.setSidebar(true);
  }

  /** A choice made in the sidebar closes it on phones. */
  picked(): void {
    if (this.#env.phone()) this.phoneSidebar = false;
  }
}

export interface ToggleButton {
  label: string;
  tooltip: string;
  /** What a click does: toggle focus mode, or run the projects sidebar command. */
  action: 'focus' | 'sidebar';
  /** A panel only where there is a sidebar to show; focus mode has its own. */
  icon: 'sidebar' | 'focus' | 'unfocus';
}

/** The sidebar toggle's name, tooltip and action in the current situation. */
export function toggleButton(focus: boolean, hasSidebar: boolean, shown: boolean): ToggleButton {
  if (focus) return { label: 'Exit focus mode', tooltip: 'Exit focus mode', action: 'focus', icon: 'unfocus' };
  if (!hasSidebar) return { label: 'Enter focus mode', tooltip: 'Enter focus mode', action: 'focus', icon: 'focus' };
  return {
    label: shown ? 'Hide sidebar' : 'Show sidebar',
    tooltip: 'Toggle navigation sidebar · Ctrl/⌘ \\',
    action: 'sidebar',
    icon: 'sidebar',
  };
}

/** The sidebar's drawn width: the wanted width (240 when none), never past the window minus 480 px. */
export function sidebarWidth(wanted: number | null, windowWidth: number): number {
  return Math.min(wanted ?? 240, Math.max(200, windowWidth - 480));
}

/** The phone layout's floating sidebar width. */
export function phoneSidebarWidth(windowWidth: number): number {
  return Math.min(280, windowWidth - 40);
}
