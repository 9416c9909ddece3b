import { describe, expect, it } from 'vitest';
import { memoryStorage } from '../root/testing';
import { KEPT_TABS_KEY, forgetKeptTabs, keepTabs, keptTabs } from './kept-tabs';
import type { TabsState } from './tabs-model';

const ids = () => {
  let n = 0;
  return () => `t${(n += 1)}`;
};

describe('tabs kept across a reload', () => {
  it('come back in order, with the active tab and the pins', () => {
    const storage = memoryStorage();
    const state: TabsState = {
      tabs: [
        { id: 'a', href: '#/time?view=reports' },
        { id: 'b', href: '#/time' },
        { id: 'c', href: '#/time?view=timesheet' },
      ],
      active: 'c',
      pins: ['a'],
    };
    keepTabs(state, storage);
    const back = keptTabs(ids(), storage)!;
    expect(back.tabs.map((tab) => tab.href)).toEqual(state.tabs.map((tab) => tab.href));
    expect(back.tabs.find((tab) => tab.id === back.active)?.href).toBe('#/time?view=timesheet');
    expect(back.pins.map((id) => back.tabs.find((tab) => tab.id === id)?.href)).toEqual(['#/time?view=reports']);
    forgetKeptTabs(storage);
    expect(keptTabs(ids(), storage)).toBe(null);
  });

  it.each([
    ['nothing kept', null],
    ['not JSON', '{'],
    ['no tabs', JSON.stringify({ hrefs: [], active: 0, pinned: [] })],
    ['a place that is no tab', JSON.stringify({ hrefs: ['#/settings'], active: 0, pinned: [] })],
    ['the wrong shape', JSON.stringify({ hrefs: '#/time', active: 0 })],
  ])('are not used when there is %s', (_, stored) => {
    const storage = memoryStorage();
    if (stored !== null) storage.setItem(KEPT_TABS_KEY, stored);
    expect(keptTabs(ids(), storage)).toBe(null);
  });
});
