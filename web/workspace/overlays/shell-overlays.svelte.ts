// The shell's own overlays: the command palette, the keyboard help and the
// settings panel. Settings opens only after pending edits are settled, and
// gives focus back to where it was opened from.
import { escapeTopmost } from '../keys/dispatch';

export interface OverlayHost {
  /** Settles pending edits; throws to refuse. */
  flush(): Promise<void>;
  /** Closes any open menu (without moving focus). */
  closeMenus(): void;
  /** Whether a menu is open. */
  menuOpen(): boolean;
  /** Closes the topmost menu layer; false when there is none. */
  closeTopLayer(): boolean;
  /** Waits for the interface to update. */
  tick(): Promise<void>;
  /** Where focus is now. */
  focused(): Element | null;
  /** Moves focus into the open settings panel. */
  focusSettings(): void;
  /** Gives focus back to `element`, or to the page's main region when it is gone. */
  refocus(element: Element | null): void;
  fail(message: string): void;
}

export class ShellOverlays {
  #palette = $state(false);
  #help = $state(false);
  #settings = $state(false);
  #opening = false;
  #returnFocus: Element | null = null;
  #host: OverlayHost;

  constructor(host: OverlayHost) {
    this.#host = host;
  }

  get paletteOpen(): boolean {
    return this.#palette;
  }

  get helpOpen(): boolean {
    return this.#help;
  }

  get settingsOpen(): boolean {
    return this.#settings;
  }

  /** The palette, the help or a menu floats over the page. */
  get anyOpen(): boolean {
    return this.#palette || this.#help || this.#host.menuOpen();
  }

  openPalette(): void {
    this.#palette = true;
  }

  closePalette(): void {
    this.#palette = false;
  }

  /** The help replaces whatever else floats. */
  openHelp(): void {
    this.#host.closeMenus();
    this.#palette = false;
    this.#help = true;
  }

  closeHelp(): void {
    this.#help = false;
  }

  /** Settles, then shows the settings panel with focus inside it; a refusal is shown as a notice. */
  async showSettings(): Promise<void> {
    if (this.#settings || this.#opening) return;
    this.#opening = true;
    this.#returnFocus = this.#host.focused();
    try {
      await this.#host.flush();
      this.#settings = true;
      await this.#host.tick();
      this.#host.focusSettings();
    } catch (error) {
      this.#host.fail(error instanceof Error ? error.message : String(error));
    } finally {
      this.#opening = false;
    }
  }

  /** Hides the settings panel; focus goes back where it came from, else to the page. */
  async closeSettings(): Promise<void> {
    if (!this.#settings) return;
    this.#settings = false;
    await this.#host.tick();
    const target = this.#returnFocus;
    this.#returnFocus = null;
    this.#host.refocus(target);
  }

  /** Escape: closes the palette, the help, the top menu or the settings, in that order; false when none was open. */
  escape(): boolean {
    return escapeTopmost({
      paletteOpen: () => this.#palette,
      closePalette: () => this.closePalette(),
      helpOpen: () => this.#help,
      closeHelp: () => this.closeHelp(),
      closeTopLayer: () => this.#host.closeTopLayer(),
      settingsOpen: () => this.#settings,
      closeSettings: () => void this.closeSettings(),
    });
  }
}
