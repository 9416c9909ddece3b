import { describe, expect, it, vi } from 'vitest';
import { IdleClock } from './idle-clock';
import { LockFlow } from './lock-flow.svelte';
import { rootMessages } from './messages';
import { fakeContext, fakeKeeper } from './testing';

function setup(keeper = fakeKeeper(), unlocked = true) {
  const { context, storage } = fakeContext(keeper);
  let now = 0;
  const hooks = { unlocked: () => unlocked, clearFields: vi.fn(), cancelPrompt: vi.fn() };
  const flow = new LockFlow(context, hooks, new IdleClock(() => now));
  const advance = (ms: number) => {
    now += ms;
  };
  return { flow, keeper, context, storage, hooks, advance };
}

describe('lock flow', () => {
  it('locks through the keeper with the prompt cancelled, once while a lock runs', async () => {
    let finish!: () => void;
    const keeper = fakeKeeper({ lock: vi.fn(() => new Promise<void>((done) => (finish = done))) });
    const { flow, hooks } = setup(keeper);
    const first = flow.lock();
    void flow.lock();
    expect(flow.locking).toBe(true);
    expect(hooks.cancelPrompt).toHaveBeenCalledTimes(1);
    finish();
    await first;
    expect(keeper.lock).toHaveBeenCalledTimes(1);
  });

  it('only clears the lock screen fields when nothing is open', async () => {
    const { flow, keeper, hooks } = setup(fakeKeeper(), false);
    await flow.lock();
    expect(keeper.lock).not.toHaveBeenCalled();
    expect(hooks.clearFields).toHaveBeenCalled();
    expect(flow.locking).toBe(false);
  });

  it('keeps the curtain with the failure after a failed save, and returns to the draft', async () => {
    const keeper = fakeKeeper({ lock: vi.fn(async () => Promise.reject(new Error('disk full'))) });
    const { flow } = setup(keeper);
    await flow.lock();
    expect(flow.locking).toBe(true);
    expect(flow.failure).toBe('disk full');
    flow.returnToDraft();
    expect(flow.locking).toBe(false);
    expect(flow.failure).toBe('');
  });

  it.each([
    [false, rootMessages.lockedUnsavedFailed],
    [true, rootMessages.lockedUnsaved],
  ])('offers to lock without saving after a failed save (another window: %s)', async (elsewhere, told) => {
    const keeper = fakeKeeper({
      lock: vi.fn(async (options?: { flush?: boolean }) => {
        if (options?.flush !== false) throw new Error('Save failed. Check free space and export a backup.');
      }),
      changedElsewhere: vi.fn(async () => elsewhere),
    });
    const { flow, context, storage } = setup(keeper);
    await flow.lock();
    expect(flow.failure).toBe('Save failed. Check free space and export a backup.');
    vi.mocked(keeper.lock).mockImplementationOnce(async () => context.carry.persist());
    await flow.lockWithoutSaving();
    expect(keeper.lock).toHaveBeenLastCalledWith({ flush: false });
    expect(storage.getItem('sarn.lockNotice')).toBe(told);
  });

  it('says the save failed when the failure has no message', async () => {
    const keeper = fakeKeeper({ lock: vi.fn(async () => Promise.reject('nothing')) });
    const { flow } = setup(keeper);
    await flow.lock();
    expect(flow.failure).toBe(rootMessages.lockFlushFailed);
  });

  it('locks a protected vault after five idle minutes, and a press starts the count again', () => {
    const { flow, keeper, advance } = setup();
    advance(200_000);
    flow.activity();
    advance(200_000);
    flow.tick();
    expect(keeper.lock).not.toHaveBeenCalled();
    advance(100_000);
    flow.tick();
    expect(keeper.lock).toHaveBeenCalledTimes(1);
  });

  it('never locks an unprotected vault for idle time, and only saves it when the page is hidden', async () => {
    const keeper = fakeKeeper({ protected: false });
    const { flow, context, advance } = setup(keeper);
    advance(600_000);
    flow.tick();
    flow.left();
    flow.hidden();
    expect(keeper.lock).not.toHaveBeenCalled();
    expect(context.workspace()?.flush).toHaveBeenCalledTimes(1);
  });

  it('tells a failed save when an unprotected page is hidden', async () => {
    const keeper = fakeKeeper({ protected: false });
    const { flow, context } = setup(keeper);
    vi.mocked(context.workspace()!.flush).mockRejectedValueOnce('no message');
    flow.hidden();
    await vi.waitFor(() => expect(context.notices.error).toBe(rootMessages.hiddenFlushFailed));
  });
});
