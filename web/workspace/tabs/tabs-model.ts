// The workspace tabs as a value: each tab remembers one place, the active tab
// mirrors the location, pinned tabs survive a restart in their order. Every
// function answers a new state, or the state it was given when nothing changes.
import { HOME } from '../navigation/locations';
import { isTabPlace, placeTitle } from '../places/place-table';

export interface Tab {
  id: string;
  /** The tab's place, always beginning with "#/". */
  href: string;
}

export interface TabsState {
  tabs: readonly Tab[];
  /** The id of the active tab. */
  active: string;
  /** Ids of the pinned tabs, in the order they were pinned. */
  pins: readonly string[];
}

export interface TabItem extends Tab {
  title: string;
  icon: 'timer';
}

export type NewId = () => string;
export type CloseMode = 'others' | 'right' | 'all';

/** The most pinned places kept across a restart. */
export const MAX_PINNED = 20;
export const PINNED_TABS_KEY = 'velto.pinnedTabs';

/** The stored pins that can be restored: strings beginning with "#/", first occurrences, at most 20. */
export function storedPins(stored: unknown): string[] {
  if (!Array.isArray(stored)) return [];
  const kept: string[] = [];
  for (const value of stored) {
    if (typeof value !== 'string' || !value.startsWith('#/') || kept.includes(value)) continue;
    kept.push(value);
    if (kept.length === MAX_PINNED) break;
  }
  return kept;
}

/**
 * The tabs at start-up: the stored pins, then the start place (unless one of
 * the pins is that place). A window started anywhere but a Time page (the
 * settings, an empty hash, the inbox) starts on "#/time", so it neither keeps
 * a tab at a place that is no page nor adds a second Timer tab at each start.
 */
export function restoreTabs(hash: string, stored: unknown, newId: NewId): TabsState {
  const start = isTabPlace(hash) ? hash : HOME;
  const tabs: Tab[] = storedPins(stored).map((href) => ({ id: newId(), href }));
  const pins = tabs.map((tab) => tab.id);
  let active = tabs.find((tab) => tab.href === start);
  if (!active) {
    active = { id: newId(), href: start };
    tabs.push(active);
  }
  return { tabs, active: active.id, pins };
}

/** The active tab takes the current place. */
export function followLocation(state: TabsState, hash: string): TabsState {
  const active = state.tabs.find((tab) => tab.id === state.active);
  if (!active || active.href === hash) return state;
  return { ...state, tabs: state.tabs.map((tab) => (tab === active ? { ...tab, href: hash } : tab)) };
}

export function openTab(state: TabsState, href: string, newId: NewId): TabsState {
  const tab = { id: newId(), href };
  return { ...state, tabs: [...state.tabs, tab], active: tab.id };
}

/** Selects the first tab at `href`, else opens one there. */
export function showPlace(state: TabsState, href: string, newId: NewId): TabsState {
  const there = state.tabs.find((tab) => tab.href === href);
  return there ? selectTab(state, there.id) : openTab(state, href, newId);
}

export function selectTab(state: TabsState, id: string): TabsState {
  if (id === state.active || !state.tabs.some((tab) => tab.id === id)) return state;
  return { ...state, active: id };
}

function fresh(home: string, newId: NewId): TabsState {
  const tab = { id: newId(), href: home };
  return { tabs: [tab], active: tab.id, pins: [] };
}

export function isPinned(state: TabsState, id: string): boolean {
  return state.pins.includes(id);
}

/** Closes one unpinned tab; the last one is replaced by a fresh tab at `home`. */
export function closeTab(state: TabsState, id: string, home: string = HOME, newId: NewId): TabsState {
  const index = state.tabs.findIndex((tab) => tab.id === id);
  if (index < 0 || isPinned(state, id)) return state;
  if (state.tabs.length === 1) return fresh(home, newId);
  const tabs = state.tabs.filter((tab) => tab.id !== id);
  const active = id === state.active ? tabs[Math.min(index, tabs.length - 1)]!.id : state.active;
  return { ...state, tabs, active };
}

