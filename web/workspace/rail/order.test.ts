import { describe, expect, it } from 'vitest';
import { DEFAULT_RAIL_ORDER } from './rail-tools';
import { arrangeKey, arrangeMenu, movedText } from './arrange';
import { dropTarget } from './drag';
import { moveTool, normaliseRailOrder } from './order';

describe('a stored rail order', () => {
  it.each([
    ['nothing stored', undefined, DEFAULT_RAIL_ORDER],
    ['a list instead of groups', ['capture', 'timer'], DEFAULT_RAIL_ORDER],
    ['a group that is not a list', { top: 'capture', bottom: [] }, DEFAULT_RAIL_ORDER],
    ['a tool listed twice', { top: ['capture', 'timer'], bottom: ['capture'] }, DEFAULT_RAIL_ORDER],
    ['a tool nobody knows', { top: ['capture', 'inbox'], bottom: [] }, DEFAULT_RAIL_ORDER],
    ['a number among the ids', { top: ['capture', 3], bottom: [] }, DEFAULT_RAIL_ORDER],
    [
      'missing tools, put back in their default groups',
      { top: ['search', 'capture'], bottom: ['settings'] },
      {
        top: ['search', 'capture', 'timer', 'timesheet', 'reports', 'worktime', 'projects'],
        bottom: ['theme', 'settings', 'lock'],
      },
    ],
    [
      'a missing tool goes before the first of its default followers in its group',
      { top: ['projects', 'capture', 'reports'], bottom: ['timer', 'lock', 'theme'] },
      {
        top: ['worktime', 'projects', 'capture', 'search', 'timesheet', 'reports'],
        bottom: ['timer', 'settings', 'lock', 'theme'],
      },
    ],
    [
      'a complete arrangement stays as it is',
      { top: ['timer', 'capture', 'settings'], bottom: ['search', 'timesheet', 'reports', 'worktime', 'projects', 'theme', 'lock'] },
      { top: ['timer', 'capture', 'settings'], bottom: ['search', 'timesheet', 'reports', 'worktime', 'projects', 'theme', 'lock'] },
    ],
  ])('%s', (_name, stored, expected) => {
    expect(normaliseRailOrder(stored)).toEqual(expected);
  });

  it('never hands out the defaults themselves, so a later change cannot alter them', () => {
    const order = normaliseRailOrder(null);
    order.top.push('x');
    expect(DEFAULT_RAIL_ORDER.top).not.toContain('x');
  });
});

describe('moving a tool', () => {
  const order = { top: ['capture', 'search', 'timer'], bottom: ['theme', 'lock'] };

  it.each([
    ['before a tool of its own group', ['timer', 'top', 'capture'], { top: ['timer', 'capture', 'search'], bottom: ['theme', 'lock'] }],
    ['to the end of the other group', ['search', 'bottom', undefined], { top: ['capture', 'timer'], bottom: ['theme', 'lock', 'search'] }],
    ['before a tool that is not in that group: the end', ['capture', 'bottom', 'timer'], { top: ['search', 'timer'], bottom: ['theme', 'lock', 'capture'] }],
    ['an unknown tool', ['reports', 'top', undefined], order],
    ['to an unknown area', ['timer', 'left', undefined], order],
    ['before itself', ['timer', 'top', 'timer'], order],
  ] as const)('%s', (_name, [id, area, before], expected) => {
    expect(moveTool(order, id, area, before)).toEqual(expected);
  });
});

describe('arranging from the keyboard and the menu', () => {
  const visible = { top: ['capture', 'timer', 'reports'], bottom: ['theme'] };

  it.each([
    ['alt+shift+arrowup', 'timer', { id: 'timer', area: 'top', before: 'capture' }],
    ['alt+shift+arrowup', 'capture', null],
    ['alt+shift+arrowdown', 'capture', { id: 'capture', area: 'top', before: 'reports' }],
    ['alt+shift+arrowdown', 'timer', { id: 'timer', area: 'top' }],
    ['alt+shift+arrowdown', 'reports', null],
    ['alt+shift+arrowright', 'timer', { id: 'timer', area: 'bottom' }],
    ['alt+shift+arrowleft', 'theme', { id: 'theme', area: 'top' }],
    ['alt+arrowup', 'timer', null],
  ])('%s on %s asks for %j', (combo, id, move) => {
    expect(arrangeKey(combo, visible, id)).toEqual(move);
  });

  it('disables "Move up" on the first tool and "Move down" on the last, with their reasons', () => {
    const actions = { move: () => {}, reset: () => {} };
    const first = arrangeMenu(visible, 'capture', actions);
    expect(first.map((item) => [item.label, item.disabled ?? false])).toEqual([
      ['Move up', 'Already first.'],
      ['Move down', false],
      ['Move to bottom area', false],
      ['', false],
      ['Reset rail order', false],
    ]);
    const only = arrangeMenu(visible, 'theme', actions);
    expect(only.slice(0, 3).map((item) => [item.label, item.disabled])).toEqual([
      ['Move up', 'Already first.'],
      ['Move down', 'Already last.'],
      ['Move to top area', undefined],
    ]);
    expect(movedText('Timer', 'timer', 'bottom')).toBe('Timer moved to the bottom area');
    expect(movedText(undefined, 'search', 'top')).toBe('search moved to the top area');
  });
});

describe('the drop target of a dragged tool', () => {
  const groups = [
    {
      area: 'top' as const,
      box: { left: 10, right: 46, top: 50, bottom: 190 },
      tools: [
        { id: 'capture', top: 50, bottom: 90 },
        { id: 'timer', top: 94, bottom: 134 },
        { id: 'reports', top: 138, bottom: 178 },
      ],
    },
    { area: 'bottom' as const, box: { left: 10, right: 46, top: 600, bottom: 620 }, tools: [] },
  ];

  it.each([
    ['above the middle of the first tool', 20, 60, 'reports', { area: 'top', before: 'capture', line: { left: 18, width: 20, top: 48 } }],
    ['the source itself is skipped', 20, 100, 'timer', { area: 'top', before: 'reports', line: { left: 18, width: 20, top: 136 } }],
    ['below the last tool: the end', 20, 185, 'capture', { area: 'top', line: { left: 18, width: 20, top: 180 } }],
    ['just beside the group (within 12 px)', 55, 60, 'timer', { area: 'top', before: 'capture', line: { left: 18, width: 20, top: 48 } }],
    ['an empty bottom group', 20, 610, 'timer', { area: 'bottom', line: { left: 18, width: 20, top: 616 } }],
    ['outside every group', 20, 400, 'timer', null],
  ])('%s', (_name, x, y, source, expected) => {
    expect(dropTarget(groups, x, y, source)).toEqual(expected);
  });
});
