// The root's contributions to the workspace: three rail utilities and the
// palette commands, as data. The rail and the palette render them.
import type { IconName } from './icons';

export interface RailUtility {
  id: 'theme' | 'settings' | 'lock';
  label: string;
  icon: IconName;
  hint: string;
  pressed?: boolean;
  disabled: boolean;
  run: () => void;
}

export interface RootCommand {
  id: string;
  label: string;
  icon: IconName;
  hint?: string;
  run: () => void;
}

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

export function railUtilities(state: RootCommandState, actions: RootActions): RailUtility[] {
  const dark = state.theme === 'dark';
  return [
    {
      id: 'theme',
      label: 'Switch colour theme',
      icon: dark ? 'sun' : 'moon',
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

export function rootCommands(state: RootCommandState, actions: RootActions): RootCommand[] {
  const commands: RootCommand[] = [
    { id: 'backup', label: 'Back up', icon: 'download', run: actions.backup },
    { id: 'import', label: 'Restore backup', icon: 'upload', run: actions.openRestore },
  ];
  if (state.protected) commands.push({ id: 'lock', label: 'Lock', icon: 'lock', hint: 'Ctrl/⌘ Shift L', run: actions.lock });
  commands.push({
    id: 'theme',
    label: 'Switch colour theme',
    icon: state.theme === 'dark' ? 'sun' : 'moon',
    run: actions.toggleTheme,
  });
  return commands;
}
