// The one capture-phase key listener of the workspace: it maps a key press to
// the command whose key it is (the command table holds every key) and hands
// the id on. What the command does is the shell's business: it answers
// whether it handled the press.
import { comboFromEvent, isApplePlatform } from './combos';

/** Answers true when the shortcut was handled (the press then goes no further). */
export type ShortcutDispatcher = (id: string, event: KeyboardEvent) => boolean;

export interface ShortcutListenerOptions {
  /** The id of the command a key runs, by the key's combo form; undefined when none does. */
  commandFor(combo: string): string | undefined;
  dispatch: ShortcutDispatcher;
  /** True while the workspace is out of reach (behind the lock curtain or a modal dialog). */
  inert?: () => boolean;
  apple?: boolean;
}

/** The listener's work for one press (separate from installing it, for tests). */
export function shortcutHandler(options: ShortcutListenerOptions): (event: KeyboardEvent) => void {
  const apple = options.apple ?? isApplePlatform();
  return (event) => {
    if (options.inert?.() || event.defaultPrevented || event.isComposing || event.key === 'Dead') return;
    if (event.getModifierState?.('AltGraph')) return;
    const id = options.commandFor(comboFromEvent(event, apple));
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
