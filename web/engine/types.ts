// Shapes that cross the boundary between the web layer and the core. The
// core computes them; the web layer stores, seals and shows them.

export type JsonValue = null | boolean | number | string | JsonValue[] | { [key: string]: JsonValue };

export interface VaultMeta {
  schemaVersion?: number;
  seedVersion?: number;
  rev?: number;
  origin?: string;
  writes?: number;
  [key: string]: unknown;
}

/** The stored vault document (version 2), or a legacy version-1 document. */
export interface VaultDocument {
  version: number;
  recs?: Record<string, unknown>[];
  bodies?: [string, string][];
  activity?: ActivityEntry[];
  meta?: VaultMeta;
  prefs?: Record<string, unknown>;
  items?: unknown[];
  [key: string]: unknown;
}

export interface Actor {
  who: string;
  device?: string;
}

export interface OpRequest {
  opId: string;
  op: string;
  args: Record<string, unknown>;
  at: string;
  actor: Actor;
}

export interface Change {
  kind: 'rec' | 'body';
  id: string;
  before: unknown;
  after: unknown;
}

export interface ActivityEntry {
  verb: string;
  subject: string;
  text: string;
  tx: string;
  at: string;
  actor: string;
}

export interface ResultToast {
  text: string;
  undo: boolean;
  name?: string;
}

export interface OpResult {
  txId: string;
  op: string;
  actor: Actor;
  at: string;
  changes: Change[];
  undoable: boolean;
  activity: ActivityEntry[];
  toast?: ResultToast;
  nav?: string;
  regenerate?: string[];
}

export interface OpDefinition {
  name: string;
  label: string;
  mode: 'offline' | 'online';
  undoable: boolean;
  bulk?: boolean;
  protected?: boolean;
  roles?: string[];
  ids?: string[];
}

/**
 * The in-memory vault state as the web layer sees it: the core holds the
 * records; the web layer keeps a handle whose identity changes with every
 * applied change, and the revision.
 */
export interface VaultStateView {
  readonly rev: number;
  readonly [key: string]: unknown;
}

/** The unit the local backend writes. */
export interface CommitBatch {
  put?: Record<string, unknown>[];
  del?: string[];
  bodies?: [string, string][];
  delBodies?: string[];
  activity?: ActivityEntry[];
  meta?: Record<string, unknown>;
  values?: unknown[];
}
