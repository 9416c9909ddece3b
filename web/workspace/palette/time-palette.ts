// The Time product's palette: its search (a core computation over the open
// vault: projects, invoices and entries). Its commands come from the command
// table.
import { callCore } from '../../engine/core';
import type { VaultDocument } from '../../engine/types';
import type { IconName } from '../icons/icons';
import type { PaletteItem } from './palette-model';

export const PALETTE_LABEL = 'Search time and commands';
export const PALETTE_PLACEHOLDER = 'Search entries, type > for commands or + to draft…';
export const CREATE_LABEL = 'Log time';

/** One thing the core's palette search found. */
export interface PaletteHit {
  kind: 'project' | 'invoice' | 'entry';
  id: string;
  label: string;
  /** The second line; empty for none. */
  detail: string;
  /** Where an invoice opens. */
  route?: string;
}

/** What choosing a result does, by its kind. */
export interface PaletteOpeners {
  entry: (id: string) => unknown;
  project: (id: string) => unknown;
  /** Takes the invoice's address. */
  invoice: (route: string) => unknown;
}

const KINDS: Record<PaletteHit['kind'], { group: string; icon: IconName }> = {
  project: { group: 'Projects', icon: 'folder' },
  invoice: { group: 'Invoices', icon: 'receipt' },
  entry: { group: 'Entries', icon: 'timer' },
};

/** A found project, invoice or entry as a palette item. */
export function paletteItem(hit: PaletteHit, open: PaletteOpeners): PaletteItem {
  const { group, icon } = KINDS[hit.kind];
  const run =
    hit.kind === 'invoice' ? () => open.invoice(hit.route ?? '') : () => open[hit.kind](hit.id);
  return { key: hit.id, label: hit.label, icon, group, detail: hit.detail || undefined, run };
}

/**
 * The projects whose title, the invoices whose name ("1/2027") and the
 * entries whose description or a tag contains `query`, in that order (the
 * empty text: the newest entries alone).
 */
export function timeSearch(document: VaultDocument, query: string, open: PaletteOpeners): PaletteItem[] {
  return callCore<PaletteHit[]>('paletteSearch', document, query).map((hit) => paletteItem(hit, open));
}
