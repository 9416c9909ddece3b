import { describe, expect, it, vi } from 'vitest';
import { backupMessages } from '../../store/backup';
import { rootMessages } from './messages';
import { RestoreFlow } from './restore-flow.svelte';
import { fakeContext, fakeKeeper } from './testing';

const form = { file: new File(['{}'], 'sarn-time.velto'), passphrase: 'a backup passphrase', confirmed: true };

describe('restore flow', () => {
  it('closes the dialog after a restore, and keeps it open with the error after a failure', async () => {
    const keeper = fakeKeeper();
    const { context } = fakeContext(keeper);
    const flow = new RestoreFlow(context);
    flow.openDialog();
    vi.mocked(keeper.restore).mockRejectedValueOnce(new Error(backupMessages.restoreFailed));
    expect(await flow.restore(form)).toBe(false);
    expect(flow.open).toBe(true);
    expect(flow.error).toBe(backupMessages.restoreFailed);
    expect(await flow.restore(form)).toBe(true);
    expect(flow.open).toBe(false);
    expect(flow.error).toBe('');
  });

  it('shows a failed palette backup as the error notice, and Settings its own text', async () => {
    const keeper = fakeKeeper({ exportBackup: vi.fn(async () => Promise.reject(new Error(backupMessages.cancelled))) });
    const { context } = fakeContext(keeper);
    const flow = new RestoreFlow(context);
    await flow.backup();
    expect(context.notices.error).toBe(backupMessages.cancelled);
    expect(await flow.exportFromSettings()).toBe(backupMessages.cancelled);
    vi.mocked(keeper.exportBackup).mockResolvedValueOnce();
    expect(await flow.exportFromSettings()).toBe(rootMessages.backupStarted);
  });
});
