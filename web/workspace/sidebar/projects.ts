// The projects the sidebar lists: the active ones, as the core finds them in
// the open document, in the vault's order.
import { budgetText } from '../../billing/core';
import { callCore } from '../../engine/core';
import type { VaultDocument } from '../../engine/types';

export interface SidebarProject {
  id: string;
  title: string;
  /** What its budget has left ("12:30 left of 40:00"), when it has one. */
  budget?: string;
}

/** The active projects of `document`; none when the core cannot say. Budgets are read on `on`'s day. */
export function sidebarProjects(document: VaultDocument, on?: { today: string; now: number }): SidebarProject[] {
  try {
    const records = callCore<{ id: string; title?: string }[]>('activeProjects', document);
    return records.map((record) => {
      const budget = on ? budgetText(document, record.id, on.today, on.now) : '';
      return { id: record.id, title: record.title ?? '', ...(budget ? { budget } : {}) };
    });
  } catch {
    return [];
  }
}
