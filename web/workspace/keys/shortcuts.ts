// The workspace's named shortcuts and the one capture-phase listener that
// maps a key press to a shortcut id. What each id does is the shell's
// business: it answers whether it handled the press.
import { comboFromEvent, comboFromNotation, isApplePlatform } from './combos';

export interface Shortcut {
  id: string;
  label: string;
  /** Registry notation, such as "Mod-Shift-z". */
  key: string;
  group: 'Workspace' | 'Tabs' | 'Navigation' | 'Editing';
  aliases?: string[];
}

export const TIME_SHORTCUTS: readonly Shortcut[] = [
  { id: 'settings', label: 'Open Settings', key: 'Mod-,', group: 'Workspace' },
  { id: 'help', label: 'Keyboard shortcuts', key: 'F1', group: 'Workspace' },
  { id: 'search', label: 'Search time and commands', key: 'Mod-k', group: 'Workspace' },
  { id: 'capture', label: 'Log time', key: 'Mod-n', group: 'Workspace', aliases: ['Mod-Shift-a'] },
  { id: 'timer-toggle', label: 'Start or stop the timer', key: 'Mod-Shift-s', group: 'Workspace' },
  { id: 'close-window', label: 'Close window', key: 'Mod-q', group: 'Workspace' },
  { id: 'new-tab', label: 'New tab', key: 'Mod-t', group: 'Tabs' },
  { id: 'close-tab', label: 'Close active tab', key: 'Mod-w', group: 'Tabs' },
  { id: 'next-tab', label: 'Next tab', key: 'Mod-Tab', group: 'Tabs' },
  { id: 'previous-tab', label: 'Previous tab', key: 'Mod-Shift-Tab', group: 'Tabs' },
  { id: 'focus-mode', label: 'Toggle focus mode', key: 'Mod-Alt-Shift-f', group: 'Navigation' },
  { id: 'navigation', label: 'Toggle navigation sidebar', key: 'Mod-\\', group: 'Navigation' },
  { id: 'lists', label: 'Open time sidebar', key: 'Mod-Shift-e', group: 'Navigation' },
  { id: 'region-next', label: 'Focus next app region', key: 'F6', group: 'Navigation' },
  { id: 'region-previous', label: 'Focus previous app region', key: 'Shift-F6', group: 'Navigation' },
  { id: 'back', label: 'Back', key: 'Alt-ArrowLeft', group: 'Navigation' },
  { id: 'forward', label: 'Forward', key: 'Alt-ArrowRight', group: 'Navigation' },
  { id: 'undo', label: 'Undo', key: 'Mod-z', group: 'Editing' },
  { id: 'redo', label: 'Redo', key: 'Mod-Shift-z', group: 'Editing', aliases: ['Mod-y'] },
];

/** Combo form of every key and alias → the shortcut's id. */
export function shortcutMap(shortcuts: readonly Shortcut[] = TIME_SHORTCUTS): Map<string, string> {
  const map = new Map<string, string>();
  for (const shortcut of shortcuts) {
    for (const key of [shortcut.key, ...(shortcut.aliases ?? [])]) map.set(comboFromNotation(key), shortcut.id);
  }
  return map;
}

/** Answers true when the shortcut was handled (the press then goes no further). */
export type ShortcutDispatcher = (id: string, event: KeyboardEvent) => boolean;

export interface ShortcutListenerOptions {
  dispatch: ShortcutDispatcher;
  /** True while the workspace is out of reach (behind the lock curtain or a modal dialog). */
  inert?: () => boolean;
  shortcuts?: readonly Shortcut[];
  apple?: boolean;
}

/** The listener's work for one press (separate from installing it, for tests). */
export function shortcutHandler(options: ShortcutListenerOptions): (event: KeyboardEvent) => void {
  const map = shortcutMap(options.shortcuts);
  const apple = options.apple ?? isApplePlatform();
  return (event) => {
    if (options.inert?.() || event.defaultPrevented || event.isComposing || event.key === 'Dead') return;
    if (event.getModifierState?.('AltGraph')) return;
    const id = map.get(comboFromEvent(event, apple));
    if (id === undefined) return;
    if (options.dispatch(id, event)) {
      event.preventDefault();
      event.stopPropagation();
    }
  };
}

/** Listens on the document in the capture phase, before any component; answers the stop action. */
export function startShortcuts(options: ShortcutListenerOptions, target: Document = document): () => void {
  const handler = shortcutHandler(options);
  target.addEventListener('keydown', handler, true);
  return () => target.removeEventListener('keydown', handler, true);
}
