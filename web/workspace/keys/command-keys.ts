// The workspace's keys as one listener over the command table: a press finds
// the command whose key it is (also one registered later), and runs it unless
// an overlay or a text field holds the key.
import type { CommandTable } from '../commands/command-table.svelte';
import { shortcutDispatcher } from './dispatch';
import { shortcutHandler, startShortcuts, type ShortcutListenerOptions } from './shortcuts';

/** What is open over the workspace (the shell's overlays). */
export interface OpenOverlays {
  readonly paletteOpen: boolean;
  readonly helpOpen: boolean;
  /** The palette, the keyboard help or a menu. */
  readonly anyOpen: boolean;
  closePalette(): void;
}

export interface CommandKeyOptions {
  table: CommandTable;
  overlays: OpenOverlays;
  /** True while the workspace is out of reach (behind the lock curtain or a modal dialog). */
  inert?: () => boolean;
  apple?: boolean;
}

function listenerOptions({ table, overlays, inert, apple }: CommandKeyOptions): ShortcutListenerOptions {
  return {
    commandFor: (combo) => table.commandForKey(combo),
    dispatch: shortcutDispatcher(
      (id) => table.press(id),
      { paletteOpen: () => overlays.paletteOpen, helpOpen: () => overlays.helpOpen, overlayOpen: () => overlays.anyOpen },
      () => overlays.closePalette(),
    ),
    inert,
    apple,
  };
}

/** The work of one press (apart from installing the listener, for tests). */
export function commandKeyHandler(options: CommandKeyOptions): (event: KeyboardEvent) => void {
  return shortcutHandler(listenerOptions(options));
}

/** Listens on the document in the capture phase; answers the stop action. */
export function startCommandKeys(options: CommandKeyOptions, target: Document = document): () => void {
  return startShortcuts(listenerOptions(options), target);
}
