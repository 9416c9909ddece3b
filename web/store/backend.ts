// The local backend: the in-memory object through which the interface reads
// the open vault, submits operations, saves preferences and waits for writes.
// The core holds the document and state; every change is prepared there,
// sealed and stored by `saveVault`, and only then adopted, so the in-memory
// state never runs ahead of what is stored.
import { readable, type Readable } from 'svelte/store';
import { OpError, isOpError } from '../engine/core';
import {
  documentBytesOf,
  textOf,
  type DocumentBytes,
  type MovePlan,
  type VaultEngine,
  type VolumeIndexEntry,
  type VolumeWrite,
} from '../engine/engine';
import type {
  ActivityEntry,
  CommitBatch,
  OpRequest,
  OpResult,
  VaultDocument,
  VaultStateView,
} from '../engine/types';
import {
  registerStorageProvider,
  unregisterStorageProvider,
  type StorageFacade,
  type StorageProvider,
} from './provider';
import { MAX_DOCUMENT_BYTES } from './envelope';
import type { Alongside, KeptValues } from './db';
import { volumeMessages, type StoredVolumeWrite, type VolumeStore } from './volumes';
import type { StoreHook } from '../sync/store-hook';

export const backendMessages = {
  locked: 'Vault is locked',
  crossDevice: 'Cross-device operations are unavailable',
  unavailable: 'This action is unavailable in this local app',
  unsupportedValue: 'Unsupported local value',
  fixed: 'Encrypted storage is fixed',
  couldNotSave: 'Could not save',
} as const;

export const STORAGE_NAME = 'velto-encrypted';

/**
 * Seals and stores a validated document; rejects when nothing was stored.
 * `volumes`, when given, reads and writes the sealed volumes of closed years.
 */
export type SaveVault = ((document: DocumentBytes, also?: Alongside) => Promise<void>) & {
  readonly volumes?: VolumeStore;
  readonly kept?: KeptValues;
};

export interface BackendStatus {
  online: boolean;
  pending: number;
  locked: boolean;
  channel: string;
}

export type SubmitOutcome =
  | { status: 'applied'; state: VaultStateView; result: OpResult }
  | { status: 'queued'; state: VaultStateView }
  | { status: 'reconciled'; receipt: unknown }
  | { status: 'rejected'; error: OpError };

/** The part of a backend the submission pipeline uses. */
export interface Backend {
  readonly kind: string;
  readonly status: Readable<BackendStatus>;
  init(): Promise<{ state: VaultStateView; activity: { count: number } }>;
  submit(request: OpRequest, context?: unknown): Promise<SubmitOutcome>;
  journal(txId: string): OpResult | undefined;
  loadBody(id: string): Promise<string>;
  activity(subject: string): Promise<ActivityEntry[]>;
  stepUp(reason: string): Promise<string>;
  onRemote(listener: (event: unknown) => void): () => void;
  exportAll(): Promise<never>;
}

export interface LocalBackend {
  backend: Backend;
  /**
   * The sealed volume `key` of the open vault, checked against the live
   * document; kept in memory while in use and let go when unused.
   */
  openVolume(key: string): Promise<VaultDocument>;
  /** How full the live document is: its records and the bytes of its text as last stored. */
  usage(): { records: number; bytes: number };
  /** The keys of the volumes holding any day of from … to (every volume with `all`). */
  volumesFor(from: string, to: string, all?: boolean): string[];
  /** Whether the volume `key` is open now (kept from being let go for a while longer). */
  holds(key: string): boolean;
  snapshot(): VaultDocument;
  savePrefs(prefs: Record<string, unknown>): Promise<void>;
  idle(): Promise<void>;
  close(): void;
  /** The state the backend holds now. */
  readonly state: VaultStateView;
}

export interface LocalBackendOptions {
  engine: VaultEngine;
  kind?: string;
  /** The calendar year it is now (the current year and the one before stay live). */
  currentYear?: () => number;
  /** Hears every stored op (syncing keeps its changes). */
  hook?: StoreHook;
}

/**
 * Once a plan found nothing to move, no plan is made again until the
 * document grew by this much (or the year turned): a few hundred entries,
 * far less than the room left before any bound.
 */
export const QUIET_GROWTH_BYTES = 65536;

