// Moving between places: every move settles pending edits first and shows a
// refusal as a notice. Also the moves that bring something into view after
// going somewhere (a new entry, a project, the projects sidebar).
import type { LayoutState } from '../sidebar/layout.svelte';
import type { PaneStore } from '../panes/pane-store.svelte';
import { timeHref } from '../navigation/locations';

export interface NavigationHost {
  /** Settles pending edits; throws to refuse the move. */
  flush(): Promise<void>;
  go(href: string): void;
  back(): void;
  forward(): void;
  /** The time view shown now. */
  view(): string;
  /** Whether the active tab is pinned: it keeps its place. */
  pinnedHere(): boolean;
  /** Selects a tab at `href` or opens one there; false when settling refused. */
  showTab(href: string): Promise<boolean>;
  closeSettings(): Promise<void>;
  /** Opens the settings panel; false when it did not open. */
  showSettings(): Promise<boolean>;
  closePalette(): void;
  layout: Pick<LayoutState, 'showSidebar' | 'setSidebar' | 'toggleSidebar' | 'picked'>;
  panes: Pick<PaneStore, 'isCollapsed' | 'uncollapse'>;
  tick(): Promise<void>;
  /** Focuses the first element matching `selector`. */
  focus(selector: string): void;
  focusSidebar(): void;
  /** Focuses the sidebar toggle without scrolling. */
  focusToggle(): void;
  /** Tells the page (the time page listens on the window). */
  emit(event: Event): void;
  fail(message: string): void;
}

export const ENTRY_FIELD = '[aria-label="Entry description"]';
export const PROJECT_FIELD = '[data-project-name]';

export class Navigation {
  #host: NavigationHost;

  constructor(host: NavigationHost) {
    this.#host = host;
  }

  /** Settles, then goes to a time view; false when settling refused the move. */
  async switchView(next: string, projectId?: string): Promise<boolean> {
    const host = this.#host;
    try {
      await host.flush();
      host.go(timeHref(next, projectId));
      await host.closeSettings();
      if (next === 'projects') host.layout.showSidebar();
      else host.layout.setSidebar(false);
      if (projectId) host.layout.picked();
      return true;
    } catch (error) {
      host.fail(String(error));
      return false;
    }
  }

  /** Settles, then steps the history back or forward. */
  async step(direction: 'back' | 'forward'): Promise<void> {
    try {
      await this.#host.flush();
      if (direction === 'back') this.#host.back();
      else this.#host.forward();
    } catch (error) {
      this.#host.fail(String(error));
    }
  }

  /** Settles, then asks the time page for a new entry and focuses its description. */
  async newEntry(): Promise<boolean> {
    const host = this.#host;
    try {
      await host.flush();
      host.closePalette();
      await host.closeSettings();
      await host.tick();
      host.emit(new Event('velto-time-new'));
      await host.tick();
      host.focus(ENTRY_FIELD);
      return true;
    } catch (error) {
      host.fail(String(error));
      return false;
    }
  }

  /** A palette entry: through the view switch (so a dirty draft is settled first), then its editor. */
  async openEntry(id: string): Promise<void> {
    if (!(await this.switchView('timer'))) return;
    await this.#host.tick();
    this.#host.emit(new CustomEvent('velto-time-edit', { detail: id }));
  }

  /** Settles, then goes to a place by its address (an invoice's, found by the palette). */
  async openPlace(href: string): Promise<boolean> {
    const host = this.#host;
    try {
      await host.flush();
      host.go(href);
      await host.closeSettings();
      return true;
    } catch (error) {
      host.fail(String(error));
      return false;
    }
  }

  /** The palette's create item: a new entry drafted with the typed text. */
  async draftEntry(query: string): Promise<void> {
    if (await this.newEntry()) this.#host.emit(new CustomEvent('velto-time-entry-draft', { detail: query }));
  }

  /** The reports view, then its CSV export (the reports panel listens). */
  async exportCsv(): Promise<void> {
    if (!(await this.switchView('reports'))) return;
    await this.#host.tick();
    this.#host.emit(new Event('velto-time-export'));
  }

  /** Settings, then its import's file chooser (the import section listens). */
  async chooseImport(): Promise<void> {
    this.#host.closePalette();
    if (!(await this.#host.showSettings())) return;
    await this.#host.tick();
    this.#host.emit(new Event('velto-import-choose'));
  }

  /** The projects view, then its new project field. */
  async newProject(): Promise<void> {
    await this.switchView('projects');
    await this.#host.tick();
    this.#host.focus(PROJECT_FIELD);
  }

  /**
   * In the projects view, shows or hides its sidebar; elsewhere goes to that
   * view (which shows it). A pinned tab keeps its place: a Projects tab is
   * selected or opened instead.
   */
  async projectsSidebar(): Promise<void> {
    const host = this.#host;
    if (host.view() === 'projects') host.layout.toggleSidebar();
    else if (!host.pinnedHere()) await this.switchView('projects');
    else if (await host.showTab(timeHref('projects'))) host.layout.showSidebar();
  }

  /** Goes to the projects view, shows its sidebar and moves focus into it. */
  async openSidebar(): Promise<void> {
    await this.switchView('projects');
    this.#host.layout.showSidebar();
    await this.#host.tick();
    this.#host.focusSidebar();
  }

  /** A sidebar pane saved as collapsed is shown as a hidden sidebar instead (its width kept). */
  adoptCollapsedTree(): void {
    if (!this.#host.panes.isCollapsed('tree')) return;
    this.#host.panes.uncollapse('tree');
    this.#host.layout.setSidebar(false);
  }

  /** Hides the sidebar from inside it (its splitter); focus goes to the toggle that shows it again. */
  async hideSidebar(): Promise<void> {
    this.adoptCollapsedTree();
    this.#host.layout.setSidebar(false);
    await this.#host.tick();
    this.#host.focusToggle();
  }
}
