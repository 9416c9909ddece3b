import { describe, expect, it, vi } from 'vitest';
import type { LocalBackend } from '../../store/backend';
import { timeWorkspace, type WorkspaceServices } from './time-workspace';

const services = (backend: LocalBackend | null) => ({ backend, prefs: {}, flushes: {} }) as unknown as WorkspaceServices;

describe('the time page’s workspace', () => {
  it('is there only with an open backend', () => {
    expect(timeWorkspace(services(null), async () => true)).toBeNull();
  });

  it('lends the services and switches views through the shell, settling first', async () => {
    const backend = {} as LocalBackend;
    let settled = false;
    const switchView = vi.fn(async () => {
      await Promise.resolve();
      settled = true;
      return false;
    });
    const workspace = timeWorkspace(services(backend), switchView)!;
    expect(workspace.backend).toBe(backend);
    expect(await workspace.switchView('projects', 'project:a')).toBeUndefined();
    expect(settled).toBe(true);
    expect(switchView).toHaveBeenCalledWith('projects', 'project:a');
  });
});
