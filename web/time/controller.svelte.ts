// The time page's state and actions. Views read the core's view models from
// here and call its actions; every write goes through the pipeline quietly,
// one at a time, with its failure kept as the page error.
import { untrack } from 'svelte';
import { isOpError } from '../engine/core';
import type { OpResult, VaultDocument } from '../engine/types';
import type { TimeWorkspace } from '../workspace/time-page/time-page';
import { messages as storeMessages } from '../store/db';
import { EntryEditor, DRAFT_LIMIT, editorDraftOf, editorMessages } from './editor.svelte';
import { lastComputed } from './last-computed';
import { VolumeReader } from '../store/volume-reader.svelte';
import { withWords, wordsOf } from './log-time';
import {
  entryById,
  messageOf,
  tagsOf,
  timeCore,
  type EntryPreview,
  type PageModel,
  type PageParams,
  type ReviewModel,
} from './model';

export const DRAFT_PREF = 'velto.timeDraft';
/**
 * The open editor's fields, kept only when its save was refused because
 * another window changed the vault: the reload that follows carries them, and
 * the next page opens the editor with them again.
 */
export const EDITOR_DRAFT_PREF = 'velto.editorDraft';

export const pageMessages = {
  couldNotSave: 'Could not save. Your draft is still here.',
  stillSaving: 'An entry is still saving. Try again.',
  blankProject: 'Give the project a name.',
} as const;

export interface TimerDraft {
  desc: string;
  project: string;
  tags: string;
  /** null: billable follows the project, as it does for a timer started from outside. */
  billable: boolean | null;
}

export interface StartValues {
  /** The row a Continue came from, for its refusal. */
  from?: string;
  desc: string;
  project: string;
  tags: string[];
  /** null: the core decides from the project. */
  billable: boolean | null;
}

/** Where a refusal is shown: at the control that caused it. */
export type ErrorPlace = '' | 'composer' | 'projects' | 'editor' | `row:${string}`;

const uuid = () => crypto.randomUUID();

function storedDraft(value: unknown): TimerDraft | null {
  if (!value || typeof value !== 'object') return null;
  const v = value as Record<string, unknown>;
  return {
    desc: typeof v.desc === 'string' ? v.desc : '',
    project: typeof v.project === 'string' ? v.project : '',
    tags: typeof v.tags === 'string' ? v.tags : '',
    billable: typeof v.billable === 'boolean' ? v.billable : null,
  };
}

/** A vault that is not open (locked, or closed meanwhile) shows no page and no error. */
function locked(error: unknown): boolean {
  return isOpError(error) && error.code === 'locked';
}

export class TimeController {
  readonly ws: TimeWorkspace;
  readonly #place: () => { view: string; project: string };

  // Composer
  desc = $state('');
  project = $state('');
  tags = $state('');
  /** The Billable box as the person set it; null until they do, and then it follows the project. */
  billable = $state<boolean | null>(null);

  /** Naive milliseconds of the app clock, refreshed every second. */
  naiveNow = $state(0);
  busy = $state(false);
  error = $state('');
  /** The control whose action the error refused ('' for the page as a whole). */
  errorAt = $state<ErrorPlace>('');
  query = $state('');
  projectFilter = $state('');
  // Empty week, from and to follow the app clock's day: this week's Monday
  // and today, as the core fills them in.
  week = $state('');
  from = $state('');
  to = $state('');
  newProjectName = $state('');
  readonly editor = new EntryEditor();

  constructor(ws: TimeWorkspace, place: () => { view: string; project: string }) {
    this.ws = ws;
    this.#place = place;
    this.naiveNow = ws.clock.now();
    this.epochNow = ws.clock.epoch();
    const draft = storedDraft(ws.prefs.get(DRAFT_PREF));
    if (draft) Object.assign(this, draft);
  }

  /** Opens the editor a reload carried over, once; the kept draft is then let go. */
  resumeEditor(): void {
    const kept = editorDraftOf(this.ws.prefs.get(EDITOR_DRAFT_PREF));
    if (this.ws.prefs.get(EDITOR_DRAFT_PREF) != null) void this.ws.prefs.set(EDITOR_DRAFT_PREF, null);
    if (!kept || this.editor.open) return;
    const entry = kept.id && this.doc ? entryById(this.doc, kept.id) : undefined;
    this.editor.load(entry, { project: this.selectedProject, today: this.today, now: this.epochNow });
    this.editor.restore(kept);
    if (kept.id && !entry) {
      this.error = editorMessages.removed;
      this.errorAt = 'editor';
    }
  }

