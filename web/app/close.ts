// The page's side of closing the window. The host never closes the window on
// its own: a system close request and the title bar's close button both end
// up as a `velto-close-request` event here. The page saves what is pending,
// then asks the host to destroy the window. When saving fails, the person is
// told and offered to close without saving.

export const closeFailedMessage = 'Could not save before closing. Your draft is still open.';
export const closeUnsavableMessage =
  'Another window changed this vault, so this window’s last changes cannot be saved. Reload to go on with its changes (your drafts come along), or close again to close without them.';
export const closeWithoutSavingLabel = 'Close without saving';

export interface CloseHandlerOptions {
  /** Where the close request arrives; the page's window. */
  target?: EventTarget;
  /** The host bridge, looked up at the moment of closing. */
  host?: () => VeltoHost | undefined;
  /** Finishes and saves every pending edit; rejects when that fails. */
  flush?: () => Promise<void> | void;
  /** Shows the failure to the person; `closeWithoutSaving` is the way out. */
  onFailure: (message: string, closeWithoutSaving: () => Promise<void>) => void;
  /** Hears when a close starts (true) and when a failed one ends (false). */
  onClosing?: (closing: boolean) => void;
  /**
   * Whether what failed to save can never be saved (another window changed
   * the vault). Then the next close request closes without saving.
   */
  unsavable?: () => Promise<boolean>;
}

export interface CloseHandler {
  /** Stops listening. */
  remove(): void;
  /** Closes the window at once, leaving unsaved what could not be saved. */
  closeWithoutSaving(): Promise<void>;
}

/** Installs the close handler. */
export function installCloseHandler(options: CloseHandlerOptions): CloseHandler {
  const target = options.target ?? window;
  const host = options.host ?? (() => window.__VELTO_HOST__);
  const flush = options.flush ?? (() => {});
  let closing = false;
  // Set once a close failed on changes that can never be saved.
  let discard = false;

  const close = async (save: boolean) => {
    if (closing) return;
    const bridge = host();
    // A plain browser has no window to close.
    if (!bridge) return;
    closing = true;
    options.onClosing?.(true);
    let saved = !save;
    try {
      if (save) await flush();
      saved = true;
      await bridge.invoke('velto_window', { action: 'close' });
    } catch {
      closing = false;
      options.onClosing?.(false);
      if (!saved && (await options.unsavable?.())) {
        discard = true;
        options.onFailure(closeUnsavableMessage, () => close(false));
      } else {
        options.onFailure(closeFailedMessage, () => close(false));
      }
    }
  };
  const onCloseRequest = () => close(!discard);

  target.addEventListener('velto-close-request', onCloseRequest);
  return {
    remove: () => target.removeEventListener('velto-close-request', onCloseRequest),
    closeWithoutSaving: () => close(false),
  };
}
