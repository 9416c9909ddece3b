import { describe, expect, it, vi } from 'vitest';
import { messages as storeMessages } from '../../store/db';
import { DRAFT_PREF } from '../../time/controller.svelte';
import { ReloadCarry } from './carry';
import { rootMessages } from './messages';
import { ReloadFlow, withDrafts } from './reload-flow';
import { fakeContext, fakeKeeper, fakeWorkspace } from './testing';

const DRAFT = { desc: 'Call Acme', project: '', tags: '', billable: false };

describe('reloading after another window changed the vault', () => {
  it('offers Reload only for that failure, with protection off as with it on', () => {
    for (const isProtected of [false, true]) {
      const { context } = fakeContext(fakeKeeper({ protected: isProtected }));
      const flow = new ReloadFlow(context);
      flow.saveFailed(new Error('Save failed. Check free space and export a backup.'));
      expect(context.notices.error).toBe('');
      flow.saveFailed(new Error(storeMessages.conflict));
      expect(context.notices.error).toBe(rootMessages.changedElsewhere);
      expect(context.notices.errorAction?.label).toBe('Reload');
    }
  });

  it('takes the drafts along, reloads without saving, and the next page opens with them', async () => {
    const keeper = fakeKeeper({ protected: false });
    const workspace = fakeWorkspace({ [DRAFT_PREF]: DRAFT, panes: { editor: 400 } });
    const { context, storage } = fakeContext(keeper, workspace);
    context.carry.set({ notice: 'left over from an earlier flow' });
    const flow = new ReloadFlow(context);
    flow.saveFailed(new Error(storeMessages.conflict));
    await flow.reload();
    expect(workspace.flush).toHaveBeenCalled();
    expect(keeper.lock).toHaveBeenCalledWith({ flush: false });
    expect(context.notices.error).toBe('');
    context.carry.persist();

    const next = new ReloadCarry(() => storage).take();
    expect(next).toEqual({ notice: rootMessages.reloaded, keepTabs: true, drafts: { [DRAFT_PREF]: DRAFT } });
    const opened = withDrafts({ prefs: { [DRAFT_PREF]: null, theme: 'dark' } }, next.drafts);
    expect(opened.prefs).toEqual({ [DRAFT_PREF]: DRAFT, theme: 'dark' });
  });

  it('goes on when settling fails (it does: nothing saves), and reloads once', async () => {
    const keeper = fakeKeeper({ protected: false });
    const workspace = fakeWorkspace({ [DRAFT_PREF]: DRAFT });
    workspace.flush = vi.fn(async () => {
      throw new Error(storeMessages.conflict);
    });
    const { context } = fakeContext(keeper, workspace);
    const flow = new ReloadFlow(context);
    await Promise.all([flow.reload(), flow.reload()]);
    expect(keeper.lock).toHaveBeenCalledTimes(1);
  });

  it('puts back only drafts, never other preferences a page handed on', () => {
    const document = { prefs: { theme: 'light' } };
    expect(withDrafts(document, undefined)).toBe(document);
    expect(withDrafts(document, { theme: 'dark', 'velto.rail': [] })).toBe(document);
  });
});
