import { describe, expect, it, vi } from 'vitest';
import { TabActions, type TabShell } from './tab-actions.svelte';

function setup(stored: unknown = undefined, start = '#/time') {
  let hash = start;
  let pins: unknown = stored;
  let settle: Promise<void> = Promise.resolve();
  const shell = {
    flush: vi.fn(() => settle),
    hash: () => hash,
    go: vi.fn((href: string) => {
      hash = href;
    }),
    settingsOpen: vi.fn(() => false),
    closeSettings: vi.fn(),
    announce: vi.fn(),
    fail: vi.fn(),
    readPins: () => pins,
    writePins: vi.fn((hrefs: string[]) => {
      pins = hrefs;
    }),
    tick: () => Promise.resolve(),
    focusSelected: vi.fn(),
  } satisfies TabShell;
  let n = 0;
  const tabs = new TabActions(shell, start, stored, () => `t${++n}`);
  return {
    tabs,
    shell,
    refuse(error: Error) {
      settle = Promise.reject(error);
    },
    hold() {
      let release!: () => void;
      settle = new Promise((done) => {
        release = done;
      });
      return () => release();
    },
  };
}

describe('tab actions', () => {
  it('changes nothing and shows the failure when settling refuses', async () => {
    const { tabs, shell, refuse } = setup();
    const before = tabs.state;
    refuse(new Error('Save failed.'));
    await tabs.newTab();
    await tabs.cycle(1);
    expect(tabs.state).toBe(before);
    expect(shell.fail).toHaveBeenCalledTimes(2);
    expect(shell.announce).not.toHaveBeenCalled();
    expect(shell.go).not.toHaveBeenCalled();
  });

  it('gives the tab now selected the focus after Ctrl+W, and leaves it where it is when a pinned tab stays', async () => {
    const { tabs, shell } = setup();
    await tabs.newTab('#/time?view=reports');
    shell.focusSelected.mockClear();
    await tabs.closeActive();
    expect(tabs.state.tabs).toHaveLength(1);
    expect(shell.focusSelected).toHaveBeenCalledTimes(1);

    tabs.pin(tabs.state.active);
    shell.focusSelected.mockClear();
    await tabs.closeActive();
    expect(tabs.state.tabs).toHaveLength(1);
    expect(shell.focusSelected).not.toHaveBeenCalled();
  });

  it('cycles from the state as it is once settled', async () => {
    const { tabs, hold } = setup();
    await tabs.newTab('#/time?view=reports');
    await tabs.newTab('#/time?view=timesheet');
    const [timer, reports, timesheet] = tabs.state.tabs.map((tab) => tab.id);
    const release = hold();
    const cycling = tabs.cycle(1);
    // Moved while the cycle waits: the next tab is the one next by then.
    tabs.reorder([timer!, timesheet!, reports!], timesheet!);
    release();
    await cycling;
    expect(tabs.activeTab?.href).toBe('#/time?view=reports');
  });

  it('stores the pinned places only when they change, and follows navigation inside a pinned tab', async () => {
    const { tabs, shell } = setup(['#/time']);
    tabs.follow('#/time');
    expect(shell.writePins).not.toHaveBeenCalled();
    tabs.follow('#/time?view=reports');
    expect(shell.writePins).toHaveBeenLastCalledWith(['#/time?view=reports']);
    await tabs.newTab();
    expect(shell.writePins).toHaveBeenCalledTimes(1);
    tabs.pin(tabs.state.active);
    expect(shell.writePins).toHaveBeenLastCalledWith(['#/time?view=reports', '#/time']);
    expect(shell.announce).toHaveBeenLastCalledWith('Tab pinned.');
  });

  it('says why a pinned tab stays, and where a moved tab went', async () => {
    const { tabs, shell } = setup(['#/time?view=reports'], '#/time');
    const [pinned, other] = tabs.state.tabs;
    await tabs.close(pinned!.id);
    expect(tabs.state.tabs).toHaveLength(2);
    expect(shell.announce).toHaveBeenLastCalledWith('Unpin this tab before closing it.');
    // The pinned tab stays first.
    tabs.reorder([other!.id, pinned!.id], pinned!.id);
    expect(tabs.state.tabs.map((tab) => tab.id)).toEqual([pinned!.id, other!.id]);
    expect(shell.announce).toHaveBeenLastCalledWith('Unpin this tab before closing it.');
    await tabs.newTab('#/time?view=timesheet');
    const added = tabs.state.tabs[2]!;
    tabs.reorder([pinned!.id, added.id, other!.id], added.id);
    expect(shell.announce).toHaveBeenLastCalledWith('Moved Timesheet to position 2 of 3');
  });
});
