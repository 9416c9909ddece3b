// The product's engine: the core's function table, compiled to WebAssembly.
// The core holds the open vault (document, state, journal); this file names
// the calls and shapes their answers.
import { callCore, callCoreArgsText, callCoreText, callCoreWithDocument, lendCoreText, referToHeld } from './core';
import {
  documentBytesOf,
  type DocumentBytes,
  type DocumentRules,
  type Prepared,
  type MovePlan,
  type VaultEngine,
  type VaultSession,
  type VolumeIndexEntry,
  type VolumeRules,
  type VolumeWrite,
} from './engine';
import { withChanges, type HeldChanges } from './held-changes';
import type {
  ActivityEntry,
  CommitBatch,
  OpDefinition,
  OpRequest,
  OpResult,
  VaultDocument,
  VaultStateView,
} from './types';

/** The core functions this engine needs. */
export const CORE_FUNCTIONS = {
  checkDocument: 'checkDocument',
  openVault: 'openVault',
  seedVault: 'seedVault',
  opDef: 'opDef',
  newKey: 'newKey',
  open: 'sessionOpen',
  prepare: 'sessionPrepare',
  adopt: 'sessionAdopt',
  discard: 'sessionDiscard',
  journal: 'sessionJournal',
  document: 'sessionDocument',
  rev: 'sessionRev',
  close: 'sessionClose',
} as const;

/**
 * Core functions used when the core offers them. Without them, preference
 * saves are kept on this side and written into every document text the core
 * prepares; commits are applied to a copy of the held document here and
 * re-opened in the core, which restarts the core's journal; and a document
 * checked (when unsealed) is parsed and validated again when it is opened.
 */
export const OPTIONAL_CORE_FUNCTIONS = {
  prepareCommit: 'sessionPrepareCommit',
  preparePrefs: 'sessionPreparePrefs',
  check: 'sessionCheck',
  openChecked: 'sessionOpenChecked',
  prepareHeld: 'sessionPrepareHeld',
  preparedText: 'sessionPreparedText',
  prepareCommitHeld: 'sessionPrepareCommitHeld',
  preparePrefsHeld: 'sessionPreparePrefsHeld',
  documentText: 'sessionDocumentText',
  lastChanges: 'sessionLastChanges',
  reopen: 'sessionReopen',
} as const;

/** The core functions of volumes; without them every year stays live. */
export const VOLUME_FUNCTIONS = {
  plan: 'planVolumeMoves',
  moveYear: 'moveYear',
  applyChanges: 'applyVolumeChanges',
  withVolume: 'documentWithVolume',
  validate: 'validateVolume',
  index: 'vaultVolumes',
  forDate: 'volumeForDate',
  run: 'execOp',
} as const;

type Call = <T>(name: string, ...args: unknown[]) => T;
type CallText = (name: string, ...args: unknown[]) => string;
type CallArgsText = <T>(name: string, argsText: string) => T;
type LendText = <T>(name: string, args: unknown[], use: (bytes: Uint8Array) => T) => T;
type CallWithDocument = <T>(name: string, bytes: Uint8Array, ...rest: unknown[]) => T;

const decoder = new TextDecoder();

export const coreRules = (call: Call = callCore): DocumentRules => ({
  checkDocument(document, kind) {
    call(CORE_FUNCTIONS.checkDocument, document, kind);
  },
  openVault: (document, kind) => call<VaultDocument>(CORE_FUNCTIONS.openVault, document, kind),
  seedVault: () => call<VaultDocument>(CORE_FUNCTIONS.seedVault),
});

type Rec = Record<string, unknown> & { id: string };