  get view(): string {
    return this.#place().view;
  }

  get selectedProject(): string {
    return this.#place().project;
  }

  /** The local calendar day; it changes once a day, not with every tick. */
  readonly today = $derived(new Date(this.naiveNow).toISOString().slice(0, 10));

  /** The app clock's instant in epoch milliseconds, refreshed with `naiveNow`. */
  epochNow = $state(0);

  /** The app clock's instant with seconds and its UTC offset. */
  instantNow(): string {
    return this.ws.clock.instant();
  }

  tick(): void {
    this.naiveNow = this.ws.clock.now();
    this.epochNow = this.ws.clock.epoch();
    if (this.#modelStale(this.epochNow)) this.#modelNow = this.epochNow;
  }

  /**
   * The clock reading the page model was last computed at. Besides the running
   * clock, every figure the page shows is whole minutes, rounded from the
   * running entry's start or from a local midnight, so none of them can change
   * before the next half-minute counted from either; until then the tick only
   * moves the running clock.
   */
  #modelNow = $state(0);
  #computedAt = 0;

  #modelStale(now: number): boolean {
    const start = this.runningStart;
    if (start === null) return false;
    const half = 30_000;
    const at = this.#computedAt;
    return Math.floor((now - start) / half) !== Math.floor((at - start) / half) || Math.floor(now / half) !== Math.floor(at / half);
  }

  /** When the running timer started, in epoch milliseconds; null with no timer running. */
  readonly runningStart = $derived.by((): number | null => {
    const start = this.model?.running?.entry.start;
    return start ? timeCore.instantMs(start) : null;
  });

  /** The running timer's clock, refreshed every second. */
  readonly elapsed = $derived.by((): string => {
    const start = this.runningStart;
    if (start === null) return '';
    return timeCore.elapsedText(Math.max(0, Math.floor((this.epochNow - start) / 1000)));
  });

  /** The open document, read again whenever the published state changes. */
  readonly doc = $derived.by((): VaultDocument | null => {
    void this.ws.app.version;
    try {
      return this.ws.backend.snapshot();
    } catch {
      return null;
    }
  });

  readonly params = $derived<PageParams>({
    view: this.view,
    selectedProject: this.selectedProject,
    projectFilter: this.projectFilter,
    query: this.query,
    week: this.week,
    from: this.from,
    to: this.to,
    today: this.today,
  });

  /** The view model for this moment, or the reason the core could not give it. */
  readonly computed = $derived.by((): { model: PageModel | null; error: string } => {
    const version = this.ws.app.version;
    void this.#modelNow;
    this.#readClosedYears(this.params);
    const now = untrack(() => this.epochNow);
    this.#computedAt = now;
    try {
      return { model: timeCore.page(version, this.params, now), error: '' };
    } catch (error) {
      return { model: null, error: locked(error) ? '' : messageOf(error) };
    }
  });

  /** The volumes of closed years this page shows days of, opened on demand. */
  readonly closedYears = new VolumeReader(() => this.ws.backend);

