// The current storage provider. Modules that cache per storage read its
// `kind` and `name`; the local backend registers itself when it starts and
// unregisters when it closes.
import type { ActivityEntry, CommitBatch, VaultMeta } from '../engine/types';

export interface MediaStore {
  list(): Promise<unknown[]>;
  get(id: string): Promise<undefined>;
  put(...args: unknown[]): Promise<never>;
  drop(...args: unknown[]): Promise<never>;
}

export interface StorageFacade {
  readonly name: string;
  readonly kind: string;
  readonly sealed: boolean;
  load(): Promise<{ recs: unknown[]; bodies: [string, string][]; meta: VaultMeta }>;
  commit(batch: CommitBatch, check?: () => void | Promise<void>): Promise<void>;
  setMeta(patch: Record<string, unknown>, check?: () => void | Promise<void>): Promise<void>;
  getMeta(): Promise<VaultMeta>;
  activityFor(subject: string, n: number): Promise<ActivityEntry[]>;
  allActivity(): Promise<ActivityEntry[]>;
  getValue(key: string): Promise<undefined>;
  putValue(...args: unknown[]): Promise<never>;
  clear(): Promise<never>;
  media: MediaStore;
}

export interface StorageProvider {
  readonly kind: string;
  readonly name: string;
  storage(): StorageFacade;
  use(...args: unknown[]): never;
  idle(): Promise<void>;
}

let current: StorageProvider | null = null;

export function registerStorageProvider(provider: StorageProvider): void {
  current = provider;
}

/** Removes `provider` if it is still the current one. */
export function unregisterStorageProvider(provider: StorageProvider): void {
  if (current === provider) current = null;
}

export function currentStorageProvider(): StorageProvider | null {
  return current;
}
