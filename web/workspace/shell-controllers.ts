// The shell's controllers and how they reach each other: the overlays
// (palette, help, settings), the layout (focus mode, sidebar), the tab
// actions and navigation between places. Each is a class of its own with its
// tests; this joins them to the router, the preferences and the page.
import { tick } from 'svelte';
import { appState } from '../app/app-state.svelte';
import { toastQueue } from '../app/toasts.svelte';
import { menus } from './menus/menu-store.svelte';
import { layers } from './overlays/layers';
import { ShellOverlays } from './overlays/shell-overlays.svelte';
import type { PaneStore } from './panes/pane-store.svelte';
import { Navigation } from './places/navigation';
import type { WorkspacePreferences } from './preferences/preferences.svelte';
import { focusRegion } from './regions/regions';
import type { Router } from './navigation/router.svelte';
import { LayoutState } from './sidebar/layout.svelte';
import { TabActions } from './tabs/tab-actions.svelte';
import { isPinned, PINNED_TABS_KEY } from './tabs/tabs-model';

/** The shell's elements, once they are drawn. */
export interface ShellElements {
  shell(): HTMLElement | null;
  main(): HTMLElement | null;
  settings(): HTMLElement | null;
}

export interface ShellWiring {
  router: Pick<Router, 'hash' | 'go' | 'back' | 'forward'>;
  prefs: WorkspacePreferences;
  panes: PaneStore;
  /** Settles before a change of place. */
  flush(): Promise<void>;
  announce(text: string): void;
  /** The time view the location shows. */
  view(): string;
  /** The pinned tabs stored in the opened vault. */
  storedPins: unknown;
  elements: ShellElements;
}

export interface ShellControllers {
  overlays: ShellOverlays;
  layout: LayoutState;
  tabs: TabActions;
  nav: Navigation;
}

export function shellControllers({ router, prefs, panes, flush, announce, view, storedPins, elements }: ShellWiring): ShellControllers {
  const fail = (message: unknown) => toastQueue.show(String(message));
  const overlays = new ShellOverlays({
    flush,
    closeMenus: () => menus.close(false),
    menuOpen: () => menus.open,
    closeTopLayer: () => layers.closeTop(),
    tick,
    focused: () => document.activeElement,
    focusSettings: () => elements.settings()?.querySelector<HTMLElement>('button, input, select')?.focus(),
    refocus: (target) => {
      if (target instanceof HTMLElement && target.isConnected && target !== document.body) target.focus();
      else elements.main()?.focus();
    },
    fail,
  });
  const layout = new LayoutState(prefs, {
    phone: () => appState.phone,
    settingsOpen: () => overlays.settingsOpen,
    closeSettings: () => void overlays.closeSettings(),
  });
  const tabs = new TabActions(
    {
      flush,
      hash: () => router.hash,
      go: (href) => router.go(href),
      settingsOpen: () => overlays.settingsOpen,
      closeSettings: () => overlays.closeSettings(),
      announce,
      fail,
      readPins: () => prefs.get(PINNED_TABS_KEY),
      writePins: (hrefs) => prefs.set(PINNED_TABS_KEY, hrefs),
      tick,
      focusSelected: () => elements.shell()?.querySelector<HTMLElement>('[role="tab"][aria-selected="true"]')?.focus(),
    },
    router.hash,
    storedPins,
  );
  const nav = new Navigation({
    flush,
    go: (href) => router.go(href),
    back: () => router.back(),
    forward: () => router.forward(),
    view,
    pinnedHere: () => isPinned(tabs.state, tabs.state.active),
    showTab: (href) => tabs.show(href),
    closeSettings: () => overlays.closeSettings(),
    showSettings: async () => (await overlays.showSettings(), overlays.settingsOpen),
    closePalette: () => overlays.closePalette(),
    layout,
    panes,
    tick,
    focus: (selector) => document.querySelector<HTMLElement>(selector)?.focus(),
    focusSidebar: () => focusRegion('sidebar'),
    focusToggle: () => elements.shell()?.querySelector<HTMLElement>('.sidebar-toggle')?.focus({ preventScroll: true }),
    emit: (event) => window.dispatchEvent(event),
    fail,
  });
  return { overlays, layout, tabs, nav };
}
