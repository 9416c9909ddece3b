// What the local backend tells syncing about every stored op. The backend
// calls `before` once the core has prepared an op with changes and before the
// vault is stored (it may answer values to keep with the vault, written in the
// vault's own transaction: the op's pending changes), `after` once the store
// has succeeded or failed, and `start` before it answers its first state.
import type { OpRequest, OpResult } from '../engine/types';
import type { Alongside } from '../store/db';

export interface StoreHook {
  start(): Promise<void>;
  /** May refuse the op (the backend then stores nothing). */
  before(request: OpRequest, result: OpResult, rev: number): Promise<Alongside | void>;
  after(stored: boolean): void;
  onRemote(listener: (event: unknown) => void): () => void;
}
