import { describe, expect, it } from 'vitest';
import {
  closeReasons,
  closeTab,
  closeTabs,
  cycleTab,
  followLocation,
  openTab,
  pinnedHrefs,
  reorderTabs,
  restoreTabs,
  selectTab,
  showPlace,
  stepOrder,
  tabItems,
  togglePin,
  type TabsState,
} from './tabs-model';

/** A state written compactly: tabs as "a=#/time b=#/time?view=reports", then the active id and the pins. */
function tabs(spec: string, active: string, pins: string[] = []): TabsState {
  return {
    tabs: spec.split(' ').map((part) => {
      const mark = part.indexOf('=');
      return { id: part.slice(0, mark), href: part.slice(mark + 1) };
    }),
    active,
    pins,
  };
}

const ids = () => {
  let n = 0;
  return () => `n${++n}`;
};

/** What a state looks like: its tabs as "id=href", the active id, the pins. */
const shape = (state: TabsState) => ({
  tabs: state.tabs.map((tab) => `${tab.id}=${tab.href}`).join(' '),
  active: state.active,
  pins: [...state.pins],
});

const T = '#/time';
const R = '#/time?view=reports';
const S = '#/time?view=timesheet';

describe('tabs model', () => {
  const three = tabs(`a=${T} b=${R} c=${S}`, 'b');

  it.each([
    ['open appends and selects', openTab(three, S, ids()), { tabs: `a=${T} b=${R} c=${S} n1=${S}`, active: 'n1', pins: [] }],
    ['close the active middle tab: the one that moved in', closeTab(three, 'b', T, ids()), { tabs: `a=${T} c=${S}`, active: 'c', pins: [] }],
    ['close the active last tab: the new last', closeTab(tabs(`a=${T} b=${R}`, 'b'), 'b', T, ids()), { tabs: `a=${T}`, active: 'a', pins: [] }],
    ['close the active first tab', closeTab(tabs(`a=${T} b=${R}`, 'a'), 'a', T, ids()), { tabs: `b=${R}`, active: 'b', pins: [] }],
    ['close the only tab: a fresh one at home', closeTab(tabs(`a=${R}`, 'a'), 'a', T, ids()), { tabs: `n1=${T}`, active: 'n1', pins: [] }],
    ['close a pinned tab: nothing', closeTab(tabs(`a=${T} b=${R}`, 'b', ['b']), 'b', T, ids()), { tabs: `a=${T} b=${R}`, active: 'b', pins: ['b'] }],
    ['close an unknown tab: nothing', closeTab(three, 'zz', T, ids()), shape(three)],
    ['close others keeps pins and the tab', closeTabs(tabs(`a=${T} b=${R} c=${S}`, 'c', ['a']), 'b', 'others', T, ids()), { tabs: `a=${T} b=${R}`, active: 'b', pins: ['a'] }],
    ['close others from a pinned tab keeps the active pin', closeTabs(tabs(`a=${T} b=${R} c=${S}`, 'a', ['a']), 'a', 'others', T, ids()), { tabs: `a=${T}`, active: 'a', pins: ['a'] }],
    ['close right keeps the left and the pins', closeTabs(tabs(`a=${T} b=${R} c=${S} d=${T}`, 'd', ['d']), 'a', 'right', T, ids()), { tabs: `a=${T} d=${T}`, active: 'd', pins: ['d'] }],
    ['close right with the active closed: the tab itself', closeTabs(tabs(`a=${T} b=${R} c=${S}`, 'c'), 'b', 'right', T, ids()), { tabs: `a=${T} b=${R}`, active: 'b', pins: [] }],
    ['close all without pins: a fresh tab', closeTabs(three, 'b', 'all', T, ids()), { tabs: `n1=${T}`, active: 'n1', pins: [] }],
    ['close all keeps the pins, the last kept active', closeTabs(tabs(`a=${T} b=${R} c=${S}`, 'c', ['a', 'b']), 'c', 'all', T, ids()), { tabs: `a=${T} b=${R}`, active: 'b', pins: ['a', 'b'] }],
    ['next on the last wraps', cycleTab(tabs(`a=${T} b=${R}`, 'b'), 1), { tabs: `a=${T} b=${R}`, active: 'a', pins: [] }],
    ['previous on the first wraps', cycleTab(tabs(`a=${T} b=${R} c=${S}`, 'a'), -1), { tabs: `a=${T} b=${R} c=${S}`, active: 'c', pins: [] }],
    ['cycle with one tab: nothing', cycleTab(tabs(`a=${T}`, 'a'), 1), { tabs: `a=${T}`, active: 'a', pins: [] }],
    ['reorder', reorderTabs(three, ['c', 'a', 'b']), { tabs: `c=${S} a=${T} b=${R}`, active: 'b', pins: [] }],
    ['reorder leaving a tab out: nothing', reorderTabs(three, ['c', 'a', 'zz']), shape(three)],
    ['reorder naming a tab twice: nothing', reorderTabs(three, ['c', 'c', 'a']), shape(three)],
    ['show a place that a tab has: that tab', showPlace(three, S, ids()), { tabs: `a=${T} b=${R} c=${S}`, active: 'c', pins: [] }],
    ['show a place no tab has: a new tab', showPlace(three, '#/time?view=projects', ids()), { tabs: `a=${T} b=${R} c=${S} n1=#/time?view=projects`, active: 'n1', pins: [] }],
    ['select an unknown tab: nothing', selectTab(three, 'zz'), shape(three)],
    ['follow the location rewrites only the active tab', followLocation(three, S), { tabs: `a=${T} b=${S} c=${S}`, active: 'b', pins: [] }],
    ['pin appends, unpin removes', togglePin(togglePin(togglePin(three, 'c'), 'a'), 'c'), { tabs: `a=${T} c=${S} b=${R}`, active: 'b', pins: ['a'] }],
    ['a pinned tab moves before the unpinned ones', togglePin(three, 'c'), { tabs: `c=${S} a=${T} b=${R}`, active: 'b', pins: ['c'] }],
    ['an unpinned tab moves after the pinned ones', togglePin(tabs(`a=${T} b=${R} c=${S}`, 'b', ['a', 'b']), 'a'), { tabs: `b=${R} a=${T} c=${S}`, active: 'b', pins: ['b'] }],
    ['reorder keeps the pinned tabs first', reorderTabs(tabs(`a=${T} b=${R} c=${S}`, 'b', ['a']), ['b', 'c', 'a']), { tabs: `a=${T} b=${R} c=${S}`, active: 'b', pins: ['a'] }],
  ])('%s', (_name, state, expected) => {
    expect(shape(state)).toEqual(expected);
  });

  it('keeps the same state object when nothing changes', () => {
    expect(followLocation(three, R)).toBe(three);
    expect(selectTab(three, 'b')).toBe(three);
    expect(cycleTab(tabs(`a=${T}`, 'a'), -1).active).toBe('a');
  });

  it('stores pinned places in tab order, not pin order', () => {
    expect(pinnedHrefs(tabs(`a=${T} b=${R} c=${S}`, 'a', ['c', 'a', 'b']))).toEqual([T, R, S]);
  });

  it.each([
    ['the start place is a pin: it is selected, no tab added', T, [R, T], { tabs: `n1=${R} n2=${T}`, active: 'n2', pins: ['n1', 'n2'] }],
    ['otherwise the start place is appended unpinned', S, [R], { tabs: `n1=${R} n2=${S}`, active: 'n2', pins: ['n1'] }],
    ['odd stored values contribute nothing', T, [T, T, 'time', 3, null, R], { tabs: `n1=${T} n2=${R}`, active: 'n1', pins: ['n1', 'n2'] }],
    ['a stored value that is not a list', R, { 0: T }, { tabs: `n1=${R}`, active: 'n1', pins: [] }],
    ['nothing stored', T, undefined, { tabs: `n1=${T}`, active: 'n1', pins: [] }],
    ['started on the settings: the pinned Timer', '#/settings', [T, R], { tabs: `n1=${T} n2=${R}`, active: 'n1', pins: ['n1', 'n2'] }],
    ['started on an empty hash: the pinned Timer', '', [R, T], { tabs: `n1=${R} n2=${T}`, active: 'n2', pins: ['n1', 'n2'] }],
    ['started on the inbox: a Timer tab', '#/inbox', [R], { tabs: `n1=${R} n2=${T}`, active: 'n2', pins: ['n1'] }],
  ])('restores: %s', (_name, start, stored, expected) => {
    expect(shape(restoreTabs(start, stored, ids()))).toEqual(expected);
  });

  it('restores at most 20 pins', () => {
    const stored = Array.from({ length: 25 }, (_, i) => `#/time?view=reports&n=${i}`);
    const state = restoreTabs(T, stored, ids());
    expect(state.pins).toHaveLength(20);
    expect(pinnedHrefs(state)).toEqual(stored.slice(0, 20));
    expect(state.tabs).toHaveLength(21);
    expect(state.tabs[20]).toMatchObject({ href: T, id: state.active });
  });

  it('titles tabs by their view', () => {
    const titles = tabItems(tabs(`a=${T} b=${R} c=#/time?view=projects&project=p d=${S} e=#/time?view=nope f=#/time?view=timer`, 'a'));
    expect(titles.map((item) => item.title)).toEqual(['Timer', 'Reports', 'Projects', 'Timesheet', 'Time', 'Timer']);
  });

  it('gives the menu reasons for close items that cannot be used', () => {
    const state = tabs(`a=${T} b=${R} c=${S}`, 'a', ['a', 'c']);
    expect(closeReasons(state, 'a')).toEqual({
      close: 'Unpin this tab first.',
      others: false,
      right: false,
      all: false,
    });
    expect(closeReasons(state, 'b')).toEqual({
      close: false,
      others: 'No other unpinned tabs.',
      right: 'No unpinned tabs to the right.',
      all: false,
    });
    expect(closeReasons(tabs(`a=${T}`, 'a', ['a']), 'a').all).toBe('No unpinned tabs.');
  });

  it('moves a tab one place with the keyboard, not past the ends', () => {
    expect(stepOrder(['a', 'b', 'c'], 'b', -1)).toEqual(['b', 'a', 'c']);
    expect(stepOrder(['a', 'b', 'c'], 'c', 1)).toBeNull();
    expect(stepOrder(['a', 'b', 'c'], 'a', -1)).toBeNull();
  });
});
