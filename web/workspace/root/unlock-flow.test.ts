import { describe, expect, it, vi } from 'vitest';
import type { VaultEngine } from '../../engine/engine';
import type { VaultDocument } from '../../engine/types';
import { keeperMessages, type VaultKeeper } from '../../store/keeper.svelte';
import { rootMessages } from './messages';
import { fakeContext, fakeKeeper } from './testing';
import { UnlockFlow, type OpenSources } from './unlock-flow.svelte';

const doc = { version: 2, recs: [], prefs: { theme: 'dark' } } as unknown as VaultDocument;
const db = { close: vi.fn() } as unknown as IDBDatabase;

function setup(keeperOverrides = {}, sourceOverrides: Partial<OpenSources> = {}) {
  const keeper = fakeKeeper({ unlocked: false, ...keeperOverrides }) as unknown as VaultKeeper;
  (keeper as unknown as { probe: () => Promise<boolean> }).probe = vi.fn(async () => true);
  const { context } = fakeContext(keeper);
  const sources: OpenSources = {
    openDb: vi.fn(async () => db),
    readEarly: vi.fn(async () => null),
    loadEngine: vi.fn(async () => ({}) as VaultEngine),
    makeKeeper: vi.fn(() => keeper),
    readDeviceAccess: vi.fn(async () => ({ key: 'k', salt: 's' })),
    opened: vi.fn(),
    ...sourceOverrides,
  };
  const flow = new UnlockFlow(context, sources);
  return { flow, keeper, context, sources };
}

describe('unlock flow', () => {
  it('opens automatically with the device key at start-up', async () => {
    const { flow, keeper, sources } = setup({ open: vi.fn(async () => doc) });
    await flow.start(() => true);
    expect(flow.opening).toBe(false);
    expect(flow.storageReady).toBe(true);
    expect(keeper.open).toHaveBeenCalledWith({ early: null });
    expect(flow.document).toBe(doc);
    expect(sources.opened).toHaveBeenCalledWith(doc);
  });

  it('waits for the passphrase when no device key is stored, and says nothing', async () => {
    const { flow, keeper, context } = setup({}, { readDeviceAccess: vi.fn(async () => null) });
    await flow.start(() => true);
    expect(keeper.open).not.toHaveBeenCalled();
    expect(flow.document).toBe(null);
    expect(context.notices.error).toBe('');
  });

  it.each([
    ['the core cannot load', { loadEngine: () => Promise.reject(new Error('x')) }, rootMessages.coreFailed],
    ['storage cannot be opened', { openDb: () => Promise.reject(new Error('x')) }, rootMessages.cannotRead],
  ])('tells when %s', async (_, sources, told) => {
    const { flow, context } = setup({}, sources as Partial<OpenSources>);
    await flow.start(() => true);
    expect(flow.opening).toBe(false);
    expect(context.notices.error).toBe(told);
  });

  it('keeps quiet when a stored device key no longer fits, and tells any other failure', async () => {
    const quiet = setup({ open: vi.fn(async () => Promise.reject(new Error(keeperMessages.needsPassphrase))) });
    await quiet.flow.start(() => true);
    expect(quiet.context.notices.error).toBe('');
    const loud = setup({ open: vi.fn(async () => Promise.reject(new Error('damaged'))) });
    await loud.flow.start(() => true);
    expect(loud.context.notices.error).toBe(rootMessages.cannotUnlock);
  });

  it('unlocks from the form and clears both fields whatever happens', async () => {
    const { flow, keeper, context } = setup({ open: vi.fn(async () => Promise.reject(new Error('wrong'))) });
    await flow.start(() => true);
    flow.passphrase = 'not it at all';
    expect(await flow.submit()).toBe(false);
    expect(context.notices.error).toBe(rootMessages.cannotUnlock);
    expect(flow.passphrase).toBe('');
    vi.mocked(keeper.open).mockResolvedValueOnce(doc);
    flow.passphrase = 'the right passphrase';
    expect(await flow.submit()).toBe(true);
    expect(keeper.open).toHaveBeenLastCalledWith({ passphrase: 'the right passphrase' });
    expect(context.notices.error).toBe('');
    expect(flow.passphrase).toBe('');
  });

  it('tells why a new vault could not be created', async () => {
    const { flow, context } = setup({
      exists: false,
      open: vi.fn(async () => Promise.reject(new Error(keeperMessages.mismatch))),
    });
    await flow.start(() => true);
    flow.passphrase = 'one passphrase here';
    flow.repeat = 'another passphrase';
    await flow.submit();
    expect(context.notices.error).toBe(keeperMessages.mismatch);
  });
});
