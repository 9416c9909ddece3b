// The reports panel's state: the choices beyond the page's dates, the table's
// sort, the saved reports of the vault's preferences, and the core's answers
// for them. Views read from here and call its actions.
import { untrack } from 'svelte';
import type { VaultDocument } from '../engine/types';
import type { TimeController } from '../time/controller.svelte';
import { messageOf } from '../time/model';
import {
  DEFAULT_CHOICES,
  SAVED_PREF,
  choicesOf,
  queryOf,
  renamed,
  reportsCore,
  savedReportsOf,
  withSaved,
  without,
  type ReportAnswer,
  type ReportChoices,
  type ReportQuery,
  type SavedReport,
  type TableSort,
} from './model';

export class ReportsState {
  choices = $state<ReportChoices>({ ...DEFAULT_CHOICES, projects: [], tags: [], group: ['project'] });
  sort = $state<TableSort>({ column: 'date', direction: 'asc' });
  /** The last refusal of a saved-report action, shown beside the list. */
  savedError = $state('');

  constructor(readonly ctl: TimeController) {}

  /** The dates the page's report covers (the page fills empty fields in). */
  readonly dates = $derived.by(() => {
    const report = this.ctl.model?.report;
    return { from: report?.from ?? this.ctl.from, to: report?.to ?? this.ctl.to };
  });

  readonly query = $derived.by(
    (): ReportQuery =>
      queryOf(this.choices, {
        ...this.dates,
        project: this.ctl.projectFilter,
        text: this.ctl.query,
        today: this.ctl.today,
      }),
  );

  #tableQuery: ReportQuery | null = null;

  /**
   * The query of the entries table: the report's without its grouping, kept
   * as the same object while only the grouping changes, so regrouping neither
   * asks the core for the table again nor scrolls it back to the top.
   */
  readonly tableQuery = $derived.by((): ReportQuery => {
    const next: ReportQuery = { ...this.query, group: ['project'] };
    const last = this.#tableQuery;
    if (last && JSON.stringify(last) === JSON.stringify(next)) return last;
    this.#tableQuery = next;
    return next;
  });

  /**
   * The clock the report is counted at: the page model's, so a running entry
   * moves the figures when the page's do, not on every tick.
   */
  readonly now = $derived.by((): number => {
    void this.ctl.model;
    return untrack(() => this.ctl.epochNow);
  });

  readonly doc = $derived.by((): VaultDocument | null => this.ctl.doc);

  /** The grouped report, or the core's refusal of the query. */
  readonly result = $derived.by((): { answer: ReportAnswer | null; error: string } => {
    const doc = this.doc;
    if (!doc) return { answer: null, error: '' };
    try {
      const start = performance.now();
      const answer = reportsCore.groups(doc, this.query, this.now);
      // Seen in the web view's timeline (and read by the reports benchmark).
      performance.measure('report groups', { start });
      return { answer, error: '' };
    } catch (error) {
      return { answer: null, error: messageOf(error) };
    }
  });

  get answer(): ReportAnswer | null {
    return this.result.answer;
  }

  readonly saved = $derived.by((): SavedReport[] => savedReportsOf(this.ctl.ws.prefs.get(SAVED_PREF)));

  /** Chooses a named range (or '' for custom dates) and moves the page's dates to it. */
  chooseRange(name: string): void {
    this.choices = { ...this.choices, range: name };
    if (!name) return;
    const range = reportsCore.namedRange(name, this.ctl.today);
    if (range) {
      this.ctl.from = range.from;
      this.ctl.to = range.to;
    }
  }

  /** The dates changed by hand: a named range that no longer fits them becomes custom. */
  datesMoved(): void {
    const name = this.choices.range;
    if (!name) return;
    const range = reportsCore.namedRange(name, this.ctl.today);
    const { from, to } = this.dates;
    if (!range || range.from !== from || range.to !== to) this.choices = { ...this.choices, range: '' };
  }

  set(changes: Partial<ReportChoices>): void {
    this.choices = { ...this.choices, ...changes };
  }

  /** Opens a saved report: its choices, its range resolved today (or its dates), its projects. */
  open(name: string): void {
    const report = this.saved.find((r) => r.name === name);
    if (!report) {
      this.savedError = `No saved report is called ${name}`;
      return;
    }
    this.savedError = '';
    const choices = choicesOf(report);
    if (choices.projects.length === 1) {
      this.ctl.projectFilter = choices.projects[0] ?? '';
      choices.projects = [];
    } else {
      this.ctl.projectFilter = '';
    }
    this.choices = choices;
    if (report.range) this.chooseRange(report.range);
    else {
      this.ctl.from = report.from;
      this.ctl.to = report.to;
    }
  }

  /** Saves the report on screen under `name`; answers whether it was saved. */
  async save(name: string): Promise<boolean> {
    const withPage = { ...this.choices, projects: this.query.projects };
    return this.#write((list) => withSaved(list, name, withPage, this.dates), `Saved the report ${name.trim()}`);
  }

  async rename(from: string, to: string): Promise<boolean> {
    return this.#write((list) => renamed(list, from, to), `Renamed the report ${from} to ${to.trim()}`);
  }

  async remove(name: string): Promise<boolean> {
    return this.#write((list) => without(list, name), `Deleted the report ${name}`);
  }

  /** Writes the saved list; the toast's Undo puts the list back as it was. */
  async #write(change: (list: SavedReport[]) => SavedReport[], text: string): Promise<boolean> {
    const prefs = this.ctl.ws.prefs;
    const before = prefs.get(SAVED_PREF);
    let next: SavedReport[];
    try {
      next = change(this.saved);
    } catch (error) {
      this.savedError = messageOf(error);
      return false;
    }
    this.savedError = '';
    await prefs.set(SAVED_PREF, next);
    this.ctl.ws.toasts.show(text, {
      action: { label: 'Undo', run: () => void prefs.set(SAVED_PREF, before === undefined ? undefined : before) },
    });
    return true;
  }
}
