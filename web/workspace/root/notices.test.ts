import { describe, expect, it, vi } from 'vitest';
import { RootNotices } from './notices.svelte';

describe('root notices', () => {
  it('shows status notices on the lock screen until the workspace takes them as toasts', () => {
    const notices = new RootNotices();
    notices.tell('Backup restored.');
    expect(notices.notice).toBe('Backup restored.');
    const sink = vi.fn();
    notices.attach(sink);
    expect(sink).toHaveBeenCalledWith('Backup restored.');
    expect(notices.notice).toBe('');
    notices.tell('Saved as /tmp/a.velto');
    expect(sink).toHaveBeenLastCalledWith('Saved as /tmp/a.velto');
    expect(notices.notice).toBe('');
    notices.detach();
    notices.tell('Protection is on.');
    expect(notices.notice).toBe('Protection is on.');
  });

  it('keeps an error with its way out until it is cleared', () => {
    const notices = new RootNotices();
    const run = vi.fn();
    notices.fail('Could not save before closing.', { label: 'Close without saving', run });
    expect(notices.error).toBe('Could not save before closing.');
    notices.errorAction?.run();
    expect(run).toHaveBeenCalled();
    notices.clearError();
    expect(notices.error).toBe('');
    expect(notices.errorAction).toBeUndefined();
  });
});
