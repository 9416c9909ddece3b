// A workspace command table for tests: every workspace command and the
// root's, each recording its call instead of acting.
import { TIME_SHORTCUTS } from '../keys/shortcuts';
import { rootCommands, type RootActions } from '../root-commands';
import type { TabsState } from '../tabs/tabs-model';
import { timerCommands } from '../desktop/timer-control';
import { CommandTable } from './command-table.svelte';
import { workspaceCommands, type WorkspaceActions } from './workspace-commands';

export interface TableFixture {
  table: CommandTable;
  /** Each call as "name" or "name:argument". */
  calls: string[];
  state: { focus: boolean; sidebarShown: boolean; tabs: TabsState; settings: boolean; protected: boolean };
}

export function tableFixture(tabs: TabsState = { tabs: [{ id: 'a', href: '#/time' }], active: 'a', pins: [] }): TableFixture {
  const calls: string[] = [];
  const state = { focus: false, sidebarShown: false, tabs, settings: true, protected: true };
  const record = (name: string) => (arg?: unknown, more?: unknown) =>
    void calls.push([name, arg, more].filter((part) => part !== undefined).join(':'));
  const actions = new Proxy({} as WorkspaceActions, {
    get: (_, name: string) => (name === 'settings' && !state.settings ? undefined : record(name)),
  });
  const table = new CommandTable(TIME_SHORTCUTS);
  table.register(
    workspaceCommands(actions, {
      focus: () => state.focus,
      sidebarShown: () => state.sidebarShown,
      tabs: () => state.tabs,
    }),
  );
  const root = new Proxy({} as RootActions, { get: (_, name: string) => record(name) });
  table.register(rootCommands({ theme: 'light', busy: false, protected: true }, root));
  table.register(
    timerCommands({
      dispatch: async (op) => void calls.push(op),
      fail: () => {},
      snapshot: () => null,
      clock: { instant: () => '2026-10-19T09:00:00+02:00', epoch: () => 0, today: () => '2026-10-19' },
      newId: () => 'a',
    }),
  );
  return { table, calls, state };
}
