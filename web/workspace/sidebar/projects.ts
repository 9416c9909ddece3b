// The projects the sidebar lists: the active ones, as the core finds them in
// the open document, in the vault's order.
import { callCore } from '../../engine/core';
import type { VaultDocument } from '../../engine/types';

export interface SidebarProject {
  id: string;
  title: string;
}

/** The active projects of `document`; none when the core cannot say. */
export function sidebarProjects(document: VaultDocument): SidebarProject[] {
  try {
    const records = callCore<{ id: string; title?: string }[]>('activeProjects', document);
    return records.map((record) => ({ id: record.id, title: record.title ?? '' }));
  } catch {
    return [];
  }
}