/** The current year and this many before it stay live (as the core keeps them). */
export const OPEN_PREVIOUS_YEARS = 1;

/** The op that writes an import. */
export const IMPORT_OP = 'time.import';

/** A volume opened for a view is let go after this long unused. */
export const VOLUME_KEEP_MS = 60000;

/** The index of the volumes a live document keeps. */
export function volumeIndex(live: VaultDocument): VolumeIndexEntry[] {
  return Array.isArray(live.volumes) ? (live.volumes as VolumeIndexEntry[]) : [];
}

/** The live document's projects, as a document of them alone (what a volume is checked against). */
export function projectsOf(live: VaultDocument): VaultDocument {
  return { version: live.version, recs: (live.recs ?? []).filter((rec) => rec.type === 'project').map((rec) => ({ id: rec.id, type: rec.type })) };
}

/** The key under which the index of `live` names the volume document `volume`. */
function keyOfVolume(live: VaultDocument, volume: VaultDocument): string {
  const name = (volume.meta as { volume?: { year: number; firstMonth: number; lastMonth: number } } | undefined)?.volume;
  const entry = volumeIndex(live).find(
    (v) => name && v.year === name.year && v.firstMonth === name.firstMonth && v.lastMonth === name.lastMonth,
  );
  if (!entry) throw new Error(backendMessages.couldNotSave);
  return entry.key;
}

/** A write as the store takes it: every document as its JSON text. */
export function storedWrite(write: VolumeWrite): StoredVolumeWrite {
  return {
    live: documentBytesOf(JSON.stringify(write.live)),
    volumes: write.volumes.map((volume) => ({ key: keyOfVolume(write.live, volume), document: documentBytesOf(JSON.stringify(volume)) })),
    removed: write.removed,
  };
}

const EMPTY_STATE: VaultStateView = Object.freeze({ rev: 0, empty: true });

const unavailable = () => Promise.reject(new Error(backendMessages.unavailable));

/**
 * Freezes `value` and everything it holds, so that no reader can change the
 * document the core holds behind its back. A part already frozen was frozen
 * here, whole: the document changes copy-on-write, so after a change only
 * the new parts are walked.
 */
export function frozen<T>(value: T): T {
  if (value === null || typeof value !== 'object' || Object.isFrozen(value) || ArrayBuffer.isView(value)) return value;
  Object.freeze(value);
  for (const part of Object.values(value)) frozen(part);
  return value;
}

function asOpError(error: unknown): OpError {
  if (isOpError(error)) return error;
  const message = error instanceof Error && error.message ? error.message : backendMessages.couldNotSave;
  return new OpError({ code: 'invalid', message });
}

