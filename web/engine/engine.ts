// What the web layer needs from the core, as one interface. The product's
// implementation calls the WebAssembly function table (core-engine.ts); the
// storage tests use a small stand-in with the same shape. No vault rule is
// computed on this side of the boundary.
import type {
  ActivityEntry,
  CommitBatch,
  OpDefinition,
  OpRequest,
  OpResult,
  VaultDocument,
  VaultStateView,
} from './types';

/** Whole-document rules used by sealing, opening and restoring. */
export interface DocumentRules {
  /** Full validation for version 2, the legacy validation otherwise; throws with the rule's message. */
  checkDocument(document: unknown, kind: string): void;
  /**
   * `checkDocument` for a document read from its JSON text, given with the
   * value parsed from it (which must not change afterwards): the core reads
   * the text as it is, and opening that same value later opens what was
   * checked without writing it out again.
   */
  checkDocumentText?(text: string, document: unknown, kind: string): void;
  /** Validates a version-2 document or migrates a legacy one; answers the version-2 document. */
  openVault(document: unknown, kind: string): VaultDocument;
  /** A fresh seed document. */
  seedVault(): VaultDocument;
}

/**
 * A change computed by the core but not yet adopted: the document text to
 * seal and store. `documentText` is null when nothing changed.
 */
export interface Prepared {
  result: OpResult;
  documentText: string | null;
}

/**
 * The open vault held by the core. Every write is two-phase: a `prepare*`
 * call computes and validates the new document without changing the held
 * one; after the sealed text is stored the web layer calls `adopt`, after a
 * failed write `discard`.
 */
export interface VaultSession {
  /** Opens `document`; the session keeps its own copy, never the object given. */
  open(document: VaultDocument, kind: string): VaultStateView;
  prepare(request: OpRequest): Prepared;
  /** Applies a commit batch to a copy of the document and validates it. */
  prepareCommit(batch: CommitBatch): string;
  /** The document with `prefs` replaced, validated. */
  preparePrefs(prefs: Record<string, unknown>): string;
  adopt(): VaultStateView;
  discard(): void;
  journal(txId: string): OpResult | undefined;
  /** The held document, shared with every reader: read it, never change it. */
  document(): VaultDocument;
  body(id: string): string | undefined;
  /** The last `n` activity entries of `subject`, newest first. */
  activity(subject: string, n: number): ActivityEntry[];
  activityCount(): number;
  close(): void;
}

export interface VaultEngine extends DocumentRules {
  session: VaultSession;
  opDef(name: string): OpDefinition | undefined;
  /** A 26-character generated key. */
  newKey(): string;
}
