import { describe, expect, it, vi } from 'vitest';
import { ReloadCarry } from './carry';
import { rootMessages } from './messages';
import { ProtectionFlow } from './protection-flow';
import { fakeContext, fakeKeeper } from './testing';

describe('protection flow', () => {
  it('turns protection off, and says why a change failed', async () => {
    const keeper = fakeKeeper({ protected: false });
    const { context } = fakeContext(keeper);
    const flow = new ProtectionFlow(context);
    expect(await flow.change(false)).toBe('');
    expect(keeper.protectionOff).toHaveBeenCalled();
    vi.mocked(keeper.protectionOn).mockRejectedValueOnce(new Error('Another window changed this vault.'));
    expect(await flow.change(true)).toBe('Another window changed this vault.');
    vi.mocked(keeper.protectionOn).mockRejectedValueOnce('no message');
    expect(await flow.change(true)).toBe(rootMessages.protectionChangeFailed);
  });

  it('shows a failure of the rail button as the error notice', async () => {
    const keeper = fakeKeeper({ protected: false, protectionOn: vi.fn(async () => Promise.reject('x')) });
    const { context } = fakeContext(keeper);
    await new ProtectionFlow(context).protectAndLock();
    expect(context.notices.error).toBe(rootMessages.protectFailed);
  });
});

describe('a cancelled passphrase prompt', () => {
  it.each([
    ['the rail button', (flow: ProtectionFlow) => flow.protectAndLock()],
    ['the Settings switch', (flow: ProtectionFlow) => flow.change(true)],
  ])('from %s leaves no notice and no return to Settings for the next reload', async (_, run) => {
    const keeper = fakeKeeper({ protected: false, protectionOn: vi.fn(async () => false) });
    const { context, storage } = fakeContext(keeper);
    await run(new ProtectionFlow(context));
    context.carry.persist();
    expect(new ReloadCarry(() => storage).take()).toEqual({ keepTabs: true });
    expect(context.notices.error).toBe('');
  });
});
