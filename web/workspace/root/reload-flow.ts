// Reloading after another window changed the vault. Every save this window
// tries then fails (each write is a compare-and-swap against what it last
// read), with protection on or off. The way out is a reload: what the person
// was typing goes along, the page opens the vault as the other window left
// it, and the drafts go into it.
import { messages as storeMessages } from '../../store/db';
import { DRAFT_PREF, EDITOR_DRAFT_PREF } from '../../time/controller.svelte';
import type { RootContext } from './context';
import { rootMessages } from './messages';
import { messageOf, type NoticeAction } from './notices.svelte';

/** The workspace preferences that hold drafts; they come along across the reload. */
export const CARRIED_DRAFTS: readonly string[] = [DRAFT_PREF, EDITOR_DRAFT_PREF];

export class ReloadFlow {
  #ctx: RootContext;
  #reloading = false;

  constructor(ctx: RootContext) {
    this.#ctx = ctx;
  }

  /** The way out that reloads. */
  get action(): NoticeAction {
    return { label: rootMessages.reload, run: () => void this.reload() };
  }

  /** A save failed: when another window's change is why, offer the reload. */
  saveFailed(failure: unknown): void {
    if (messageOf(failure) !== storeMessages.conflict) return;
    this.#ctx.notices.fail(rootMessages.changedElsewhere, this.action);
  }

  /** Takes the drafts along and reloads; a protected vault asks for its passphrase first. */
  async reload(): Promise<void> {
    const keeper = this.#ctx.keeper();
    if (!keeper || this.#reloading) return;
    this.#reloading = true;
    const workspace = this.#ctx.workspace();
    // Settling writes the timer's draft into the workspace's preferences; its
    // save fails here as every save does, and the preference is what goes along.
    await workspace?.flush().catch(() => undefined);
    const drafts: Record<string, unknown> = {};
    for (const key of CARRIED_DRAFTS) {
      const value = workspace?.preference(key);
      if (value !== undefined && value !== null) drafts[key] = value;
    }
    this.#ctx.carry.clear();
    this.#ctx.carry.set({ drafts, notice: rootMessages.reloaded });
    this.#ctx.notices.clearError();
    await keeper.lock({ flush: false });
  }
}

/** Of what a reload carried, the drafts this page puts back. */
export function carriedDrafts(drafts: Record<string, unknown> | undefined): [string, unknown][] {
  return Object.entries(drafts ?? {}).filter(([key, value]) => CARRIED_DRAFTS.includes(key) && value != null);
}

/** The opened document's preferences with the carried drafts put back. */
export function withDrafts<T extends { prefs?: Record<string, unknown> }>(
  document: T,
  drafts: Record<string, unknown> | undefined,
): T {
  const carried = carriedDrafts(drafts);
  if (carried.length === 0) return document;
  return { ...document, prefs: { ...(document.prefs ?? {}), ...Object.fromEntries(carried) } };
}
