// The workspace the shell lends each time page: its services, and a view
// switch that settles first. There is none without an open backend.
import type { LocalBackend } from '../../store/backend';
import type { TimeWorkspace } from './time-page';

export interface WorkspaceServices extends Omit<TimeWorkspace, 'backend' | 'switchView'> {
  backend: LocalBackend | null;
}

/** `switchView` is the shell's: it answers whether the move happened, which the page does not need. */
export function timeWorkspace(
  services: WorkspaceServices,
  switchView: (view: string, project?: string) => Promise<unknown>,
): TimeWorkspace | null {
  const { backend } = services;
  if (!backend) return null;
  return {
    ...services,
    backend,
    switchView: async (view, project) => {
      await switchView(view, project);
    },
  };
}