/** Closes the unpinned tabs other than `id`, right of `id`, or all of them. */
export function closeTabs(state: TabsState, id: string, mode: CloseMode, home: string = HOME, newId: NewId): TabsState {
  const index = state.tabs.findIndex((tab) => tab.id === id);
  const tabs = state.tabs.filter(
    (tab, i) =>
      isPinned(state, tab.id) ||
      (mode === 'others' && tab.id === id) ||
      (mode === 'right' && index >= 0 && i <= index),
  );
  if (tabs.length === 0) return fresh(home, newId);
  if (tabs.length === state.tabs.length) return state;
  const kept = (target: string) => tabs.some((tab) => tab.id === target);
  const active = kept(state.active) ? state.active : kept(id) ? id : tabs[tabs.length - 1]!.id;
  return { ...state, tabs, active };
}

/** Activates the next (+1) or previous (−1) tab, wrapping. */
export function cycleTab(state: TabsState, step: 1 | -1): TabsState {
  const n = state.tabs.length;
  if (n < 2) return state;
  const index = state.tabs.findIndex((tab) => tab.id === state.active);
  return { ...state, active: state.tabs[(((index + step) % n) + n) % n]!.id };
}

/** Puts the tabs in the order of `ids`; an order that leaves out a tab is ignored. */
export function reorderTabs(state: TabsState, ids: readonly string[]): TabsState {
  const byId = new Map(state.tabs.map((tab) => [tab.id, tab]));
  const seen = new Set<string>();
  const tabs: Tab[] = [];
  for (const id of ids) {
    const tab = byId.get(id);
    if (!tab || seen.has(id)) continue;
    seen.add(id);
    tabs.push(tab);
  }
  if (tabs.length !== state.tabs.length) return state;
  const ordered = pinnedFirst(tabs, state.pins);
  return ordered.every((tab, i) => tab === state.tabs[i]) ? state : { ...state, tabs: ordered };
}

/** The pinned tabs before the unpinned ones, each group in its own order. */
function pinnedFirst(tabs: readonly Tab[], pins: readonly string[]): Tab[] {
  const pinned = tabs.filter((tab) => pins.includes(tab.id));
  return [...pinned, ...tabs.filter((tab) => !pins.includes(tab.id))];
}

/** Pins or unpins a tab; a pinned tab joins the pinned ones at the start of the strip. */
export function togglePin(state: TabsState, id: string): TabsState {
  if (!state.tabs.some((tab) => tab.id === id)) return state;
  const pins = isPinned(state, id) ? state.pins.filter((pin) => pin !== id) : [...state.pins, id];
  return { ...state, pins, tabs: pinnedFirst(state.tabs, pins) };
}

/** The places of the pinned tabs in tab order: what "velto.pinnedTabs" keeps. */
export function pinnedHrefs(state: TabsState): string[] {
  return state.tabs.filter((tab) => isPinned(state, tab.id)).map((tab) => tab.href);
}

export function tabTitle(href: string): string {
  return placeTitle(href);
}

export function tabItems(state: TabsState): TabItem[] {
  return state.tabs.map((tab) => ({ ...tab, title: tabTitle(tab.href), icon: 'timer' }));
}

/** Why a tab menu's close items cannot be used, or false. */
export function closeReasons(state: TabsState, id: string) {
  const index = state.tabs.findIndex((tab) => tab.id === id);
  const unpinned = (tab: Tab) => !isPinned(state, tab.id);
  return {
    close: isPinned(state, id) ? 'Unpin this tab first.' : (false as const),
    others: state.tabs.some((tab) => tab.id !== id && unpinned(tab)) ? (false as const) : 'No other unpinned tabs.',
    right: state.tabs.slice(index + 1).some(unpinned) ? (false as const) : 'No unpinned tabs to the right.',
    all: state.tabs.some(unpinned) ? (false as const) : 'No unpinned tabs.',
  };
}

/** The tab order after moving `id` one place left (−1) or right (+1), clamped; null when it cannot move. */
export function stepOrder(order: readonly string[], id: string, step: 1 | -1): string[] | null {
  const ids = [...order];
  const index = ids.indexOf(id);
  const target = index + step;
  if (index < 0 || target < 0 || target >= ids.length) return null;
  ids.splice(index, 1);
  ids.splice(target, 0, id);
  return ids;
}
