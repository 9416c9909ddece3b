// The open tabs kept across a reload of this window. Locking reloads the page,
// and the tabs that were open must be there again after the unlock; a restart
// of the app starts afresh (from the pinned tabs). Session storage is exactly
// that lifetime. Only places are kept (the same text as the address), never
// anything of the vault's contents.
import { isTabPlace } from '../places/place-table';
import type { NewId, TabsState } from './tabs-model';

export const KEPT_TABS_KEY = 'sarn.openTabs';

interface Kept {
  hrefs: string[];
  active: number;
  pinned: number[];
}

function session(): Storage | null {
  try {
    return globalThis.sessionStorage ?? null;
  } catch {
    return null;
  }
}

/** Keeps the tabs for the page after a reload. */
export function keepTabs(state: TabsState, storage: Storage | null = session()): void {
  const kept: Kept = {
    hrefs: state.tabs.map((tab) => tab.href),
    active: state.tabs.findIndex((tab) => tab.id === state.active),
    pinned: state.tabs.flatMap((tab, index) => (state.pins.includes(tab.id) ? [index] : [])),
  };
  try {
    storage?.setItem(KEPT_TABS_KEY, JSON.stringify(kept));
  } catch {
    // Without session storage a lock keeps only the pinned tabs.
  }
}

/** The tabs the page before a reload kept, or null when there are none (or they cannot be read). */
export function keptTabs(newId: NewId, storage: Storage | null = session()): TabsState | null {
  let kept: Kept;
  try {
    kept = JSON.parse(storage?.getItem(KEPT_TABS_KEY) ?? 'null') as Kept;
  } catch {
    return null;
  }
  if (!kept || !Array.isArray(kept.hrefs) || !Array.isArray(kept.pinned)) return null;
  const hrefs = kept.hrefs.filter((href) => typeof href === 'string' && isTabPlace(href));
  if (hrefs.length === 0 || hrefs.length !== kept.hrefs.length) return null;
  const tabs = hrefs.map((href) => ({ id: newId(), href }));
  const active = tabs[kept.active] ?? tabs[0]!;
  const pins = kept.pinned.flatMap((index) => (tabs[index] ? [tabs[index].id] : []));
  return { tabs, active: active.id, pins };
}

/** Forgets the kept tabs (another vault takes this one's place). */
export function forgetKeptTabs(storage: Storage | null = session()): void {
  try {
    storage?.removeItem(KEPT_TABS_KEY);
  } catch {
    // Nothing was kept.
  }
}
