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
   * `checkDocument` for a document read from its JSON text (UTF-8 bytes),
   * given with the value parsed from it (which must not change afterwards):
   * the core reads the bytes as they are, and opening that same value later
   * opens what was checked without writing it out again.
   */
  checkDocumentBytes?(bytes: Uint8Array, document: unknown, kind: string): void;
  /** Validates a version-2 document or migrates a legacy one; answers the version-2 document. */
  openVault(document: unknown, kind: string): VaultDocument;
  /** A fresh seed document. */
  seedVault(): VaultDocument;
}

/**
 * The UTF-8 JSON text of a prepared document, lent for one synchronous use:
 * the bytes may lie in the core's memory and are only valid while `use`
 * runs. A lend fails once the preparation was adopted or discarded.
 */
export interface DocumentBytes {
  lend<T>(use: (bytes: Uint8Array) => T): T;
}

const encoder = new TextEncoder();

/** A document text held on this side, lent as its encoded bytes. */
export function documentBytesOf(text: string): DocumentBytes {
  return { lend: (use) => use(encoder.encode(text)) };
}

/** The text of lent document bytes (a copy; for the rare paths that need one). */
export function textOf(document: DocumentBytes): string {
  return document.lend((bytes) => new TextDecoder().decode(bytes));
}

/**
 * A change computed by the core but not yet adopted: the document to seal
 * and store. `document` is null when nothing changed.
 */
export interface Prepared {
  result: OpResult;
  document: DocumentBytes | null;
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
  /**
   * Opens the same vault in a new form (after closed years moved into their
   * volumes), keeping the journal where the core can: what was done before
   * stays undoable.
   */
  reopen?(document: VaultDocument, kind: string): VaultStateView;
  prepare(request: OpRequest): Prepared;
  /** Applies a commit batch to a copy of the document and validates it. */
  prepareCommit(batch: CommitBatch): DocumentBytes;
  /** The document with `prefs` replaced, validated. */
  preparePrefs(prefs: Record<string, unknown>): DocumentBytes;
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
  /** Present when the core keeps closed years in volumes. */
  volumes?: VolumeRules;
}

/** One closed year (or months of one) in the live document's index of volumes. */
export interface VolumeIndexEntry {
  key: string;
  year: number;
  firstMonth: number;
  lastMonth: number;
  rev: number;
  count: number;
  first: string;
  last: string;
  bytes: number;
  sealedSize: number | null;
  invoices?: Record<string, number>;
}

/**
 * What a move, its inverse or an edit of a sealed entry writes, all at once:
 * the new live document, the volume documents to store and the keys of the
 * volumes to delete.
 */
export interface VolumeWrite {
  live: VaultDocument;
  volumes: VaultDocument[];
  removed: string[];
}

/** Which closed years should move now, and whether the save must move them first. */
export interface MovePlan {
  years: number[];
  urgent: boolean;
}

/** The core's rules for volumes: the index, the move of a year and edits of sealed entries. */
export interface VolumeRules {
  /** The move plan of a document (a prepared one, or the held one). */
  plan(live: DocumentBytes, currentYear: number): MovePlan;
  /** The move of `year` out of `live`, with the year's volumes already stored and new entries for it. */
  moveYear(live: DocumentBytes | VaultDocument, year: number, existing: VaultDocument[], extra?: unknown[]): VolumeWrite;
  /** The changes of an op run on `withVolume(live, volume)`, split between the two documents. */
  applyChanges(live: VaultDocument, volume: VaultDocument, changes: unknown[]): VolumeWrite;
  /** The live records with the volume's entries: an op on a sealed entry runs on it. */
  withVolume(live: VaultDocument, volume: VaultDocument): VaultDocument;
  /** Throws the rule's message ("Volume 2019: …") when `volume` is not sound for `live`. */
  validateVolume(volume: VaultDocument, live: VaultDocument): void;
  /** The index of the volumes `live` keeps (empty when none). */
  index(live: VaultDocument): VolumeIndexEntry[];
  /** The key of the volume holding `date`, or null when that date is live. */
  forDate(live: VaultDocument, date: string): string | null;
  /** The held document's text, lent for one synchronous use. */
  held(): DocumentBytes;
  /** Has the views read the volume's entries with the held vault (a view over a closed year). */
  read?(key: string, volume: VaultDocument): void;
  /** Stops the views reading the volume `key`. */
  forget?(key: string): void;
  /** Runs one request on `document` (never stored, so never validated whole), with earlier results by txId. */
  run(document: VaultDocument, request: OpRequest, journal: Record<string, OpResult>): OpResult;
}