  /** Has the volumes holding the days the page shows opened: its week, its report range, and every year for a search. */
  #readClosedYears(params: PageParams): void {
    void this.closedYears.revision;
    try {
      if (params.week) this.closedYears.need(params.week, timeCore.addDays(params.week, 6));
      if (params.from && params.to && params.view === 'reports') this.closedYears.need(params.from, params.to);
      if (params.query) this.closedYears.need('', '', true);
    } catch {
      // A week the core cannot read: the page shows its own error.
    }
  }

  get model(): PageModel | null {
    return this.computed.model;
  }

  readonly #reviewOf = lastComputed((version: number, params: PageParams) => timeCore.review(version, params));

  /**
   * The review does not move with the clock: it follows the document, the
   * filters and the day only (`params` holds no clock reading finer than the day).
   */
  readonly review = $derived.by((): ReviewModel | null => {
    const version = this.ws.app.version;
    void this.closedYears.revision;
    const params = this.params;
    try {
      return this.#reviewOf(version, params);
    } catch {
      return null;
    }
  });

  // ---- Actions ----

  /**
   * Runs one action at a time; a failure becomes the page error, shown at the
   * control `at` names (and is passed on when asked).
   */
  async guard(action: () => Promise<void>, passOn = false, at: ErrorPlace = ''): Promise<void> {
    if (this.busy) return;
    this.busy = true;
    this.clearError();
    try {
      await action();
    } catch (error) {
      this.error = messageOf(error);
      this.errorAt = at;
      if (passOn) throw error;
    } finally {
      this.busy = false;
    }
  }

  /** The error shown at one control, or '' when the last refusal was elsewhere. */
  errorFor(at: ErrorPlace): string {
    return this.errorAt === at ? this.error : '';
  }

  clearError(): void {
    this.error = '';
    this.errorAt = '';
  }

  /** Dispatches quietly; answers the result or throws with the op's message. */
  async dispatch(op: string, args: Record<string, unknown>): Promise<OpResult> {
    let failure = '';
    const result = await this.ws.pipeline.dispatch(op, args, {
      quiet: true,
      nav: false,
      onError: (error) => {
        failure = error.message;
      },
    });
    if (!result) throw new Error(failure || pageMessages.couldNotSave);
    return result;
  }

  /**
   * What the composer's #words will do at the start: the project one names
   * (when no project is chosen) and the tags the others add.
   */
  readonly composerWords = $derived.by((): { project: string; tags: string[] } => {
    void this.ws.app.version;
    try {
      const words = wordsOf(this.desc);
      const chosen = tagsOf(this.tags);
      return {
        project: this.project === '' ? (words?.project ?? '') : '',
        tags: (words?.tags ?? []).filter((tag) => !chosen.includes(tag)),
      };
    } catch {
      return { project: '', tags: [] };
    }
  });

  /** Whether the composer's time would be billable: as set, else as its project has it. */
  readonly composerBillable = $derived.by((): boolean => {
    if (this.billable !== null) return this.billable;
    void this.ws.app.version;
    const project = this.project || this.composerWords.project;
    try {
      return project !== '' && timeCore.billableFor(project);
    } catch {
      return false;
    }
  });

  /** What the composer starts: its fields, with the #words of its text taken out. */
  #composerValues(): StartValues {
    const typed = { desc: this.desc, project: this.project, tags: tagsOf(this.tags) };
    const values = withWords(typed, wordsOf(this.desc));
    return { ...values, billable: this.billable };
  }

  startTimer(values?: StartValues, at?: ErrorPlace): Promise<void> {
    return this.guard(async () => {
      const v = values ?? this.#composerValues();
      // A kept draft is cleared in the save before the timer's own, so the
      // timer never shows as started while the draft it came from is still
      // stored. With none kept there is nothing to save.
      const clearing = this.ws.prefs.get(DRAFT_PREF) != null ? this.ws.prefs.set(DRAFT_PREF, null) : null;
      await this.dispatch('time.start', {
        id: `timeentry:${uuid()}`,
        at: this.instantNow(),
        desc: v.desc,
        ...(v.project ? { project: v.project } : {}),
        tags: v.tags,
        ...(v.billable !== null ? { billable: v.billable } : {}),
      });
      this.desc = '';
      this.tags = '';
      await clearing;
    }, false, at ?? (values?.from ? `row:${values.from}` : 'composer'));
  }

  stopTimer(): Promise<void> {
    return this.guard(async () => {
      const running = this.model?.running;
      if (!running) return;
      await this.dispatch('time.stop', { id: running.id, at: this.instantNow() });
    }, false, 'composer');
  }

  continueEntry(id: string): Promise<void> {
    const entry = this.doc && entryById(this.doc, id);
    if (!entry) return Promise.resolve();
    return this.startTimer({
      from: id,
      desc: entry.desc ?? '',
      project: entry.project ?? '',
      tags: entry.tags ?? [],
      billable: entry.billable === true,
    });
  }

  deleteEntry(id: string): Promise<void> {
    return this.guard(async () => {
      await this.dispatch('time.remove', { ids: [id] });
    }, false, `row:${id}`);
  }

  /** Selects the project in the composer, clears its description and starts the timer. */
  trackProject(id: string): Promise<void> {
    if (this.busy) return Promise.resolve();
    this.project = id;
    this.desc = '';
    return this.startTimer(undefined, 'projects');
  }

  async #createProject(): Promise<void> {
    const title = this.newProjectName.trim();
    if (title === '') throw new Error(pageMessages.blankProject);
    await this.dispatch('page.create', {
      id: `project:${uuid()}`,
      type: 'project',
      boundFolderId: `folder:${uuid()}`,
      title,
    });
    this.newProjectName = '';
  }

  createProject(): Promise<void> {
    return this.guard(() => this.#createProject(), false, 'projects');
  }

  // ---- Editor ----

  /** Opens the editor on an entry (or a new one); refused while a draft is unsaved. */
  openEditor(id?: string): boolean {
    if (this.editor.open && this.editor.dirty) {
      this.error = 'Save or cancel the open entry first.';
      this.errorAt = 'editor';
      return false;
    }
    const entry = id && this.doc ? entryById(this.doc, id) : undefined;
    if (id && !entry) return false;
    this.clearError();
    this.editor.load(entry, { project: this.selectedProject, today: this.today, now: this.epochNow });
    return true;
  }

  /**
   * What the editor's save would store, read back by the core (null while the
   * form says too little), and the sentence a quick text would be refused
   * with ('' while it reads, or while its words hold no number yet: a
   * description still being typed, not quick text).
   */
  editorPreview(): { preview: EntryPreview | null; error: string } {
    const doc = this.doc;
    const none = { preview: null, error: '' };
    if (!doc || !this.editor.open || this.editor.kind === 'running') return none;
    const quick = this.editor.quickText() && /\d/.test(this.editor.desc);
    try {
      const answer = timeCore.preview(this.editor.request(doc, () => 'timeentry:preview'), this.params);
      if (!('error' in answer)) return { preview: answer, error: '' };
      return quick ? { preview: null, error: answer.error } : none;
    } catch (error) {
      return quick ? { preview: null, error: messageOf(error) } : none;
    }
  }

  /**
   * Saves the editor. An entry longer than 12 hours or dated more than a year
   * ahead is asked about first, once: the question stays in the editor until
   * the person saves it as it is or changes it. `flushing` saves that cannot
   * ask (a change of place) fail with the question instead.
   */
  async #saveEditor(flushing = false): Promise<void> {
    const doc = this.doc;
    if (!doc) throw new Error(pageMessages.couldNotSave);
    const request = this.editor.request(doc, () => `timeentry:${uuid()}`);
    const answer = timeCore.preview(request, this.params);
    const preview = 'error' in answer ? null : answer;
    if (preview && preview.questions.length > 0 && !this.editor.confirmed(request)) {
      const question = preview.questions.join(' ');
      this.editor.ask(question, request);
      if (flushing) throw new Error(question);
      return;
    }
    const result = await this.dispatch(request.op, request.args);
    this.editor.close();
    if (preview?.savedTo) {
      const week = preview.week;
      this.ws.toasts.show(preview.savedTo, {
        ...(result.undoable ? { undoTx: result.txId } : {}),
        action: { label: 'Show', run: () => (this.week = week) },
      });
    }
  }

  saveEditor(): Promise<void> {
    return this.guard(() => this.#saveEditor(), false, 'editor');
  }

  /** The person answered the editor's question: save the entry as it is. */
  saveAsAsked(): Promise<void> {
    this.editor.confirm();
    return this.saveEditor();
  }

  /** A draft from the palette: its first 500 characters, and the editor counts as changed. */
  editorDraft(text: string): void {
    if (!this.editor.open) this.openEditor();
    this.editor.desc = text.slice(0, DRAFT_LIMIT);
    this.editor.dirty = true;
  }

  composerDraft(text: string): void {
    this.desc = text.slice(0, DRAFT_LIMIT);
  }

  // ---- Flush ----

  /** Saves what the page holds before the shell moves on; a failure keeps the shell where it is. */
  async flush(): Promise<void> {
    if (this.busy) throw new Error(pageMessages.stillSaving);
    if (this.editor.open && this.editor.dirty) {
      try {
        await this.guard(() => this.#saveEditor(true), true, 'editor');
      } catch (error) {
        // Held in this window's preferences only (that save fails too), for a reload to carry.
        if (messageOf(error) === storeMessages.conflict) void this.ws.prefs.set(EDITOR_DRAFT_PREF, this.editor.draft());
        throw error;
      }
    }
    if (this.newProjectName.trim() !== '') await this.guard(() => this.#createProject(), true, 'projects');
    const draft: TimerDraft = { desc: this.desc, project: this.project, tags: this.tags, billable: this.billable };
    const stored = this.ws.prefs.get(DRAFT_PREF) ?? null;
    if (JSON.stringify(draft) !== JSON.stringify(stored)) await this.ws.prefs.set(DRAFT_PREF, draft);
  }
}
