// What a named shortcut does in the workspace: the rules about open overlays
// and text fields, apart from the commands themselves (which the shell gives).
import { isEditableField } from './combos';

/** Runs the command of a key; false when it did nothing (the press then goes on to the page). */
export type ShortcutCommand = (id: string, event: KeyboardEvent) => boolean | void;

export interface OverlayState {
  paletteOpen(): boolean;
  helpOpen(): boolean;
  /** The palette, the keyboard help or a menu. */
  overlayOpen(): boolean;
}

/**
 * Undo and redo belong to a text field while the press comes from one, and so
 * do Alt+← and Alt+→ (moving by word where the platform uses them).
 */
const FIELD_KEYS = new Set(['undo', 'redo', 'back', 'forward']);

function fromField(event: KeyboardEvent): boolean {
  const target = event.target;
  const element =
    target && typeof (target as Element).tagName === 'string'
      ? (target as Element)
      : (globalThis.document?.activeElement ?? null);
  return isEditableField(element);
}

/**
 * The shell's shortcut dispatcher: answers whether the press was handled.
 * While an overlay is open only Ctrl/⌘ K (closing the palette) acts; F1
 * opens the keyboard help only when nothing is open.
 */
export function shortcutDispatcher(
  run: ShortcutCommand,
  overlays: OverlayState,
  closePalette: () => void,
): (id: string, event: KeyboardEvent) => boolean {
  return (id, event) => {
    if (FIELD_KEYS.has(id) && fromField(event)) return false;
    if (id === 'search' && overlays.paletteOpen()) {
      closePalette();
      return true;
    }
    if (overlays.overlayOpen()) return false;
    return run(id, event) !== false;
  };
}

export interface EscapeTargets {
  paletteOpen(): boolean;
  closePalette(): void;
  helpOpen(): boolean;
  closeHelp(): void;
  /** Closes the topmost overlay layer (a menu); false when there is none. */
  closeTopLayer(): boolean;
  settingsOpen(): boolean;
  closeSettings(): void;
}

/** Escape closes the topmost thing: palette, help, a menu layer, then settings. False when nothing was open. */
export function escapeTopmost(targets: EscapeTargets): boolean {
  if (targets.paletteOpen()) targets.closePalette();
  else if (targets.helpOpen()) targets.closeHelp();
  else if (targets.closeTopLayer()) return true;
  else if (targets.settingsOpen()) targets.closeSettings();
  else return false;
  return true;
}
