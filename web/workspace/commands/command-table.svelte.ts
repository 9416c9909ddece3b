// The workspace's one table of named actions. Keys, the palette, the help,
// the menus and the rail read it; a command from outside the window runs
// through the same `run`. A feature adds its own commands with `register`.
import { untrack } from 'svelte';
import type { IconName } from '../icons/icons';
import { comboFromNotation } from '../keys/combos';

export type CommandGroup = 'Workspace' | 'Tabs' | 'Navigation' | 'Editing' | 'Places' | 'Vault';

/** Arguments a command may take, such as the tab a tab command acts on. */
export type CommandArgs = Readonly<Record<string, unknown>>;

export interface Command {
  id: string;
  /** The one name every list shows; may follow the state (or the arguments). */
  label: string | ((args: CommandArgs) => string);
  group: CommandGroup;
  icon?: IconName;
  /** Its key in registry notation ("Mod-Shift-z"); the key listener, the help and every list read it here. */
  key?: string;
  /** Further keys that run it without being shown ("Mod-y" beside "Mod-Shift-z"). */
  aliases?: readonly string[];
  /** Words that find the command in the palette without being shown. */
  keywords?: string;
  /** Text shown beside the label when the command has no key of its own. */
  hint?: string;
  /** Offered in the palette (true unless said otherwise). */
  palette?: boolean;
  /** False while the command does not exist here at all (it is then listed nowhere and cannot run). */
  available?: () => boolean;
  /** Null when the command can run, else the reason it cannot. */
  disabled?: (args: CommandArgs) => string | null;
  /** Does the work; answering false means the command did nothing (a key press then goes on). */
  run(args: CommandArgs): unknown;
}

/** A command as the lists show it, resolved for the current state. */
export interface CommandEntry {
  id: string;
  label: string;
  group: CommandGroup;
  icon?: IconName;
  keywords?: string;
  /** Registry notation of the key ("Mod-n"), absent when it has none. */
  key?: string;
  /** Combo form of the key ("mod+n"), for key caps. */
  combo?: string;
  /** The key as a short hint ("Ctrl/⌘ N"), or the command's own hint. */
  hint?: string;
  palette: boolean;
  /** False, or the reason the command cannot run now. */
  disabled: false | string;
}

export type CommandResult = { ok: true; value?: unknown } | { ok: false; error: string };

const NO_ARGS: CommandArgs = Object.freeze({});

const HINT_KEYS: Readonly<Record<string, string>> = { Mod: 'Ctrl/⌘', ArrowLeft: '←', ArrowRight: '→' };

/** A registry key as a short hint: "Mod-Shift-l" → "Ctrl/⌘ Shift L", "Alt-ArrowLeft" → "Alt ←". */
export function keyHint(notation: string): string {
  return notation
    .split(/-(?=.)/)
    .map((token) => HINT_KEYS[token] ?? (token.length === 1 ? token.toUpperCase() : token))
    .join(' ');
}

/** Every key and alias of the commands in combo form ("mod+shift+z"), with the command it runs. */
function keysOf(commands: readonly Command[]): Map<string, string> {
  const keys = new Map<string, string>();
  for (const command of commands) {
    for (const key of [command.key, ...(command.aliases ?? [])]) {
      if (key !== undefined) keys.set(comboFromNotation(key), command.id);
    }
  }
  return keys;
}

export class CommandTable {
  #commands = $state.raw<readonly Command[]>([]);
  /** Combo → command id, made again whenever the commands change. */
  #keys = new Map<string, string>();

  /**
   * Adds commands; answers the function that takes them out again. An id
   * already taken is refused, and so is a key that another command runs.
   */
  register(commands: readonly Command[]): () => void {
    return untrack(() => this.#add(commands));
  }

  #add(commands: readonly Command[]): () => void {
    const taken = new Set(this.#commands.map((command) => command.id));
    const keys = new Map(this.#keys);
    for (const command of commands) {
      if (taken.has(command.id)) throw new Error(`The command "${command.id}" is already registered.`);
      taken.add(command.id);
      for (const key of [command.key, ...(command.aliases ?? [])]) {
        if (key === undefined) continue;
        const holder = keys.get(comboFromNotation(key));
        if (holder !== undefined) {
          throw new Error(`The key ${key} of the command "${command.id}" already runs the command "${holder}".`);
        }
        keys.set(comboFromNotation(key), command.id);
      }
    }
    this.#set([...this.#commands, ...commands]);
    return () => this.#set(this.#commands.filter((command) => !commands.includes(command)));
  }

  #set(commands: readonly Command[]): void {
    this.#commands = commands;
    this.#keys = keysOf(commands);
  }

  /** The command a key runs, by the key's combo form ("mod+n"); undefined when none does. */
  commandForKey(combo: string): string | undefined {
    return this.#keys.get(combo);
  }

  /** The registered ids, in order (whether available or not). */
  get ids(): string[] {
    return this.#commands.map((command) => command.id);
  }

  #find(id: string): Command | undefined {
    return this.#commands.find((command) => command.id === id && command.available?.() !== false);
  }

  /** One command as the lists show it, or null when there is none by that id here. */
  entry(id: string, args: CommandArgs = NO_ARGS): CommandEntry | null {
    const command = this.#find(id);
    if (!command) return null;
    const key = command.key;
    const label = typeof command.label === 'function' ? command.label(args) : command.label;
    return {
      id,
      label,
      group: command.group,
      icon: command.icon,
      keywords: command.keywords,
      key,
      combo: key === undefined ? undefined : comboFromNotation(key),
      hint: key === undefined ? command.hint : keyHint(key),
      palette: command.palette !== false,
      disabled: command.disabled?.(args) || false,
    };
  }

  /** Every available command, in the order registered. */
  list(): CommandEntry[] {
    return this.#commands.flatMap((command) => this.entry(command.id) ?? []);
  }

  /** Runs a command by id; answers what happened, with the reason when it could not run. */
  async run(id: string, args: CommandArgs = NO_ARGS): Promise<CommandResult> {
    const command = this.#find(id);
    if (!command) return { ok: false, error: `There is no command "${id}".` };
    const reason = command.disabled?.(args);
    if (reason) return { ok: false, error: reason };
    try {
      return { ok: true, value: await command.run(args) };
    } catch (error) {
      return { ok: false, error: error instanceof Error ? error.message : String(error) };
    }
  }

  /**
   * Runs a command for a key press, without waiting for it: false when there
   * is no such command, it cannot run now, or it answered that it did nothing.
   */
  press(id: string): boolean {
    const command = this.#find(id);
    if (!command || command.disabled?.(NO_ARGS)) return false;
    const result = command.run(NO_ARGS);
    if (result instanceof Promise) void result.catch(() => undefined);
    return result !== false;
  }
}
