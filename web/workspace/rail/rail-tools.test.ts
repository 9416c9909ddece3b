import { describe, expect, it, vi } from 'vitest';
import { tableFixture } from '../commands/fixture';
import { railGroups, railTools, timeRailTools } from './rail-tools';
import { railUtilities, type RootActions } from '../commands/root-commands';

const actions = () => ({ newEntry: vi.fn(), switchView: vi.fn(), projectsSidebar: vi.fn() });
const rootActions = new Proxy({}, { get: () => () => {} }) as RootActions;

describe('the rail tools', () => {
  it.each([
    ['timer', ['timer']],
    ['timesheet', ['timesheet']],
    ['projects', ['projects']],
    ['worktime', ['worktime']],
    ['unknown', []],
  ])('in the %s view presses %j', (view, pressed) => {
    const tools = timeRailTools(view, actions());
    expect(tools.filter((tool) => tool.pressed).map((tool) => tool.id)).toEqual(pressed);
  });

  it('runs the view switch with its own view, the capture tool as a new entry and Projects as the sidebar command', () => {
    const run = actions();
    for (const tool of timeRailTools('timer', run)) tool.run();
    expect(run.switchView.mock.calls.map(([view]) => view)).toEqual(['timer', 'timesheet', 'reports', 'worktime']);
    expect(run.newEntry).toHaveBeenCalledTimes(1);
    expect(run.projectsSidebar).toHaveBeenCalledTimes(1);
    const projects = (view: string, shown: boolean) =>
      timeRailTools(view, run, shown).find((tool) => tool.id === 'projects')?.expanded;
    expect([projects('projects', true), projects('projects', false), projects('timer', true)]).toEqual([true, false, false]);
  });

  it('groups the tools in the default order, skips ids without a tool and keeps lock apart and last', () => {
    const tools = [
      ...railUtilities({ theme: 'light', busy: false, protected: true }, rootActions),
      ...timeRailTools('timer', actions()),
    ];
    const groups = railGroups(tools);
    expect(groups.top.map((tool) => tool.id)).toEqual(['capture', 'timer', 'timesheet', 'reports', 'worktime', 'projects']);
    expect(groups.bottom.map((tool) => tool.id)).toEqual(['theme', 'settings']);
    expect(groups.lock?.id).toBe('lock');
    expect(railGroups(tools, { top: ['lock', 'reports'], bottom: [] }).top.map((tool) => tool.id)).toEqual([
      'reports',
    ]);
  });

  it('shows the keys of the command table on the tools whose commands have one', () => {
    const { table } = tableFixture();
    const utilities = railUtilities({ theme: 'light', busy: false, protected: true }, rootActions);
    const tools = railTools('timer', false, () => {}, utilities, (id) => table.entry(id)?.key);
    const shown = Object.fromEntries(tools.map((tool) => [tool.id, [tool.hint, tool.keys]]));
    expect(shown).toMatchObject({
      search: ['Search · Ctrl/⌘ K', 'Control+k Meta+k'],
      capture: ['Log time · Ctrl/⌘ N', 'Control+n Meta+n'],
      timer: [undefined, undefined],
      settings: ['Settings · Ctrl/⌘ ,', 'Control+, Meta+,'],
      lock: ['Lock · Ctrl/⌘ Shift L', undefined],
    });
  });
});
