// What the root's flows share: the vault keeper once storage is open, the
// mounted workspace, the notices and what a reload carries.
import type { VaultKeeper } from '../../store/keeper.svelte';
import type { ReloadCarry } from './carry';
import type { RootNotices } from './notices.svelte';

/** The three things the root asks of the mounted Time shell, and its preferences. */
export interface Workspace {
  flush(): Promise<void>;
  showSettings(): Promise<void>;
  closeSettings(): Promise<void>;
  setPreference(key: string, value: unknown): Promise<void>;
  /** A workspace preference as this window holds it (saved or not). */
  preference(key: string): unknown;
}

/** The keeper's procedures the flows run. */
export type Keeper = Pick<
  VaultKeeper,
  | 'exists'
  | 'protected'
  | 'busy'
  | 'unlocked'
  | 'open'
  | 'lock'
  | 'changedElsewhere'
  | 'protectionOn'
  | 'protectionOff'
  | 'exportBackup'
  | 'restore'
>;

export interface RootContext {
  keeper(): Keeper | null;
  workspace(): Workspace | null;
  notices: RootNotices;
  carry: ReloadCarry;
}
