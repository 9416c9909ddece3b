import { describe, expect, it } from 'vitest';
import { WorkspacePreferences } from '../preferences/preferences.svelte';
import { LayoutState, sidebarWidth, toggleButton } from './layout.svelte';

function layout(prefs: Record<string, unknown>, { phone = false, settings = false } = {}) {
  const store = new WorkspacePreferences();
  const writes: Record<string, unknown>[] = [];
  store.install(prefs, async (map) => {
    writes.push(map);
  });
  const env = { phone, settings };
  const state = new LayoutState(store, {
    phone: () => env.phone,
    settingsOpen: () => env.settings,
    closeSettings: () => {
      env.settings = false;
    },
  });
  return { state, env, writes, store };
}

describe('the layout state', () => {
  it.each([
    [{}, false, true],
    [{ 'velto.focus': true, 'velto.sidebar': false }, true, false],
    [{ 'velto.focus': 'true', 'velto.sidebar': 'false' }, false, true],
    [{ 'velto.focus': 1, 'velto.sidebar': 0 }, false, true],
  ])('reads %j as focus %s and sidebar %s (only exact true and false count)', (prefs, focus, sidebar) => {
    const { state } = layout(prefs);
    expect([state.focus, state.sidebar]).toEqual([focus, sidebar]);
  });

  it('toggles a hidden sidebar on by closing settings and leaving focus mode, and stores it', () => {
    const { state, env, store } = layout({ 'velto.focus': true, 'velto.sidebar': false }, { settings: true });
    expect(state.visible).toBe(false);
    state.toggleSidebar();
    expect([env.settings, state.focus, state.sidebar, state.visible]).toEqual([false, false, true, true]);
    state.toggleSidebar();
    expect(store.get('velto.sidebar')).toBe(false);
    expect(store.get('velto.focus')).toBe(false);
  });

  it('keeps the phone sidebar apart from the stored wish', () => {
    const { state, env, writes } = layout({ 'velto.sidebar': true, 'velto.focus': true }, { phone: true });
    expect(state.open).toBe(false);
    state.showSidebar();
    expect(state.phoneSidebar).toBe(true);
    state.picked();
    expect(state.phoneSidebar).toBe(false);
    state.setSidebar(true);
    state.setFocus(true);
    // Leaving focus mode on a phone closes its sidebar.
    state.toggleFocus();
    expect(state.phoneSidebar).toBe(false);
    expect(writes.every((map) => map['velto.sidebar'] === true)).toBe(true);
    env.phone = false;
    expect(state.open).toBe(true);
  });
});

describe('the sidebar toggle', () => {
  it.each([
    [true, true, true, 'Exit focus mode', 'focus', 'unfocus'],
    [false, true, true, 'Hide sidebar', 'sidebar', 'sidebar'],
    [false, true, false, 'Show sidebar', 'sidebar', 'sidebar'],
    [false, false, false, 'Enter focus mode', 'focus', 'focus'],
  ] as const)('focus %s, sidebar exists %s, shown %s: "%s"', (focus, exists, shown, label, action, icon) => {
    const button = toggleButton(focus, exists, shown);
    expect([button.label, button.action, button.icon]).toEqual([label, action, icon]);
    expect(button.tooltip).toBe(action === 'focus' ? label : 'Toggle navigation sidebar · Ctrl/⌘ \\');
  });

  it.each([
    [null, 1400, 240],
    [300, 1400, 300],
    [600, 1000, 520],
    [300, 600, 200],
  ])('a wanted width of %s in a %i px window draws %i px', (wanted, window, width) => {
    expect(sidebarWidth(wanted, window)).toBe(width);
  });
});
