import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { tableFixture } from '../commands/fixture';
import type { MenuItem } from '../menus/menu-model';
import { TAB_MENU_LABEL, tabMenus, WORKSPACE_MENU_LABEL } from './tab-menus';

class FakeElement {
  constructor(
    readonly name: string,
    readonly tab: FakeElement | null = null,
  ) {}
  closest(selector: string) {
    return selector === '[data-tab-id]' && this.tab ? { querySelector: () => this.tab } : null;
  }
}

const press = (currentTarget: unknown) => ({ currentTarget }) as unknown as Event;

function setup() {
  const { table } = tableFixture({ tabs: [{ id: 'a', href: '#/time' }, { id: 'b', href: '#/time?view=reports' }], active: 'a', pins: [] });
  const shown: { at: string; items: readonly MenuItem[]; label: string }[] = [];
  const store = {
    show: (at: unknown, items: readonly MenuItem[], label?: string) =>
      void shown.push({ at: (at as FakeElement).name, items, label: label ?? '' }),
  };
  return { menus: tabMenus(table, table.run.bind(table), store), shown };
}

describe('opening the tab and workspace menus', () => {
  beforeEach(() => vi.stubGlobal('HTMLElement', FakeElement));
  afterEach(() => vi.unstubAllGlobals());

  it('opens a tab’s menu at the tab’s link, whichever of its buttons was pressed', () => {
    const { menus, shown } = setup();
    const link = new FakeElement('link of b');
    menus.tab(press(new FakeElement('close button of b', link)), 'b');
    menus.tab(press(new FakeElement('a menu button outside a tab')), 'b');
    expect(shown.map(({ at, label }) => [at, label])).toEqual([
      ['link of b', TAB_MENU_LABEL],
      ['a menu button outside a tab', TAB_MENU_LABEL],
    ]);
    // The items act on the tab pressed: the last tab has none to its right.
    expect(shown[0]!.items.find((item) => item.id === 'close-right')?.disabled).toBe('No unpinned tabs to the right.');
  });

  it('opens the workspace menu at its button, and nothing without an element', () => {
    const { menus, shown } = setup();
    menus.workspace(press(new FakeElement('workspace button')));
    menus.workspace(press(null));
    menus.tab(press(null), 'a');
    expect(shown.map(({ at, label }) => [at, label])).toEqual([['workspace button', WORKSPACE_MENU_LABEL]]);
    expect(shown[0]!.items.map((item) => item.id)).toContain('close-all');
  });
});