/** The document a commit batch writes: by identifier, replaced entries keep their place. */
export function applyBatch(document: VaultDocument, batch: CommitBatch): VaultDocument {
  const next = structuredClone(document);
  const recs = new Map((next.recs as Rec[] | undefined)?.map((rec) => [rec.id, rec]) ?? []);
  for (const rec of (batch.put ?? []) as Rec[]) recs.set(rec.id, structuredClone(rec));
  for (const id of batch.del ?? []) recs.delete(id);
  const bodies = new Map(next.bodies ?? []);
  for (const [id, text] of batch.bodies ?? []) bodies.set(id, text);
  for (const id of batch.delBodies ?? []) bodies.delete(id);
  next.recs = [...recs.values()];
  next.bodies = [...bodies.entries()];
  next.activity = [...(next.activity ?? []), ...structuredClone(batch.activity ?? [])];
  next.meta = { ...next.meta, ...structuredClone(batch.meta ?? {}) };
  return next;
}

/**
 * The engine over the loaded core (`loadCore` must have finished). `call`
 * is replaceable for tests that run the Node build of the same module.
 */
export function createCoreEngine(
  call: Call = callCore,
  offered?: ReadonlySet<string>,
  callText: CallText = call === callCore ? callCoreText : (name, ...args) => call<string>(name, ...args),
  callArgsText: CallArgsText = call === callCore
    ? callCoreArgsText
    : <T>(name: string, argsText: string) => call<T>(name, ...(JSON.parse(argsText) as unknown[])),
  lendText: LendText = call === callCore
    ? lendCoreText
    : <T>(name: string, args: unknown[], use: (bytes: Uint8Array) => T) =>
        use(new TextEncoder().encode(callText(name, ...args))),
  callWithDocument: CallWithDocument = call === callCore
    ? callCoreWithDocument
    : <T>(name: string, bytes: Uint8Array, ...rest: unknown[]) =>
        callArgsText<T>(name, `[${decoder.decode(bytes)}${rest.map((value) => `,${JSON.stringify(value)}`).join('')}]`),
): VaultEngine {
  const functions = offered ?? new Set(call<string[]>('functions'));
  // Prepared documents cross as text, not as a JSON string inside the answer.
  const holdsText = functions.has(OPTIONAL_CORE_FUNCTIONS.prepareHeld) && functions.has(OPTIONAL_CORE_FUNCTIONS.preparedText);
  // The core's prepared text, lent where it lies for as long as it is pending.
  let preparation = 0;
  const heldBytes = (): DocumentBytes => {
    const mine = ++preparation;
    return {
      lend: (use) => {
        if (mine !== preparation || !preparedChanges) throw new Error('The prepared document is no longer held.');
        return lendText(OPTIONAL_CORE_FUNCTIONS.preparedText, [], use);
      },
    };
  };
  const rules = coreRules(call);
  let kind = 'time';

  // One view object per revision, so that publishing an unchanged state does
  // not count as a change.
  let view: VaultStateView | null = null;
  const viewOf = (rev: number): VaultStateView => {
    if (!view || view.rev !== rev) view = Object.freeze({ rev });
    return view;
  };
  const refresh = () => viewOf(call<number>(CORE_FUNCTIONS.rev));

  // A document prepared on this side (commit or preferences) waiting to be adopted.
  let staged: { document: VaultDocument; prefsOnly: boolean } | null = null;
  const stage = (next: VaultDocument, prefsOnly: boolean): DocumentBytes => {
    rules.checkDocument(next, kind);
    preparedChanges = false;
    staged = { document: next, prefsOnly };
    return documentBytesOf(JSON.stringify(next));
  };

  // Reads of the whole document, cached until the held document changes. No
  // text of it is kept on this side: the core writes it when it is read.
  // A document read this way and passed back to a core function refers to
  // the held vault for as long as the core holds that very revision.
  let cached: VaultDocument | null = null;
  const keep = (document: VaultDocument): VaultDocument => {
    cached = document;
    const rev = view?.rev;
    if (call === callCore && rev !== undefined) {
      referToHeld(document, () => (cached === document && prefs === null && view?.rev === rev ? { heldRev: rev } : null));
    }
    return document;
  };
  // While a save is pending the core holds the prepared document, which is
  // not stored yet, and refuses to show it: readers then get the committed
  // one. Its bytes are kept when a preparation starts and no reader has the
  // document yet (a copy of the text, parsed only if someone reads it).
  let committed: Uint8Array | null = null;
  const held = (): VaultDocument => {
    if (cached) return cached;
    if (committed) {
      const text = committed;
      committed = null;
      return keep(JSON.parse(decoder.decode(text)) as VaultDocument);
    }
    return keep(
      functions.has(OPTIONAL_CORE_FUNCTIONS.documentText)
        ? lendText(OPTIONAL_CORE_FUNCTIONS.documentText, [], (bytes) => JSON.parse(decoder.decode(bytes)) as VaultDocument)
        : call<VaultDocument>(CORE_FUNCTIONS.document),
    );
  };
  // After an adopted change: the copy read before it, brought up to date from
  // the change alone when the core can tell it, else dropped to be read again.
  const followAdopted = (): void => {
    const before = cached;
    cached = null;
    if (!before || !functions.has(OPTIONAL_CORE_FUNCTIONS.lastChanges)) return;
    const changes = call<HeldChanges | null>(OPTIONAL_CORE_FUNCTIONS.lastChanges);
    const after = changes && withChanges(before, changes);
    if (after) keep(after);
  };
  const keepCommitted = (): void => {
    committed = null;
    if (cached) return;
    try {
      if (functions.has(OPTIONAL_CORE_FUNCTIONS.documentText)) {
        committed = lendText(OPTIONAL_CORE_FUNCTIONS.documentText, [], (bytes) => bytes.slice());
      } else {
        keep(call<VaultDocument>(CORE_FUNCTIONS.document));
      }
    } catch {
      // Nothing open, or an earlier preparation still pending (the core
      // drops it): there is no committed document to keep.
    }
  };
  // Whether the pending preparation (held by the core) changes the document;
  // a preparation this side holds is `staged`.
  let preparedChanges = false;
  const prepared = (holds: boolean): void => {
    staged = null;
    preparedChanges = holds;
  };
  /** Before the core prepares: what readers see until it is adopted or discarded. */
  const beginPreparation = (): void => {
    prepared(false);
    keepCommitted();
  };

  // Preferences saved since the core opened its document, and the JSON text of
  // the preferences the core holds. `prefs` is the document's last field, so
  // the core's text ends with them and the saved ones can be put in their place.
  let prefs: Record<string, unknown> | null = null;
  let corePrefsText: string | null = null;
  const withPrefs = (document: DocumentBytes): DocumentBytes => {
    if (prefs === null) return document;
    const text = document.lend((bytes) => decoder.decode(bytes));
    corePrefsText ??= JSON.stringify(held().prefs ?? {});
    const tail = `,"prefs":${corePrefsText}}`;
    if (text.endsWith(tail)) return documentBytesOf(`${text.slice(0, -tail.length)},"prefs":${JSON.stringify(prefs)}}`);
    const parsed = JSON.parse(text) as VaultDocument;
    parsed.prefs = prefs;
    return documentBytesOf(JSON.stringify(parsed));
  };
  // The held document as readers see it: shared, never copied (it can be
  // megabytes), with the preferences saved since it was opened.
  const shared = (): VaultDocument => (prefs === null ? held() : { ...held(), prefs });
  const current = (): VaultDocument => structuredClone(shared());

  // The last document the core checked and kept for opening: its token, the
  // value checked and, when it was checked by value, its JSON text. Opening
  // that value, or a document with the same text, opens the kept one.
  let checked: { token: number; text: string | null; document: unknown } | null = null;
  const canCheck = functions.has(OPTIONAL_CORE_FUNCTIONS.check) && functions.has(OPTIONAL_CORE_FUNCTIONS.openChecked);
  const checkDocument = (document: unknown, checkKind: string): void => {
    if (!canCheck) return rules.checkDocument(document, checkKind);
    checked = null;
    // The document's text is written once: as the call's argument and as the
    // text a later open compares with.
    const text = (JSON.stringify(document) as string | undefined) ?? 'null';
    const token = callArgsText<number | null>(OPTIONAL_CORE_FUNCTIONS.check, `[${text},${JSON.stringify(checkKind)}]`);
    if (token !== null) checked = { token, text, document };
  };
  // The bytes are one JSON value (they were parsed into `document`); the
  // core reads them as they are.
  const checkDocumentBytes = (bytes: Uint8Array, document: unknown, checkKind: string): void => {
    if (!canCheck) return rules.checkDocument(document, checkKind);
    checked = null;
    const token = callWithDocument<number | null>(OPTIONAL_CORE_FUNCTIONS.check, bytes, checkKind);
    if (token !== null) checked = { token, text: null, document };
  };
  /** Opens the kept document when it is this one; false when it is not kept. */
  const openChecked = (document: VaultDocument): boolean => {
    const kept = checked;
    checked = null;
    if (!kept || (kept.document !== document && (kept.text === null || JSON.stringify(document) !== kept.text))) {
      return false;
    }
    try {
      call(OPTIONAL_CORE_FUNCTIONS.openChecked, kept.token);
    } catch {
      return false; // no longer kept (another check came first): open it as given
    }
    return true;
  };

  const session: VaultSession = {
    open: (document, openKind) => {
      kind = openKind;
      cached = staged = view = prefs = corePrefsText = committed = null;
      preparedChanges = false;
      if (!openChecked(document)) call(CORE_FUNCTIONS.open, document, openKind);
      return refresh();
    },
    ...(functions.has(OPTIONAL_CORE_FUNCTIONS.reopen)
      ? {
          reopen: (document: VaultDocument, openKind: string) => {
            call(OPTIONAL_CORE_FUNCTIONS.reopen, document, openKind);
            kind = openKind;
            cached = staged = view = prefs = corePrefsText = committed = checked = null;
            preparedChanges = false;
            return refresh();
          },
        }
      : {}),
    prepare: (request: OpRequest): Prepared => {
      beginPreparation();
      if (holdsText) {
        const kept = call<{ result: OpResult; document: true | null }>(OPTIONAL_CORE_FUNCTIONS.prepareHeld, request);
        prepared(kept.document === true);
        return { result: kept.result, document: kept.document ? withPrefs(heldBytes()) : null };
      }
      const answer = call<{ result: OpResult; document: string | null }>(CORE_FUNCTIONS.prepare, request);
      const text = answer.document ?? null;
      prepared(text !== null);
      return { result: answer.result, document: text === null ? null : withPrefs(documentBytesOf(text)) };
    },
    prepareCommit: (batch: CommitBatch) => {
      beginPreparation();
      if (holdsText && functions.has(OPTIONAL_CORE_FUNCTIONS.prepareCommitHeld)) {
        call(OPTIONAL_CORE_FUNCTIONS.prepareCommitHeld, batch);
        prepared(true);
        return withPrefs(heldBytes());
      }
      if (functions.has(OPTIONAL_CORE_FUNCTIONS.prepareCommit)) {
        const text = callText(OPTIONAL_CORE_FUNCTIONS.prepareCommit, batch);
        prepared(true);
        return withPrefs(documentBytesOf(text));
      }
      return stage(applyBatch(current(), batch), false);
    },
    // With the core's function the core holds the preferences: they are in
    // every document it prepares from then on, and none are kept here.
    preparePrefs: (next) => {
      beginPreparation();
      if (holdsText && functions.has(OPTIONAL_CORE_FUNCTIONS.preparePrefsHeld)) {
        call(OPTIONAL_CORE_FUNCTIONS.preparePrefsHeld, next);
        prepared(true);
        return heldBytes();
      }
      if (functions.has(OPTIONAL_CORE_FUNCTIONS.preparePrefs)) {
        const text = callText(OPTIONAL_CORE_FUNCTIONS.preparePrefs, next);
        prepared(true);
        return documentBytesOf(text);
      }
      return stage({ ...current(), prefs: structuredClone(next) }, true);
    },
    adopt: () => {
      const next = staged;
      staged = null;
      committed = null;
      if (next?.prefsOnly) {
        prefs = next.document.prefs ?? {};
        return refresh();
      }
      if (next) {
        cached = null;
        call(CORE_FUNCTIONS.open, next.document, kind);
        prefs = corePrefsText = null;
      } else {
        call(CORE_FUNCTIONS.adopt);
        const changed = preparedChanges;
        preparedChanges = false;
        refresh();
        // A preparation that changed nothing leaves the held document as it was.
        if (changed) followAdopted();
      }
      return refresh();
    },
    discard: () => {
      preparedChanges = false;
      committed = null;
      if (staged) staged = null;
      else call(CORE_FUNCTIONS.discard);
    },
    journal: (txId) => call<OpResult | null>(CORE_FUNCTIONS.journal, txId) ?? undefined,
    document: shared,
    body: (id) => held().bodies?.find(([key]) => key === id)?.[1],
    activity: (subject, n): ActivityEntry[] =>
      (held().activity ?? [])
        .filter((entry) => entry.subject === subject)
        .slice(-n)
        .reverse(),
    activityCount: () => held().activity?.length ?? 0,
    close: () => {
      checked = cached = staged = view = prefs = corePrefsText = committed = null;
      preparedChanges = false;
      call(CORE_FUNCTIONS.close);
    },
  };

  // A document given as lent bytes crosses as those bytes; one given as a
  // value is written out once.
  const withDocument = <T>(name: string, live: DocumentBytes | VaultDocument, ...rest: unknown[]): T =>
    'lend' in live && typeof live.lend === 'function'
      ? // A copy: the lent bytes may lie in the core's memory, which the call can grow.
        callWithDocument<T>(name, (live as DocumentBytes).lend((bytes) => bytes.slice()), ...rest)
      : callArgsText<T>(name, `[${JSON.stringify(live)}${rest.map((value) => `,${JSON.stringify(value)}`).join('')}]`);
  const volumes: VolumeRules | undefined = Object.values(VOLUME_FUNCTIONS).every((name) => functions.has(name))
    ? {
        plan: (live, currentYear) => withDocument<MovePlan>(VOLUME_FUNCTIONS.plan, live, currentYear),
        moveYear: (live, year, existing, extra = []) =>
          withDocument<VolumeWrite>(VOLUME_FUNCTIONS.moveYear, live, year, existing, extra),
        applyChanges: (live, volume, changes) =>
          withDocument<VolumeWrite>(VOLUME_FUNCTIONS.applyChanges, live, volume, changes),
        withVolume: (live, volume) => withDocument<VaultDocument>(VOLUME_FUNCTIONS.withVolume, live, volume),
        validateVolume: (volume, live) => {
          call(VOLUME_FUNCTIONS.validate, volume, live);
        },
        index: (live) => (live.volumes === undefined ? [] : call<VolumeIndexEntry[]>(VOLUME_FUNCTIONS.index, live)),
        forDate: (live, date) =>
          live.volumes === undefined ? null : call<string | null>(VOLUME_FUNCTIONS.forDate, live, date),
        ...(functions.has('sessionReadVolume') && functions.has('sessionForgetVolume')
          ? {
              read: (key: string, volume: VaultDocument) => void call('sessionReadVolume', key, volume),
              forget: (key: string) => void call('sessionForgetVolume', key),
            }
          : {}),
        run: (document, request, journal) =>
          call<{ result: OpResult }>(VOLUME_FUNCTIONS.run, document, request, journal).result,
        held: () => ({
          lend: (use) =>
            functions.has(OPTIONAL_CORE_FUNCTIONS.documentText)
              ? lendText(OPTIONAL_CORE_FUNCTIONS.documentText, [], use)
              : use(new TextEncoder().encode(JSON.stringify(shared()))),
        }),
      }
    : undefined;

  return {
    ...rules,
    checkDocument,
    checkDocumentBytes,
    ...(volumes ? { volumes } : {}),
    session,
    opDef: (name) => call<OpDefinition | null>(CORE_FUNCTIONS.opDef, name) ?? undefined,
    newKey: () => call<string>(CORE_FUNCTIONS.newKey),
  };
}
