import { describe, expect, it, vi } from 'vitest';
import { closeFailedMessage, closeUnsavableMessage, installCloseHandler } from './close';

function deferred<T = void>() {
  let resolve!: (value: T) => void;
  let reject!: (reason: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

function setup(flush?: () => Promise<void> | void) {
  const target = new EventTarget();
  const invoke = vi.fn<VeltoHost['invoke']>(async () => ({ maximized: false }));
  const onFailure = vi.fn();
  const handler = installCloseHandler({ target, host: () => ({ invoke }), flush, onFailure });
  const request = () => target.dispatchEvent(new Event('velto-close-request'));
  return { target, invoke, onFailure, remove: handler.remove, request };
}

describe('close handler', () => {
  it('saves first, then asks the host to close the window', async () => {
    const order: string[] = [];
    const { invoke, request } = setup(async () => {
      order.push('flush');
    });
    invoke.mockImplementation(async () => {
      order.push('close');
      return { maximized: false };
    });
    request();
    await settle();
    expect(order).toEqual(['flush', 'close']);
    expect(invoke).toHaveBeenCalledWith('velto_window', { action: 'close' });
  });

  it('closes once while a close is in progress', async () => {
    const saving = deferred();
    const { invoke, request } = setup(() => saving.promise);
    request();
    request();
    request();
    saving.resolve();
    await settle();
    expect(invoke).toHaveBeenCalledTimes(1);
  });

  it.each([
    ['saving fails', 'flush'],
    ['the close call fails', 'invoke'],
  ])('keeps the window when %s, reports it, and lets a second press retry', async (_, failing) => {
    let fail = true;
    const { invoke, onFailure, request } = setup(async () => {
      if (failing === 'flush' && fail) throw new Error('disk full');
    });
    invoke.mockImplementation(async () => {
      if (failing === 'invoke' && fail) throw new Error('Only the local main window can control its frame');
      return { maximized: false };
    });
    request();
    await settle();
    expect(onFailure).toHaveBeenCalledWith(closeFailedMessage, expect.any(Function));
    fail = false;
    request();
    await settle();
    expect(invoke).toHaveBeenLastCalledWith('velto_window', { action: 'close' });
    expect(onFailure).toHaveBeenCalledTimes(1);
  });

  it('closes on the second request when what failed to save can never be saved', async () => {
    const target = new EventTarget();
    const invoke = vi.fn<VeltoHost['invoke']>(async () => ({ maximized: false }));
    const onFailure = vi.fn();
    const flush = vi.fn(async () => {
      throw new Error('Another window changed this vault. Reload to go on with its changes.');
    });
    installCloseHandler({ target, host: () => ({ invoke }), flush, onFailure, unsavable: async () => true });
    const request = () => target.dispatchEvent(new Event('velto-close-request'));
    request();
    await settle();
    expect(onFailure).toHaveBeenCalledWith(closeUnsavableMessage, expect.any(Function));
    expect(invoke).not.toHaveBeenCalled();
    request();
    await settle();
    expect(flush).toHaveBeenCalledTimes(1);
    expect(invoke).toHaveBeenCalledWith('velto_window', { action: 'close' });
  });

  it('offers to close without saving after any failed save, and then closes without saving', async () => {
    const flush = vi.fn(async () => {
      throw new Error('Save failed. Check free space and export a backup.');
    });
    const { invoke, onFailure, request } = setup(flush);
    request();
    await settle();
    expect(invoke).not.toHaveBeenCalled();
    const [message, closeWithoutSaving] = onFailure.mock.calls[0]!;
    expect(message).toBe(closeFailedMessage);
    await closeWithoutSaving();
    expect(flush).toHaveBeenCalledTimes(1);
    expect(invoke).toHaveBeenCalledWith('velto_window', { action: 'close' });
  });

  it('does nothing without a host bridge, and nothing after removal', async () => {
    const target = new EventTarget();
    const onFailure = vi.fn();
    installCloseHandler({ target, host: () => undefined, onFailure });
    target.dispatchEvent(new Event('velto-close-request'));
    await settle();
    expect(onFailure).not.toHaveBeenCalled();

    const { invoke, remove, request } = setup();
    remove();
    request();
    await settle();
    expect(invoke).not.toHaveBeenCalled();
  });
});
