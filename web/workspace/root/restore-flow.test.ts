import { describe, expect, it, vi } from 'vitest';
import { backupMessages } from '../../store/backup';
import { rootMessages } from './messages';
import { RestoreFlow, type Downloads } from './restore-flow.svelte';
import { fakeContext, fakeKeeper } from './testing';

const downloads = (saved: Downloads['saved'] = async () => null): Downloads => ({ offer: vi.fn(), saved });

const form = { file: new File(['{}'], 'sarn-time.velto'), passphrase: 'a backup passphrase', confirmed: true };

describe('restore flow', () => {
  it('closes the dialog after a restore, and keeps it open with the error after a failure', async () => {
    const keeper = fakeKeeper();
    const { context } = fakeContext(keeper);
    const flow = new RestoreFlow(context, downloads());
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
    const flow = new RestoreFlow(context, downloads());
    await flow.backup();
    expect(context.notices.error).toBe(backupMessages.cancelled);
    expect(await flow.exportFromSettings()).toBe(backupMessages.cancelled);
    vi.mocked(keeper.exportBackup).mockResolvedValueOnce();
    expect(await flow.exportFromSettings()).toBe(rootMessages.backupStarted);
  });
});

describe('the screen after a restore', () => {
  it.each([
    [
      'the host says where the copy went',
      async () => '/home/ana/Downloads/sarn-time-2026-12-16.velto',
      'Backup restored. Unlock with its passphrase. A copy of the previous vault was saved as /home/ana/Downloads/sarn-time-2026-12-16.velto.',
    ],
    [
      'nothing says where',
      async () => null,
      'Backup restored. Unlock with its passphrase. A copy of the previous vault was downloaded as sarn-time-2026-12-16.velto.',
    ],
  ])('names the copy of the previous vault when %s', async (_, saved, told) => {
    // The keeper downloads the copy of the vault it replaces, writes, then reloads.
    let flow!: RestoreFlow;
    let reload!: () => void;
    const keeper = fakeKeeper({
      restore: vi.fn(async () => {
        await flow.download('{"sealed":1}', 'sarn-time-2026-12-16.velto');
        reload();
        return true;
      }),
    });
    const { context, storage } = fakeContext(keeper);
    reload = () => context.carry.persist();
    flow = new RestoreFlow(context, downloads(saved));
    expect(await flow.restore(form)).toBe(true);
    expect(storage.getItem('sarn.lockNotice')).toBe(told);
  });

  it('says it on this screen when nothing reloads (a restore from the lock screen)', async () => {
    let flow!: RestoreFlow;
    const keeper = fakeKeeper({
      unlocked: false,
      restore: vi.fn(async () => {
        await flow.download('{"sealed":1}', 'sarn-time-2026-12-16.velto');
        return true;
      }),
    });
    const { context } = fakeContext(keeper, null);
    flow = new RestoreFlow(context, downloads(async () => '/home/ana/Downloads/sarn-time-2026-12-16.velto'));
    expect(await flow.restore(form)).toBe(true);
    expect(context.notices.notice).toBe(
      'Backup restored. Unlock with its passphrase. A copy of the previous vault was saved as /home/ana/Downloads/sarn-time-2026-12-16.velto.',
    );
  });

  it('fails the restore when the copy of the previous vault was not saved, and carries nothing', async () => {
    let flow!: RestoreFlow;
    const keeper = fakeKeeper({
      restore: vi.fn(async () => {
        try {
          await flow.download('{}', 'sarn-time-2026-12-16.velto');
        } catch {
          throw new Error(backupMessages.restoreFailed);
        }
        return true;
      }),
    });
    const { context, storage } = fakeContext(keeper);
    flow = new RestoreFlow(context, downloads(async () => Promise.reject(new Error('not saved'))));
    expect(await flow.restore(form)).toBe(false);
    expect(flow.error).toBe(backupMessages.restoreFailed);
    context.carry.persist();
    expect(storage.getItem('sarn.lockNotice')).toBe(null);
  });

  it('waits for no host word outside a restore', async () => {
    const saved = vi.fn(async () => null);
    const { context } = fakeContext();
    const flow = new RestoreFlow(context, downloads(saved));
    await flow.download('{}', 'sarn-time-2026-12-16.velto');
    expect(saved).not.toHaveBeenCalled();
  });
});
