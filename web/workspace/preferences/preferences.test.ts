import { describe, expect, it } from 'vitest';
import { FlushRegistry } from '../time-page/flush-registry';
import { WorkspacePreferences } from './preferences.svelte';

describe('workspace preferences', () => {
  it('overlays the vault prefs on the defaults and saves the whole map on each write', async () => {
    const saved: Record<string, unknown>[] = [];
    const outcomes: (unknown | null)[] = [];
    const prefs = new WorkspacePreferences((error) => outcomes.push(error));
    let fail = false;
    prefs.install({ 'velto.rail': ['time'] }, async (map) => {
      if (fail) throw new Error('Save failed. Check free space and export a backup.');
      saved.push(map);
    });
    expect(prefs.get('theme')).toBe('light');
    expect(prefs.get('panes')).toEqual({});
    expect(prefs.get('velto.sidebar')).toBeUndefined();

    await prefs.set('theme', 'dark');
    expect(saved).toEqual([{ theme: 'dark', 'velto.rail': ['time'] }]);
    fail = true;
    await prefs.set('velto.sidebar', true);
    // The failure's string form reaches the shell; a later good save clears it.
    expect(String(outcomes[1])).toBe('Error: Save failed. Check free space and export a backup.');
    fail = false;
    await prefs.set('velto.sidebar', false);
    expect(outcomes).toHaveLength(3);
    expect(outcomes[2]).toBeNull();
  });
});

describe('flush registry', () => {
  it('runs every flush in registration order and stops at the first refusal', async () => {
    const registry = new FlushRegistry();
    const ran: string[] = [];
    registry.register(() => void ran.push('editor'));
    const remove = registry.register(async () => {
      ran.push('draft');
      throw new Error('An entry is still saving. Try again.');
    });
    registry.register(() => void ran.push('last'));
    await expect(registry.flushAll()).rejects.toThrow('An entry is still saving. Try again.');
    expect(ran).toEqual(['editor', 'draft']);
    remove();
    ran.length = 0;
    await registry.flushAll();
    expect(ran).toEqual(['editor', 'last']);
  });

  it('runs only the functions of the owner it is given', async () => {
    const registry = new FlushRegistry();
    const ran: string[] = [];
    const page = {};
    registry.register(() => void ran.push('unowned'));
    registry.register(() => void ran.push('page editor'), page);
    registry.register(() => void ran.push('panes'), 'panes');
    registry.register(() => void ran.push('page draft'), page);
    await registry.flushAll(page);
    expect(ran).toEqual(['page editor', 'page draft']);
    ran.length = 0;
    await registry.flushAll();
    expect(ran).toEqual(['unowned', 'page editor', 'panes', 'page draft']);
  });
});
