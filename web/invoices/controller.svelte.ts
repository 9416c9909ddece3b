// The invoice place's state and actions: the core's view of one invoice,
// the draft's form, and the ops that move it along. Writes go through the
// pipeline one at a time; a failure stays as the place's error.
import { clientVatSteps } from '../billing/model';
import { isOpError } from '../engine/core';
import { volumeIndex } from '../store/backend';
import { VolumeReader } from '../store/volume-reader.svelte';
import type { TimeWorkspace } from '../workspace/time-page/time-page';
import {
  actionsFor,
  formChanges,
  formOf,
  invoiceCore,
  withoutLine,
  type InvoiceAction,
  type InvoiceForm,
  type InvoiceView,
} from './model';

const OPS: Record<InvoiceAction, string> = {
  issue: 'invoice.issue',
  void: 'invoice.void',
  remove: 'invoice.remove',
};

function messageOf(error: unknown): string {
  return error instanceof Error && error.message ? error.message : String(error);
}

export class InvoiceController {
  readonly ws: TimeWorkspace;
  readonly #key: () => string;
  busy = $state(false);
  error = $state('');
  /** The field the last refusal named, for showing the message beside it. */
  errorField = $state('');
  form = $state<InvoiceForm>({ name: '', address: '', issueDate: '', dueDate: '', vatNote: '', clientVatId: '', lines: [] });
  #formOf = '';

  constructor(ws: TimeWorkspace, key: () => string) {
    this.ws = ws;
    this.#key = key;
  }

  get id(): string {
    return `invoice:${this.#key()}`;
  }

  /** The invoice as the core shows it, or null (with the reason) when it is gone. */
  readonly computed = $derived.by((): { view: InvoiceView | null; missing: string } => {
    const version = this.ws.app.version;
    void this.closedYears.revision;
    try {
      this.#readClosedYears();
      return { view: invoiceCore.view(version, this.id), missing: '' };
    } catch (error) {
      return { view: null, missing: isOpError(error) && error.code === 'locked' ? '' : messageOf(error) };
    }
  });

  /** The volumes holding entries of this invoice, opened so that its view shows them all. */
  readonly closedYears = new VolumeReader(() => this.ws.backend);

  #readClosedYears(): void {
    const holding = volumeIndex(this.ws.backend.snapshot()).filter((v) => v.invoices?.[this.id]);
    if (holding.length === 0) return;
    this.closedYears.need(holding[0]!.first, holding.reduce((last, v) => (v.last > last ? v.last : last), holding[0]!.last));
  }

  get view(): InvoiceView | null {
    return this.computed.view;
  }

  get actions(): InvoiceAction[] {
    return this.view ? actionsFor(this.view.status) : [];
  }

  #seller = '';

  /** A refusal for want of the seller's details goes once those details change. */
  followSeller(): void {
    const stamp = JSON.stringify(this.view?.seller ?? null);
    if (stamp === this.#seller) return;
    if (this.#seller && this.errorField === 'seller') {
      this.error = '';
      this.errorField = '';
    }
    this.#seller = stamp;
  }

  /** Takes the stored values into the form when another invoice (or a new state of it) shows. */
  syncForm(): void {
    const view = this.view;
    if (!view) return;
    const stored = formOf(view);
    const stamp = JSON.stringify(stored);
    if (stamp === this.#formOf) return;
    this.#formOf = stamp;
    this.form = stored;
  }

  get dirty(): boolean {
    const view = this.view;
    return !!view && view.editable && (formChanges(view, this.form).length > 0 || this.#clientVatChanged(view));
  }

  #clientVatChanged(view: InvoiceView, form: InvoiceForm = this.form): boolean {
    return !!view.tax && form.clientVatId.trim() !== view.tax.clientVatId;
  }

  async #dispatch(op: string, args: Record<string, unknown>, nav = false): Promise<void> {
    let failure = '';
    let field = '';
    const result = await this.ws.pipeline.dispatch(op, args, {
      nav,
      onError: (error) => {
        failure = error.message;
        field = error.field ?? '';
      },
    });
    if (!result) {
      this.errorField = field;
      throw new Error(failure || 'Could not save.');
    }
  }

  async #guard(action: () => Promise<void>): Promise<boolean> {
    if (this.busy) return false;
    this.busy = true;
    this.error = '';
    this.errorField = '';
    try {
      await action();
      return true;
    } catch (error) {
      this.error = messageOf(error);
      return false;
    } finally {
      this.busy = false;
    }
  }

  /** Drops a line from the form; it goes from the invoice when the form is saved. */
  removeLine(index: number): void {
    this.form = withoutLine(this.form, index);
  }

  async #saveForm(view: InvoiceView): Promise<void> {
    if (!view.editable) return;
    // The form follows the stored invoice as each change lands: read it first.
    const form = { ...this.form };
    for (const change of formChanges(view, form)) {
      await this.#dispatch('prop.set', { id: this.id, key: change.key, value: change.value });
    }
    if (!this.#clientVatChanged(view, form)) return;
    if (!view.invoice.project) throw new Error('This invoice has no project to keep the client with.');
    const doc = this.ws.backend.snapshot();
    const records = (doc.recs ?? []) as Record<string, unknown>[];
    const project = records.find((r) => r.id === view.invoice.project);
    if (!project) throw new Error('This invoice has no project to keep the client with.');
    const orgs = records.filter((r) => r.type === 'org').map((r) => ({ id: String(r.id), title: String(r.title ?? '') }));
    if (!project.client && form.name.trim() === '') throw new Error('Add the client before their VAT number.');
    const steps = clientVatSteps({ id: String(project.id), client: project.client }, orgs, form.name, form.clientVatId, `org:${crypto.randomUUID()}`);
    for (const step of steps) await this.#dispatch(step.op, step.args);
  }

  /** Saves every changed field of the draft's form, one undoable edit each. */
  save(): Promise<boolean> {
    return this.#guard(async () => {
      if (this.view) await this.#saveForm(this.view);
    });
  }

  /**
   * Issues, voids or removes the invoice. A draft's unsaved form is saved
   * before it is issued; removing a draft drops the edits with it.
   */
  run(action: InvoiceAction): Promise<boolean> {
    return this.#guard(async () => {
      const view = this.view;
      if (!view) return;
      if (action === 'issue') await this.#saveForm(view);
      await this.#dispatch(OPS[action], { id: this.id }, action === 'issue');
    });
  }
}
