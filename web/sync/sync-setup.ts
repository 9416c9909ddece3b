// Makes the open workspace's syncing: the folder through the desktop host
// (without one there is no syncing), the sync state beside the vault, and
// `sync.apply` submitted as a rule through the pipeline.
import type { DispatchOptions } from '../app/pipeline';
import type { OpResult } from '../engine/types';
import type { LocalBackend } from '../store/backend';
import type { KeptValues } from '../store/db';
import { desktopHost } from '../workspace/desktop/host';
import { hostFolder } from './folder';
import { SyncEngine } from './sync-engine.svelte';
import { openSyncStore } from './sync-store';

export type { SyncEngine };

export interface SyncSetup {
  backend: () => LocalBackend | null;
  dispatch: (op: string, args: Record<string, unknown>, options: DispatchOptions) => Promise<OpResult | undefined>;
  notify: (text: string) => void;
  now: () => number;
  /** Values kept with the vault (its own store): the pending changes are written with each op's vault. */
  kept?: KeptValues;
}

export function createSync(setup: SyncSetup): SyncEngine {
  const held = () => {
    const local = setup.backend();
    if (!local) throw new Error('The vault is not open');
    return local;
  };
  return new SyncEngine({
    folder: (() => {
      const host = desktopHost();
      return host ? hostFolder(host) : null;
    })(),
    openStore: () => openSyncStore('time'),
    document: () => held().snapshot(),
    rev: () => held().state.rev,
    submit: async (args) => {
      let failure = '';
      const result = await setup.dispatch('sync.apply', args, {
        rule: true,
        quiet: true,
        onError: (error) => (failure = error.message),
      });
      if (!result && failure) throw new Error(failure);
      return result;
    },
    notify: setup.notify,
    now: setup.now,
    kept: setup.kept,
  });
}
