// The shell's controllers as the functions its commands run.
import type { Pipeline } from '../../app/pipeline';
import type { ShellOverlays } from '../overlays/shell-overlays.svelte';
import type { Navigation } from '../places/navigation';
import { cycleRegions } from '../regions/regions';
import type { LayoutState } from '../sidebar/layout.svelte';
import type { TabActions } from '../tabs/tab-actions.svelte';
import type { WorkspaceActions } from './workspace-commands';

export interface ShellParts {
  nav: Navigation;
  overlays: ShellOverlays;
  tabs: TabActions;
  layout: LayoutState;
  pipeline: Pipeline;
  /** Whether the root gave a settings panel. */
  hasSettings(): boolean;
  /** Whether the page runs in a desktop window that it can ask to close. */
  hasWindow(): boolean;
}

export function shellActions({ nav, overlays, tabs, layout, pipeline, hasSettings, hasWindow }: ShellParts): WorkspaceActions {
  return {
    newEntry: () => nav.newEntry(),
    newProject: () => nav.newProject(),
    search: () => overlays.openPalette(),
    help: () => overlays.openHelp(),
    showView: (view) => nav.switchView(view),
    openPlace: (href) => nav.openPlace(href),
    get settings() {
      return hasSettings() ? () => overlays.showSettings() : undefined;
    },
    exportCsv: () => nav.exportCsv(),
    get importEntries() {
      return hasSettings() ? () => nav.chooseImport() : undefined;
    },
    // The same request as the title bar's close button: pending edits are saved first.
    get closeWindow() {
      return hasWindow() ? () => window.dispatchEvent(new Event('velto-close-request')) : undefined;
    },
    newTab: (href) => tabs.newTab(href),
    closeActiveTab: () => tabs.closeActive(),
    cycleTab: (step) => tabs.cycle(step),
    pinTab: (id) => tabs.pin(id),
    closeTab: (id) => tabs.close(id),
    closeTabs: (id, mode) => tabs.closeSeveral(id, mode),
    toggleFocus: () => layout.toggleFocus(),
    projectsSidebar: () => nav.projectsSidebar(),
    openSidebar: () => nav.openSidebar(),
    region: (direction) => cycleRegions(direction),
    undo: () => pipeline.undo(),
    redo: () => pipeline.redo(),
    back: () => nav.step('back'),
    forward: () => nav.step('forward'),
  };
}
