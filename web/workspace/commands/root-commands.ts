// The root's contributions to the workspace: three rail utilities and its
// commands (back up, restore, lock, theme) for the command table. The root
// supplies only the functions.
import type { Command } from './command-table.svelte';
import type { IconName } from '../icons/icons';

export interface RailUtility {
  id: 'theme' | 'settings' | 'lock';
  label: string;
  icon: IconName;
  hint: string;
  pressed?: boolean;
  disabled: boolean;
  run: () => void;
}

/** A command the root adds to the workspace's table. */
export type RootCommand = Command;

export interface RootCommandState {
  theme: 'light' | 'dark';
  busy: boolean;
  protected: boolean;
}

export interface RootActions {
  toggleTheme(): void;
  showSettings(): void;
  lock(): void;
  protectAndLock(): void;
  backup(): void;
  openRestore(): void;
}

const themeIcon = (state: RootCommandState): IconName => (state.theme === 'dark' ? 'sun' : 'moon');

export function railUtilities(state: RootCommandState, actions: RootActions): RailUtility[] {
  const dark = state.theme === 'dark';
  return [
    {
      id: 'theme',
      label: 'Switch colour theme',
      icon: themeIcon(state),
      hint: dark ? 'Use light theme' : 'Use dark theme',
      pressed: dark,
      disabled: false,
      run: actions.toggleTheme,
    },
    {
      id: 'settings',
      label: 'Settings',
      icon: 'cog',
      hint: 'Settings · Ctrl/⌘ ,',
      disabled: state.busy,
      run: actions.showSettings,
    },
    {
      id: 'lock',
      label: 'Lock',
      icon: 'lock',
      hint: state.protected ? 'Lock · Ctrl/⌘ Shift L' : 'Set up password protection and lock',
      disabled: state.busy,
      run: state.protected ? actions.lock : actions.protectAndLock,
    },
  ];
}

/** The root's commands; Lock only while the vault is protected. */
export function rootCommands(state: RootCommandState, actions: RootActions): RootCommand[] {
  const commands: RootCommand[] = [
    { id: 'backup', label: 'Back up', group: 'Vault', icon: 'download', keywords: 'backup', run: () => actions.backup() },
    { id: 'restore', label: 'Restore backup', group: 'Vault', icon: 'upload', run: () => actions.openRestore() },
  ];
  if (state.protected) {
    commands.push({ id: 'lock', label: 'Lock', group: 'Vault', icon: 'lock', hint: 'Ctrl/⌘ Shift L', run: () => actions.lock() });
  }
  commands.push({
    id: 'theme',
    label: 'Switch colour theme',
    group: 'Workspace',
    icon: themeIcon(state),
    run: () => actions.toggleTheme(),
  });
  return commands;
}
