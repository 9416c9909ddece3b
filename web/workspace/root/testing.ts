// Stand-ins for the root flows' unit tests: a keeper whose procedures a test
// scripts, a workspace whose flush a test can make fail, and session storage.
import { vi } from 'vitest';
import { ReloadCarry } from './carry';
import type { Keeper, RootContext, Workspace } from './context';
import { RootNotices } from './notices.svelte';

export function memoryStorage(): Storage {
  const items = new Map<string, string>();
  return {
    get length() {
      return items.size;
    },
    clear: () => items.clear(),
    getItem: (key) => items.get(key) ?? null,
    key: (index) => [...items.keys()][index] ?? null,
    removeItem: (key) => void items.delete(key),
    setItem: (key, value) => void items.set(key, String(value)),
  };
}

export function fakeKeeper(overrides: Partial<Keeper> = {}): Keeper {
  return {
    exists: true,
    protected: true,
    busy: false,
    unlocked: true,
    open: vi.fn(async () => null),
    lock: vi.fn(async () => {}),
    changedElsewhere: vi.fn(async () => false),
    protectionOn: vi.fn(async () => true),
    protectionOff: vi.fn(async () => true),
    exportBackup: vi.fn(async () => {}),
    restore: vi.fn(async () => true),
    ...overrides,
  };
}

/** `prefs` are the preferences it holds; setPreference writes them. */
export function fakeWorkspace(prefs: Record<string, unknown> = {}): Workspace {
  return {
    flush: vi.fn(async () => {}),
    showSettings: vi.fn(async () => {}),
    closeSettings: vi.fn(async () => {}),
    setPreference: vi.fn(async (key: string, value: unknown) => void (prefs[key] = value)),
    preference: (key: string) => prefs[key],
  };
}

export function fakeContext(keeper: Keeper | null = fakeKeeper(), workspace: Workspace | null = fakeWorkspace()) {
  const storage = memoryStorage();
  const context: RootContext = {
    keeper: () => keeper,
    workspace: () => workspace,
    notices: new RootNotices(),
    carry: new ReloadCarry(() => storage),
  };
  return { context, storage, keeper, workspace };
}
