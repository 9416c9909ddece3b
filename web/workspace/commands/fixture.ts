// A workspace command table for tests, made as the shell makes it, with the
// root's commands: each records its call instead of acting.
import { rootCommands, type RootActions } from './root-commands';
import type { TabsState } from '../tabs/tabs-model';
import type { CommandTable } from './command-table.svelte';
import { shellCommandTable } from './shell-table';
import type { WorkspaceActions } from './workspace-commands';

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
  const table = shellCommandTable(
    actions,
    { focus: () => state.focus, sidebarShown: () => state.sidebarShown, tabs: () => state.tabs },
    {
      dispatch: async (op) => void calls.push(op),
      fail: () => {},
      snapshot: () => null,
      clock: { instant: () => '2026-10-19T09:00:00+02:00', epoch: () => 0, today: () => '2026-10-19' },
      newId: () => 'a',
    },
  );
  const root = new Proxy({} as RootActions, { get: (_, name: string) => record(name) });
  table.register(rootCommands({ theme: 'light', busy: false, protected: true }, root));
  return { table, calls, state };
}
