import { describe, expect, it, vi } from 'vitest';
import { ShellOverlays, type OverlayHost } from './shell-overlays.svelte';

function setup(flush: () => Promise<void> = () => Promise.resolve()) {
  let menu = false;
  const host = {
    flush: vi.fn(flush),
    closeMenus: vi.fn(() => {
      menu = false;
    }),
    menuOpen: () => menu,
    closeTopLayer: vi.fn(() => {
      const was = menu;
      menu = false;
      return was;
    }),
    tick: () => Promise.resolve(),
    focused: () => null,
    focusSettings: vi.fn(),
    refocus: vi.fn(),
    fail: vi.fn(),
  } satisfies OverlayHost;
  return { overlays: new ShellOverlays(host), host, openMenu: () => (menu = true) };
}

describe('the shell overlays', () => {
  it('opens settings only after settling, and refuses with a notice when settling fails', async () => {
    const { overlays, host } = setup();
    await overlays.showSettings();
    expect([overlays.settingsOpen, host.flush.mock.calls.length, host.focusSettings.mock.calls.length]).toEqual([true, 1, 1]);
    await overlays.showSettings();
    expect(host.flush).toHaveBeenCalledTimes(1);
    await overlays.closeSettings();
    expect([overlays.settingsOpen, host.refocus.mock.calls]).toEqual([false, [[null]]]);

    const refused = setup(() => Promise.reject(new Error('The entry could not be saved.')));
    await refused.overlays.showSettings();
    expect(refused.overlays.settingsOpen).toBe(false);
    expect(refused.host.fail).toHaveBeenCalledWith('The entry could not be saved.');
  });

  it('closes the topmost thing on each Escape: palette, help, a menu, then settings', async () => {
    const { overlays, openMenu } = setup();
    await overlays.showSettings();
    openMenu();
    overlays.openPalette();
    expect(overlays.anyOpen).toBe(true);
    const open = () => [overlays.paletteOpen, overlays.anyOpen, overlays.settingsOpen];
    expect(overlays.escape()).toBe(true);
    expect(open()).toEqual([false, true, true]);
    expect(overlays.escape()).toBe(true);
    expect(open()).toEqual([false, false, true]);
    expect(overlays.escape()).toBe(true);
    expect(open()).toEqual([false, false, false]);
    expect(overlays.escape()).toBe(false);
  });

  it('lets the help replace the palette and any menu', () => {
    const { overlays, openMenu, host } = setup();
    openMenu();
    overlays.openPalette();
    overlays.openHelp();
    expect([overlays.paletteOpen, overlays.helpOpen, host.closeMenus.mock.calls.length]).toEqual([false, true, 1]);
    expect(overlays.escape()).toBe(true);
    expect(overlays.anyOpen).toBe(false);
  });
});
