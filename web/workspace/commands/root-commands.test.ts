import { describe, expect, it } from 'vitest';
import { railUtilities, rootCommands, type RootActions } from './root-commands';

const actions: RootActions = {
  toggleTheme: () => {},
  showSettings: () => {},
  lock: () => {},
  protectAndLock: () => {},
  backup: () => {},
  openRestore: () => {},
};

describe("the root's rail utilities and palette commands", () => {
  it('follow the theme, busy and protection states', () => {
    const light = railUtilities({ theme: 'light', busy: false, protected: false }, actions);
    expect(light.map((u) => [u.id, u.icon, u.hint, u.disabled])).toEqual([
      ['theme', 'moon', 'Use dark theme', false],
      ['settings', 'cog', 'Settings · Ctrl/⌘ ,', false],
      ['lock', 'lock', 'Set up password protection and lock', false],
    ]);
    expect(light[2]!.run).toBe(actions.protectAndLock);

    const dark = railUtilities({ theme: 'dark', busy: true, protected: true }, actions);
    expect(dark.map((u) => [u.icon, u.pressed ?? null, u.disabled])).toEqual([
      ['sun', true, false],
      ['cog', null, true],
      ['lock', null, true],
    ]);
    expect(dark[2]!.hint).toBe('Lock · Ctrl/⌘ Shift L');
    expect(dark[2]!.run).toBe(actions.lock);
  });

  it('offer Lock in the palette only while protected', () => {
    const labels = (isProtected: boolean) =>
      rootCommands({ theme: 'light', busy: false, protected: isProtected }, actions).map((c) => c.label);
    expect(labels(false)).toEqual(['Back up', 'Restore backup', 'Switch colour theme']);
    expect(labels(true)).toEqual(['Back up', 'Restore backup', 'Lock', 'Switch colour theme']);
  });
});
