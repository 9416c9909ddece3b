// The shell's tab actions: each change of place settles pending edits first,
// applies the new tabs state (closing the settings panel and following the
// active tab's place), announces what happened, and keeps the pinned places
// stored.
import { HOME } from '../navigation/locations';
import {
  closeTab,
  closeTabs,
  cycleTab,
  followLocation,
  isPinned,
  openTab,
  PINNED_TABS_KEY,
  pinnedHrefs,
  reorderTabs,
  restoreTabs,
  selectTab,
  showPlace,
  tabItems,
  tabTitle,
  togglePin,
  type CloseMode,
  type NewId,
  type TabsState,
} from './tabs-model';
import { keepTabs, keptTabs } from './kept-tabs';

export interface TabShell {
  /** Settles before a change of place; throws to refuse it. */
  flush(): Promise<void>;
  /** The current location hash. */
  hash(): string;
  /** A new history entry for `href`. */
  go(href: string): void;
  settingsOpen(): boolean;
  closeSettings(): unknown;
  announce(text: string): void;
  /** Shows a failure as a notice. */
  fail(error: unknown): void;
  readPins(): unknown;
  writePins(hrefs: string[]): unknown;
  /** Waits for the interface to update. */
  tick(): Promise<void>;
  /** Focuses the selected tab of the strip. */
  focusSelected(): void;
}

export const ANNOUNCE = {
  opened: 'New tab opened.',
  closed: 'Tab closed.',
  pinnedClose: 'Unpin this tab before closing it.',
  pinned: 'Tab pinned.',
  unpinned: 'Tab unpinned.',
} as const;

export class TabActions {
  state = $state.raw<TabsState>({ tabs: [], active: '', pins: [] });
  #shell: TabShell;
  #newId: NewId;

  constructor(shell: TabShell, start: string, stored: unknown, newId: NewId = () => crypto.randomUUID()) {
    this.#shell = shell;
    this.#newId = newId;
    this.state = keptTabs(newId) ?? restoreTabs(start, stored, newId);
  }

  get items() {
    return tabItems(this.state);
  }

  get activeTab() {
    return this.state.tabs.find((tab) => tab.id === this.state.active);
  }

  /** Stores a state; the pinned places are written when they differ from the stored ones. */
  #set(next: TabsState): void {
    if (next === this.state) return;
    this.state = next;
    keepTabs(next);
    const hrefs = pinnedHrefs(next);
    const stored = this.#shell.readPins();
    if (JSON.stringify(hrefs) !== JSON.stringify(stored ?? [])) void this.#shell.writePins(hrefs);
  }

  /** Stores the state, closes the settings panel and goes to the active tab's place. */
  #apply(next: TabsState): void {
    this.#set(next);
    if (this.#shell.settingsOpen()) void this.#shell.closeSettings();
    const href = this.activeTab?.href;
    if (href && href !== this.#shell.hash()) this.#shell.go(href);
  }

  /** Settles, then applies what `change` makes of the state as it is then; false when settling failed. */
  async #settled(change: (state: TabsState) => TabsState): Promise<boolean> {
    try {
      await this.#shell.flush();
    } catch (error) {
      this.#shell.fail(error);
      return false;
    }
    this.#apply(change(this.state));
    return true;
  }

  /** The active tab takes the current place. */
  follow(hash: string): void {
    this.#set(followLocation(this.state, hash));
  }

  async newTab(href: string = HOME): Promise<void> {
    if (!(await this.#settled((state) => openTab(state, href, this.#newId)))) return;
    this.#shell.announce(ANNOUNCE.opened);
    await this.#shell.tick();
    this.#shell.focusSelected();
  }

  /** Selects a tab at `href`, or opens one there; false when settling failed. */
  show(href: string): Promise<boolean> {
    return this.#settled((state) => showPlace(state, href, this.#newId));
  }

  async select(id: string): Promise<void> {
    if (id === this.state.active && !this.#shell.settingsOpen()) return;
    await this.#settled((state) => selectTab(state, id));
  }

  async close(id: string): Promise<void> {
    if (isPinned(this.state, id)) {
      this.#shell.announce(ANNOUNCE.pinnedClose);
      return;
    }
    if (await this.#settled((state) => closeTab(state, id, HOME, this.#newId))) this.#shell.announce(ANNOUNCE.closed);
  }

  /**
   * Closes the active tab from the keyboard. Its page goes, with the focus it
   * held: the tab now selected takes the focus, as after Delete on a tab.
   */
  async closeActive(): Promise<void> {
    const closing = this.state.active;
    await this.close(closing);
    if (this.state.tabs.some((tab) => tab.id === closing)) return;
    await this.#shell.tick();
    this.#shell.focusSelected();
  }

  async closeSeveral(id: string, mode: CloseMode): Promise<void> {
    await this.#settled((state) => closeTabs(state, id, mode, HOME, this.#newId));
  }

  async cycle(step: 1 | -1): Promise<void> {
    await this.#settled((state) => cycleTab(state, step));
  }

  pin(id: string): void {
    const before = isPinned(this.state, id);
    const next = togglePin(this.state, id);
    if (next === this.state) return;
    this.#set(next);
    this.#shell.announce(before ? ANNOUNCE.unpinned : ANNOUNCE.pinned);
  }

  reorder(ids: string[], moved: string): void {
    const next = reorderTabs(this.state, ids);
    if (next === this.state) return;
    this.#set(next);
    const position = next.tabs.findIndex((tab) => tab.id === moved) + 1;
    const tab = next.tabs[position - 1];
    if (tab) this.#shell.announce(`Moved ${tabTitle(tab.href)} to position ${position} of ${next.tabs.length}`);
  }
}