export function createLocalBackend(
  document: VaultDocument,
  saveVault: SaveVault,
  options: LocalBackendOptions,
): LocalBackend {
  const { engine } = options;
  const session = engine.session;
  // The session keeps its own copy (the core's), never this object.
  let state = session.open(document, options.kind ?? 'time');
  let closed = false;
  let queue: Promise<unknown> = Promise.resolve();

  /** Runs `task` after every earlier task has settled, whatever its outcome. */
  const enqueue = <T>(task: () => Promise<T>): Promise<T> => {
    const run = queue.then(task, task);
    queue = run.catch(() => undefined);
    return run;
  };

  // The core holds one prepared change at a time: every prepare-to-adopt run
  // (queued submissions and the facade's unqueued commits alike) is exclusive.
  let writing: Promise<unknown> = Promise.resolve();
  const exclusive = <T>(task: () => Promise<T>): Promise<T> => {
    const run = writing.then(task, task);
    writing = run.catch(() => undefined);
    return run;
  };

  const volumes = engine.volumes && saveVault.volumes ? { rules: engine.volumes, store: saveVault.volumes } : null;
  const currentYear = options.currentYear ?? (() => new Date().getFullYear());
  let quiet: { year: number; bytes: number } | null = null;
  // The byte length of the live document as last stored (null: not measured yet).
  let storedBytes: number | null = null;

  /** Whether years should move before or after storing `document`; null when none. */
  const planFor = (document: DocumentBytes): MovePlan | null => {
    if (!volumes) return null;
    const year = currentYear();
    const size = document.lend((bytes) => bytes.length);
    storedBytes = size;
    if (quiet && quiet.year === year && size < quiet.bytes + QUIET_GROWTH_BYTES && size <= MAX_DOCUMENT_BYTES) return null;
    const plan = volumes.rules.plan(document, year);
    if (plan.years.length === 0) {
      quiet = { year, bytes: size };
      return null;
    }
    quiet = null;
    return plan;
  };

  /** The moves of `years` out of `live`, as one write: the last live document and every volume. */
  const movesOf = (live: DocumentBytes, years: readonly number[], index: VolumeIndexEntry[]): Promise<VolumeWrite> =>
    movesWith(live, years, index, new Map());

  /** As `movesOf`, with new entries (an import's) added to each year's volumes. */
  const movesWith = async (
    live: DocumentBytes | VaultDocument,
    years: readonly number[],
    index: VolumeIndexEntry[],
    extra: ReadonlyMap<number, Record<string, unknown>[]>,
    known: ReadonlyMap<string, VaultDocument> = new Map(),
  ): Promise<VolumeWrite> => {
    if (!volumes) throw new Error(backendMessages.couldNotSave);
    let next: VaultDocument | null = null;
    const written = new Map<string, VaultDocument>();
    const removed = new Set<string>();
    for (const year of years) {
      const existing: VaultDocument[] = [];
      for (const entry of (next ? volumeIndex(next) : index).filter((v) => v.year === year)) {
        existing.push(written.get(entry.key) ?? known.get(entry.key) ?? (await volumes.store.open(entry.key)));
      }
      const write: VolumeWrite = volumes.rules.moveYear(next ?? live, year, existing, extra.get(year) ?? []);
      for (const key of write.removed) {
        written.delete(key);
        removed.add(key);
      }
      for (const volume of write.volumes) {
        const key = keyOfVolume(write.live, volume);
        written.set(key, volume);
        removed.delete(key);
      }
      next = write.live;
    }
    if (!next) throw new Error(backendMessages.couldNotSave);
    return { live: next, volumes: [...written.values()], removed: [...removed] };
  };

  /** Stores a write; the volumes it rewrote or removed are read afresh when next needed. */
  const saveWrite = async (write: VolumeWrite, also?: Alongside): Promise<void> => {
    if (!volumes) throw new Error(backendMessages.couldNotSave);
    const stored = { ...storedWrite(write), also };
    await volumes.store.save(stored);
    for (const key of [...stored.volumes.map((part) => part.key), ...stored.removed]) letGo(key);
  };

  /** Reopens the session with a live document stored with its volumes. */
  const reopen = (live: VaultDocument): void => {
    storedBytes = null;
    state = session.reopen ? session.reopen(live, options.kind ?? 'time') : session.open(live, options.kind ?? 'time');
    quiet = null;
  };

  /** Moves `years` out of the held document now (after a save that left them due). */
  const moveHeld = async (years: readonly number[]): Promise<void> => {
    if (closed || !volumes) return;
    const write = await movesOf(volumes.rules.held(), years, volumeIndex(session.document()));
    if (closed) return;
    await saveWrite(write);
    if (!closed) reopen(write.live);
  };
  let due: readonly number[] | null = null;

  // Volumes opened for views: each with the index revision it was read at.
  const opened = new Map<string, { rev: number; document: VaultDocument; timer: ReturnType<typeof setTimeout> }>();
  const letGo = (key: string): void => {
    const kept = opened.get(key);
    if (!kept) return;
    clearTimeout(kept.timer);
    opened.delete(key);
    if (!closed) volumes?.rules.forget?.(key);
  };
  const keepFor = (key: string, rev: number, document: VaultDocument): VaultDocument => {
    const kept = opened.get(key);
    if (kept?.document === document) clearTimeout(kept.timer);
    else {
      letGo(key);
      volumes?.rules.read?.(key, document);
    }
    opened.set(key, { rev, document, timer: setTimeout(() => letGo(key), VOLUME_KEEP_MS) });
    return document;
  };
  const volumesFor = (from: string, to: string, all = false): string[] =>
    closed ? [] : volumeIndex(session.document()).filter((v) => all || (v.first <= to && v.last >= from)).map((v) => v.key);
  const holds = (key: string): boolean => {
    const kept = opened.get(key);
    const entry = kept && !closed ? volumeIndex(session.document()).find((v) => v.key === key) : undefined;
    if (!kept || !entry || entry.rev !== kept.rev) return false;
    keepFor(key, kept.rev, kept.document);
    return true;
  };
  // Results of ops run on sealed entries, for their undo and redo (the core's
  // journal holds only what ran on the live document).
  const sealedJournal = new Map<string, OpResult>();
  const journalOf = (txId: string): OpResult | undefined => sealedJournal.get(txId) ?? session.journal(txId);
  // Results that reached many volumes at once (an import's, its undo and redo).
  const across = new Set<string>();

  /** The identifiers a request names, and for an undo or redo the dates its result touched. */
  const targetsOf = (request: OpRequest): { ids: string[]; dates: string[]; journaled: boolean } => {
    const args = (request.args ?? {}) as Record<string, unknown>;
    if ((request.op === 'undo' || request.op === 'redo') && typeof args.txId === 'string') {
      const result = journalOf(args.txId);
      if (!result) return { ids: [], dates: [], journaled: false };
      const dates = result.changes.flatMap((change) =>
        [change.before, change.after].map((rec) => (rec as { date?: unknown } | null)?.date).filter((d): d is string => typeof d === 'string'),
      );
      return { ids: result.changes.map((change) => change.id), dates, journaled: true };
    }
    const ids = [args.id, ...(Array.isArray(args.ids) ? args.ids : [])].filter((id): id is string => typeof id === 'string');
    return { ids, dates: [], journaled: false };
  };

  /**
   * The volumes a request reaches beyond one: the open ones holding entries
   * it names, and those holding entries of an invoice it names (voiding or
   * removing one frees them). Not for an undo or redo.
   */
  const sealedTargets = (request: OpRequest): string[] => {
    if (!volumes || request.op === 'undo' || request.op === 'redo') return [];
    const { ids } = targetsOf(request);
    if (ids.length === 0) return [];
    const wanted = new Set(ids);
    const keys = new Set<string>();
    for (const v of volumeIndex(session.document())) {
      if (ids.some((id) => v.invoices?.[id])) keys.add(v.key);
    }
    const invoiced = keys.size > 0;
    for (const [key, kept] of opened) {
      if (kept.document.recs?.some((rec) => wanted.has(rec.id as string))) keys.add(key);
    }
    return invoiced || keys.size > 1 ? [...keys].sort() : [];
  };

  /** The key of the sealed volume a request works on, or null when it works on the live document. */
  const sealedTarget = (request: OpRequest): string | null => {
    if (!volumes || volumeIndex(session.document()).length === 0) return null;
    const { ids, dates, journaled } = targetsOf(request);
    if (ids.length === 0) return null;
    for (const [key, kept] of opened) {
      if (kept.document.recs?.some((rec) => ids.includes(rec.id as string))) return key;
    }
    if (!journaled) return null;
    // An op that ran on the live document and whose entries have moved since:
    // its undo runs where they are now.
    const live = session.document();
    if (live.recs?.some((rec) => ids.includes(rec.id as string))) return null;
    for (const date of dates) {
      const key = volumes.rules.forDate(session.document(), date);
      if (key) return key;
    }
    return null;
  };

  /**
   * Runs a request on an entry of the volume `key`: on the live records with
   * that volume's entries, its changes then split between the volume and the
   * live document and stored together, or not at all.
   */
  const submitSealed = async (key: string, request: OpRequest): Promise<OpResult> => {
    if (!volumes) throw new Error(backendMessages.couldNotSave);
    const volume = await openVolume(key);
    const live = session.document();
    const journal = Object.fromEntries(sealedJournal);
    const txId = (request.args as { txId?: unknown } | undefined)?.txId;
    if (typeof txId === 'string' && !(txId in journal)) {
      const earlier = session.journal(txId);
      if (earlier) journal[txId] = earlier;
    }
    const result = volumes.rules.run(volumes.rules.withVolume(live, volume), request, journal);
    if (result.changes.length === 0) return result;
    const write = volumes.rules.applyChanges(live, volume, result.changes);
    if (closed) throw new OpError({ code: 'locked', message: backendMessages.locked });
    await saveWrite(write);
    letGo(key);
    if (!closed) reopen(write.live);
    sealedJournal.set(result.txId, result);
    return result;
  };

  /** Whether an import brings entries of closed years (those go straight to their volumes). */
  const importsClosedYears = (request: OpRequest): boolean => {
    if (!volumes || request.op !== IMPORT_OP) return false;
    const entries = (request.args as { entries?: unknown } | undefined)?.entries;
    const closedBefore = currentYear() - OPEN_PREVIOUS_YEARS;
    return (
      Array.isArray(entries) &&
      entries.some((entry) => {
        const date = (entry as { date?: unknown } | null)?.date;
        return typeof date === 'string' && Number(date.slice(0, 4)) < closedBefore;
      })
    );
  };

  /**
   * An import with entries of closed years, at any size: the op runs on the
   * live records; its entries of closed years go straight into their
   * volumes and everything else into the live document, all in one write.
   */
  const submitImport = async (request: OpRequest): Promise<OpResult> => {
    if (!volumes) throw new Error(backendMessages.couldNotSave);
    const closedBefore = currentYear() - OPEN_PREVIOUS_YEARS;
    // The op runs with the volumes of the file's closed years, so that the
    // sessions they already hold are left out as any already here are.
    const live = session.document();
    const years = new Set<number>();
    for (const entry of ((request.args as { entries?: unknown[] }).entries ?? []) as { date?: unknown }[]) {
      if (typeof entry?.date === 'string') years.add(Number(entry.date.slice(0, 4)));
    }
    const known = new Map<string, VaultDocument>();
    let withVolumes = live;
    for (const entry of volumeIndex(live).filter((v) => years.has(v.year))) {
      const volume = await volumes.store.open(entry.key);
      known.set(entry.key, volume);
      withVolumes = volumes.rules.withVolume(withVolumes, volume);
    }
    const result = volumes.rules.run(withVolumes, request, {});
    if (result.changes.length === 0) return result;
    const byYear = new Map<number, Record<string, unknown>[]>();
    const put: Record<string, unknown>[] = [];
    const bodies: [string, string][] = [];
    for (const change of result.changes) {
      if (change.kind === 'body') {
        if (typeof change.after === 'string') bodies.push([change.id, change.after]);
        continue;
      }
      const after = change.after as Record<string, unknown> | null;
      if (!after) continue;
      const year = after.type === 'timeentry' && typeof after.date === 'string' ? Number(after.date.slice(0, 4)) : NaN;
      if (year < closedBefore) (byYear.get(year) ?? byYear.set(year, []).get(year)!).push(after);
      else put.push(after);
    }
    const prepared = session.prepareCommit({ put, bodies, activity: result.activity });
    let write: VolumeWrite;
    try {
      write = await movesWith(prepared, [...byYear.keys()].sort((a, b) => a - b), volumeIndex(live), byYear, known);
      if (closed) throw new OpError({ code: 'locked', message: backendMessages.locked });
      await saveWrite(write);
    } catch (error) {
      if (!closed) session.discard();
      throw error;
    }
    if (closed) return result;
    session.discard();
    reopen(write.live);
    sealedJournal.set(result.txId, result);
    across.add(result.txId);
    return result;
  };

  /** The closed years whose entries a result changed (before or after). */
  const closedYearsOf = (result: OpResult): Set<number> => {
    const closedBefore = currentYear() - OPEN_PREVIOUS_YEARS;
    const years = new Set<number>();
    for (const change of result.changes) {
      for (const rec of [change.before, change.after] as ({ type?: unknown; date?: unknown } | null)[]) {
        if (rec?.type !== 'timeentry' || typeof rec.date !== 'string') continue;
        const year = Number(rec.date.slice(0, 4));
        if (year < closedBefore) years.add(year);
      }
    }
    return years;
  };

  /**
   * An op on entries of several volumes (an invoice over closed years), or
   * the undo or redo of a result that reached many (an import's): it runs
   * on the live records with each of those volumes (`keys`), and its
   * changes are split per volume and stored with the live document in one
   * write, or not at all. New entries of a year without a volume go
   * straight to a new one, as an import's do.
   */
  const submitAcross = async (request: OpRequest, keys: readonly string[]): Promise<OpResult> => {
    if (!volumes) throw new Error(backendMessages.couldNotSave);
    const live = session.document();
    const known = new Map<string, VaultDocument>();
    let withVolumes = live;
    for (const key of keys) {
      const entry = volumeIndex(live).find((v) => v.key === key);
      if (!entry) throw new Error(volumeMessages.missing(key));
      const volume = await openVolume(entry.key);
      known.set(entry.key, volume);
      withVolumes = volumes.rules.withVolume(withVolumes, volume);
    }
    const journal = Object.fromEntries(sealedJournal);
    const result = volumes.rules.run(withVolumes, request, journal);
    if (result.changes.length === 0) return result;

    const closedBefore = currentYear() - OPEN_PREVIOUS_YEARS;
    const holder = new Map<string, string>();
    for (const [key, volume] of known) for (const rec of volume.recs ?? []) holder.set(rec.id as string, key);
    const liveIds = new Set((live.recs ?? []).map((rec) => rec.id as string));
    const groups = new Map<string, unknown[]>();
    const extra = new Map<number, Record<string, unknown>[]>();
    const livePuts: OpResult['changes'] = [];
    const liveDels: OpResult['changes'] = [];
    const placed = new Map<string, string | number>();
    for (const change of result.changes) {
      if (change.kind === 'body') continue;
      const after = change.after as Record<string, unknown> | null;
      let place: string | number | null = holder.get(change.id) ?? null;
      if (place === null && after && !liveIds.has(change.id) && after.type === 'timeentry' && after.end !== null && typeof after.date === 'string') {
        const year = Number(after.date.slice(0, 4));
        if (year < closedBefore) place = volumes.rules.forDate(live, after.date) ?? year;
      }
      if (typeof place === 'string') (groups.get(place) ?? groups.set(place, []).get(place)!).push(change);
      else if (typeof place === 'number' && after) (extra.get(place) ?? extra.set(place, []).get(place)!).push(after);
      else (after ? livePuts : liveDels).push(change);
      if (place !== null) placed.set(change.id, place);
    }
    const bodies: [string, string][] = [];
    for (const change of result.changes) {
      if (change.kind !== 'body') continue;
      const place = placed.get(change.id) ?? holder.get(change.id);
      if (typeof place === 'string') (groups.get(place) ?? groups.set(place, []).get(place)!).push(change);
      else if (typeof place === 'number' && typeof change.after === 'string') bodies.push([change.id, change.after]);
      else (change.after === null ? liveDels : livePuts).push(change);
    }

    let write: VolumeWrite;
    let prepared = false;
    try {
      if (groups.size === 0) {
        // Nothing sealed changes: the live part is stored as any commit, and
        // the new entries go to the volumes of their years.
        const put = livePuts.filter((c) => c.kind !== 'body').map((c) => c.after as Record<string, unknown>);
        const del = liveDels.filter((c) => c.kind !== 'body').map((c) => c.id);
        for (const c of livePuts) if (c.kind === 'body') bodies.push([c.id, c.after as string]);
        const delBodies = liveDels.filter((c) => c.kind === 'body').map((c) => c.id);
        const document = session.prepareCommit({ put, del, bodies, delBodies, activity: result.activity });
        prepared = true;
        write = await movesWith(document, [...extra.keys()].sort((a, b) => a - b), volumeIndex(live), extra, known);
      } else {
        // Records the volumes' entries name come first; records none names
        // any more go last, once no volume holds what named them.
        const keys = [...groups.keys()].sort();
        let next = live;
        const written = new Map<string, VaultDocument>();
        const removed = new Set<string>();
        keys.forEach((key, at) => {
          const changes = [...(at === 0 ? livePuts : []), ...groups.get(key)!, ...(at === keys.length - 1 ? liveDels : [])];
          const step = volumes.rules.applyChanges(next, known.get(key)!, changes);
          for (const gone of step.removed) {
            written.delete(gone);
            removed.add(gone);
          }
          for (const volume of step.volumes) written.set(keyOfVolume(step.live, volume), volume);
          next = step.live;
        });
        write = { live: next, volumes: [...written.values()], removed: [...removed] };
        if (extra.size > 0) {
          for (const [key, volume] of written) known.set(key, volume);
          const moved = await movesWith(next, [...extra.keys()].sort((a, b) => a - b), volumeIndex(next), extra, known);
          for (const volume of moved.volumes) written.set(keyOfVolume(moved.live, volume), volume);
          for (const gone of moved.removed) written.delete(gone);
          write = { live: moved.live, volumes: [...written.values()], removed: [...removed, ...moved.removed] };
        }
      }
      if (closed) throw new OpError({ code: 'locked', message: backendMessages.locked });
      await saveWrite(write);
    } catch (error) {
      if (prepared && !closed) session.discard();
      throw error;
    }
    if (prepared && !closed) session.discard();
    if (closed) return result;
    reopen(write.live);
    sealedJournal.set(result.txId, result);
    across.add(result.txId);
    return result;
  };

  const openVolume = async (key: string): Promise<VaultDocument> => {
    if (closed) throw new OpError({ code: 'locked', message: backendMessages.locked });
    if (!volumes) throw new Error(volumeMessages.missing(key));
    const live = session.document();
    const entry = volumeIndex(live).find((v) => v.key === key);
    if (!entry) throw new Error(volumeMessages.missing(key));
    const kept = opened.get(key);
    if (kept && kept.rev === entry.rev) return keepFor(key, entry.rev, kept.document);
    const document = await volumes.store.open(key);
    // A volume's entries are checked against the live document's projects,
    // all the check reads of it: handing over just those keeps opening
    // every volume (a search over all years) from writing out the whole
    // live document once per volume.
    volumes.rules.validateVolume(document, projectsOf(live));
    if ((document.meta as { rev?: number } | undefined)?.rev !== entry.rev) throw new Error(volumeMessages.damaged(key));
    return keepFor(key, entry.rev, frozen(document));
  };

  /**
   * Stores a prepared document and adopts it. A failed write discards the
   * prepared change, so state and document stay as they were. A document
   * past a bound first moves its oldest closed years into their volumes, in
   * the same write; one past the share at which years move stores as it is
   * and moves them right after.
   */
  const store = async (document: DocumentBytes, also?: Alongside): Promise<void> => {
    let moved: VaultDocument | null = null;
    try {
      if (closed) throw new OpError({ code: 'locked', message: backendMessages.locked });
      const plan = planFor(document);
      if (plan?.urgent && volumes) {
        const write = await movesOf(document, plan.years, volumeIndex(session.document()));
        if (closed) throw new OpError({ code: 'locked', message: backendMessages.locked });
        await saveWrite(write, also);
        moved = write.live;
      } else {
        await saveVault(document, also);
        if (plan) due = plan.years;
      }
    } catch (error) {
      if (!closed) session.discard();
      throw error;
    }
    if (closed) return;
    if (moved) {
      session.discard();
      reopen(moved);
      return;
    }
    try {
      state = session.adopt();
    } catch {
      // Stored, but the core could not take the change as prepared. Working
      // on from its old document would store that older document over this
      // one with the next save, so the core reopens what was stored.
      state = session.open(JSON.parse(textOf(document)) as VaultDocument, options.kind ?? 'time');
    }
    if (due) {
      const years = due;
      due = null;
      // After this change is adopted and before the next one: a failed move
      // leaves every year where it was, and the next save plans again.
      void enqueue(() => exclusive(() => moveHeld(years))).catch(() => {
        quiet = null;
      });
    }
  };

  const commit = async (batch: CommitBatch, check?: () => void | Promise<void>): Promise<void> => {
    if (batch.values && batch.values.length > 0) throw new Error(backendMessages.unsupportedValue);
    if (check) await check();
    await exclusive(async () => {
      if (closed) throw new OpError({ code: 'locked', message: backendMessages.locked });
      await store(session.prepareCommit(batch));
    });
  };

  const facade: StorageFacade = {
    name: STORAGE_NAME,
    kind: 'memory',
    sealed: true,
    // Readers share the core's document, frozen; none gets a copy to change.
    load: async () => {
      const { recs = [], bodies = [], meta = {} } = frozen(session.document());
      return frozen({ recs, bodies, meta });
    },
    commit,
    setMeta: (patch, check) => commit({ meta: structuredClone(patch) }, check),
    getMeta: async () => frozen(session.document().meta ?? {}),
    activityFor: async (subject, n) => frozen(session.activity(subject, n)),
    allActivity: async () => frozen(session.document().activity ?? []),
    getValue: async () => undefined,
    putValue: unavailable,
    clear: unavailable,
    media: {
      list: async () => [],
      get: async () => undefined,
      put: unavailable,
      drop: unavailable,
    },
  };

  const provider: StorageProvider = {
    kind: 'local',
    name: STORAGE_NAME,
    storage: () => facade,
    use: () => {
      throw new Error(backendMessages.fixed);
    },
    idle: () => idle(),
  };

  const idle = async (): Promise<void> => {
    let seen: Promise<unknown>;
    do {
      seen = queue;
      await seen;
    } while (seen !== queue);
  };

  const status = readable<BackendStatus>({ online: true, pending: 0, locked: false, channel: STORAGE_NAME });

  const backend: Backend = {
    kind: 'local',
    status,
    init: async () => {
      registerStorageProvider(provider);
      await options.hook?.start();
      return { state, activity: { count: closed ? 0 : session.activityCount() } };
    },
    submit: (request, context) =>
      enqueue(async (): Promise<SubmitOutcome> => {
        if (closed) {
          return { status: 'rejected', error: new OpError({ code: 'locked', message: backendMessages.locked }) };
        }
        if (context !== undefined) {
          return {
            status: 'rejected',
            error: new OpError({ code: 'forbidden', message: backendMessages.crossDevice }),
          };
        }
        try {
          const result = await exclusive(async () => {
            if (importsClosedYears(request)) return submitImport(request);
            const txId = (request.args as { txId?: unknown } | undefined)?.txId;
            if ((request.op === 'undo' || request.op === 'redo') && typeof txId === 'string' && across.has(txId)) {
              const years = closedYearsOf(sealedJournal.get(txId)!);
              return submitAcross(request, volumeIndex(session.document()).filter((v) => years.has(v.year)).map((v) => v.key));
            }
            const several = sealedTargets(request);
            if (several.length > 0) return submitAcross(request, several);
            const sealed = sealedTarget(request);
            if (sealed) return submitSealed(sealed, request);
            const prepared = session.prepare(request);
            if (prepared.result.changes.length > 0) {
              // A result with changes always comes with the document to store;
              // without one there is nothing safe to adopt.
              if (prepared.document === null) {
                session.discard();
                throw new Error(backendMessages.couldNotSave);
              }
              let also: Alongside | undefined;
              try {
                also = (await options.hook?.before(request, prepared.result, state.rev)) ?? undefined;
              } catch (error) {
                session.discard();
                throw error;
              }
              try {
                await store(prepared.document, also);
              } catch (error) {
                options.hook?.after(false);
                throw error;
              }
              options.hook?.after(true);
            } else {
              // Nothing changed: nothing is written, but the result is journaled.
              state = session.adopt();
            }
            return prepared.result;
          });
          return { status: 'applied', state, result };
        } catch (error) {
          return { status: 'rejected', error: asOpError(error) };
        }
      }),
    journal: (txId) => (closed ? undefined : (session.journal(txId) ?? sealedJournal.get(txId))),
    loadBody: async (id) => (closed ? '' : (session.body(id) ?? '')),
    activity: async (subject) => (closed ? [] : frozen(session.activity(subject, 10))),
    stepUp: async () => 'local',
    onRemote: (listener) => options.hook?.onRemote(listener) ?? (() => {}),
    exportAll: unavailable,
  };

  const usage = (): { records: number; bytes: number } => {
    if (closed) return { records: 0, bytes: 0 };
    const document = session.document();
    storedBytes ??= volumes
      ? volumes.rules.held().lend((bytes) => bytes.length)
      : new TextEncoder().encode(JSON.stringify(document)).length;
    return { records: document.recs?.length ?? 0, bytes: storedBytes };
  };

  return {
    backend,
    openVolume,
    usage,
    volumesFor,
    holds,
    get state() {
      return state;
    },
    snapshot: () => {
      if (closed) throw new OpError({ code: 'locked', message: backendMessages.locked });
      return frozen(session.document());
    },
    savePrefs: (prefs) =>
      enqueue(async () => {
        await exclusive(async () => {
          if (closed) throw new OpError({ code: 'locked', message: backendMessages.locked });
          await store(session.preparePrefs(structuredClone(prefs)));
        });
      }),
    idle,
    close: () => {
      if (closed) return;
      closed = true;
      state = EMPTY_STATE;
      for (const key of [...opened.keys()]) letGo(key);
      session.close();
      unregisterStorageProvider(provider);
    },
  };
}
