// The workspace's command table as the shell starts it: its own commands,
// then the timer's. The root's commands join later, while it gives them.
import { timerCommands, type TimerDeps } from '../desktop/timer-control';
import { CommandTable } from './command-table.svelte';
import { workspaceCommands, type WorkspaceActions, type WorkspaceView } from './workspace-commands';

export function shellCommandTable(actions: WorkspaceActions, view: WorkspaceView, timer: TimerDeps): CommandTable {
  const table = new CommandTable();
  table.register(workspaceCommands(actions, view));
  table.register(timerCommands(timer));
  return table;
}
