// The invoice place's shapes, typed calls to the core's invoice read models,
// and the small pure rules of the place (its routes, its choices, what a form
// change submits). Every figure and text an invoice shows comes from the core.
import { callCore } from '../engine/core';

export interface PrintedParty {
  name: string;
  address: string;
}

export interface InvoiceLine {
  desc: string;
  sub: string;
  qty: number;
  unit: string;
  price: number;
  amount?: number;
  amountText: string;
  qtyText: string;
  priceText: string;
  /** The line's own VAT rate in percent, over the invoice's. */
  rate?: number;
  /** The tracked minutes a line billed by a rounding rule was drafted from. */
  tracked?: number;
  /** "2,25 h billed · 2:07 tracked" */
  trackedText?: string;
}

/** The VAT terms of an invoice: live for a draft, as issued otherwise. */
export interface TaxTerms {
  rate: number;
  reverseCharge: boolean;
  exempt: boolean;
  sellerVatId: string;
  clientVatId: string;
  note: string;
}

export interface TaxRate {
  rate: number;
  base: number;
  tax: number;
  rateText: string;
  baseText: string;
  taxText: string;
}

/** Lines, subtotal, the tax per rate and the total, as the core summed them. */
export interface InvoiceFigures {
  subtotal: number;
  rates: TaxRate[];
  tax: number;
  total: number;
  note: string;
  subtotalText: string;
  taxText: string;
  totalText: string;
}

/** A line of a stored invoice, with its hours and price as a draft's form shows them: "2,5" and "85,00". */
export interface InvoiceViewLine extends InvoiceLine {
  qtyInput: string;
  priceInput: string;
}

export type InvoiceStatus = 'draft' | 'scheduled' | 'issued' | 'void';

export interface InvoiceRecord {
  id: string;
  status: InvoiceStatus;
  number: number | null;
  year: number;
  issueDate: string;
  dueDate: string;
  printedParty: PrintedParty | null;
  vatNote?: string;
  project?: string;
}

export interface Seller {
  name: string;
  owner: string;
  address: string;
  email: string;
  phone: string;
  iban: string;
  bic: string;
  taxNo: string;
  regNo: string;
}

export interface InvoiceView {
  invoice: InvoiceRecord;
  name: string;
  title: string;
  status: InvoiceStatus;
  editable: boolean;
  route: string;
  lines: InvoiceViewLine[];
  total: number;
  totalText: string;
  roundingText: string;
  issueText: string;
  dueText: string;
  seller: Seller;
  entries: string[];
  projectName: string;
  fileName: string;
  /** Null for an invoice without VAT (a seller who never set any). */
  tax: TaxTerms | null;
  figures: InvoiceFigures;
}

export interface PreviewEntry {
  id: string;
  date: string;
  dateText: string;
  desc: string;
  minutes: number;
  billed: number;
  hoursText: string;
}

export interface InvoicePreview {
  entries: PreviewEntry[];
  ids: string[];
  lines: InvoiceLine[];
  total: number;
  totalText: string;
  hoursText: string;
  roundingText: string;
  /** The project's rounding rule in words; when set, the draft bills by it. */
  billedText: string;
  figures: InvoiceFigures;
}

export interface ProjectInvoice {
  id: string;
  name: string;
  status: InvoiceStatus;
  issueDate: string;
  total: number;
  totalText: string;
  route: string;
}

export interface EntryBilling {
  state: 'claimed' | 'locked';
  label: string;
  href: string;
  /** The refusal a change of a locked entry meets. */
  message?: string;
}

export type Grouping = 'entry' | 'day' | 'desc';

export interface PreviewParams {
  project: string;
  from: string;
  to: string;
  group: Grouping;
  round: number;
}

export const invoiceCore = {
  // The version argument makes callers recompute when the held vault changes.
  view: (_version: number, id: string) => callCore<InvoiceView>('sessionInvoiceView', id),
  preview: (_version: number, params: PreviewParams) => callCore<InvoicePreview>('sessionInvoicePreview', params),
  ofProject: (_version: number, project: string) => callCore<ProjectInvoice[]>('sessionProjectInvoices', project),
  entryBilling: (_version: number, id: string) => callCore<EntryBilling | null>('sessionEntryBilling', id),
};

export const GROUPINGS: ReadonlyArray<{ value: Grouping; label: string }> = [
  { value: 'entry', label: 'One line per entry' },
  { value: 'day', label: 'One line per day' },
  { value: 'desc', label: 'One line per description' },
];

/**
 * The lines a draft starts with: a project billed on each day's total gets a
 * line per day, so that each line's billed time is the day's, on the rule's
 * step; otherwise a line per entry.
 */
export function defaultGrouping(rule: { interval: number; scope: string } | null | undefined): Grouping {
  return rule && rule.interval > 0 && rule.scope === 'day' ? 'day' : 'entry';
}

export const ROUNDINGS: ReadonlyArray<{ value: number; label: string }> = [
  { value: 0, label: 'No rounding' },
  { value: 1, label: 'Up to the minute' },
  { value: 6, label: 'Up to 6 minutes' },
  { value: 15, label: 'Up to 15 minutes' },
  { value: 30, label: 'Up to 30 minutes' },
];

/** The invoice a location names: "/invoices/draft/{key}" or "/invoices/{key}". */
export function invoiceKeyOf(path: string): string | null {
  const match = /^\/invoices\/(?:draft\/)?([^/]+)$/.exec(path);
  return match?.[1] ?? null;
}

/** The draft or issued place of an invoice. */
export function invoiceHref(key: string, draft: boolean): string {
  return `#/invoices/${draft ? 'draft/' : ''}${encodeURIComponent(key)}`;
}

/** One line of a draft as typed: hours and price are left for the core to read. */
export interface LineForm {
  desc: string;
  sub: string;
  unit: string;
  qty: string;
  price: string;
  /** The line's own VAT rate as typed ("9,5"); '' for the invoice's. */
  rate: string;
  /** Tracked minutes, kept through edits. */
  tracked?: number;
}

/** The fields of the invoice form, as typed. */
export interface InvoiceForm {
  name: string;
  address: string;
  issueDate: string;
  dueDate: string;
  vatNote: string;
  /** The client's VAT number. */
  clientVatId: string;
  lines: LineForm[];
}

/** What the form edits: the stored invoice and its lines as the core shows them. */
export interface EditedInvoice {
  invoice: InvoiceRecord;
  lines: readonly InvoiceViewLine[];
  tax?: TaxTerms | null;
}

export function formOf({ invoice, lines, tax }: EditedInvoice): InvoiceForm {
  return {
    name: invoice.printedParty?.name ?? '',
    address: invoice.printedParty?.address ?? '',
    issueDate: invoice.issueDate,
    dueDate: invoice.dueDate,
    vatNote: invoice.vatNote ?? '',
    clientVatId: tax?.clientVatId ?? '',
    lines: lines.map((line) => ({
      desc: line.desc,
      sub: line.sub,
      unit: line.unit,
      qty: line.qtyInput,
      price: line.priceInput,
      rate: typeof line.rate === 'number' ? String(line.rate).replace('.', ',') : '',
      ...(typeof line.tracked === 'number' ? { tracked: line.tracked } : {}),
    })),
  };
}

export interface FieldChange {
  key: 'lines' | 'printedParty' | 'issueDate' | 'dueDate' | 'vatNote';
  value: unknown;
}

const trimmedLine = (line: LineForm): LineForm => ({
  ...line,
  desc: line.desc.trim(),
  qty: line.qty.trim(),
  price: line.price.trim(),
  rate: line.rate.trim(),
});

/**
 * A line as the core takes it: the rate typed "9,5" goes as 9.5 and a blank
 * one not at all; a rate that is not a number goes as typed, for the core to
 * refuse with the line's name.
 */
function storedLine(line: LineForm): Record<string, unknown> {
  const { rate, ...rest } = trimmedLine(line);
  if (rate === '') return rest;
  const number = /^\d+(?:[.,]\d+)?$/.test(rate) ? Number(rate.replace(',', '.')) : rate;
  return { ...rest, rate: number };
}

function sameLines(a: readonly LineForm[], b: readonly LineForm[]): boolean {
  const text = (lines: readonly LineForm[]) => JSON.stringify(lines.map(trimmedLine));
  return text(a) === text(b);
}

/**
 * What saving the form changes, one prop.set per field that differs from the
 * stored invoice; the name and address go together as the printed party
 * (both blank clears it). The lines go first and whole, so a line the core
 * refuses stops the save before anything else is written.
 */
export function formChanges(source: EditedInvoice, form: InvoiceForm): FieldChange[] {
  const stored = formOf(source);
  const changes: FieldChange[] = [];
  if (!sameLines(form.lines, stored.lines)) {
    changes.push({ key: 'lines', value: form.lines.map(storedLine) });
  }
  const name = form.name.trim();
  const address = form.address.trim();
  if (name !== stored.name || address !== stored.address.trim()) {
    changes.push({ key: 'printedParty', value: name === '' && address === '' ? null : { name, address } });
  }
  for (const key of ['issueDate', 'dueDate'] as const) {
    if (form[key].trim() !== stored[key]) changes.push({ key, value: form[key].trim() });
  }
  if (form.vatNote.trim() !== stored.vatNote) changes.push({ key: 'vatNote', value: form.vatNote.trim() });
  return changes;
}

/** The form without its line at `index`; an invoice keeps at least one line. */
export function withoutLine(form: InvoiceForm, index: number): InvoiceForm {
  if (form.lines.length <= 1) return form;
  return { ...form, lines: form.lines.filter((_, i) => i !== index) };
}

export type InvoiceAction = 'issue' | 'void' | 'remove';

/** The actions an invoice in this status offers, in the order they show. */
export function actionsFor(status: InvoiceStatus): InvoiceAction[] {
  if (status === 'draft') return ['issue', 'remove'];
  if (status === 'issued' || status === 'scheduled') return ['void'];
  return [];
}

/** The printed lines of the seller's block, blanks left out. */
export function sellerLines(seller: Seller): string[] {
  const lines = [seller.name, seller.owner !== seller.name ? seller.owner : '', ...seller.address.split('\n')];
  if (seller.email) lines.push(seller.email);
  if (seller.phone) lines.push(seller.phone);
  if (seller.taxNo) lines.push(`Tax number ${seller.taxNo}`);
  if (seller.iban) lines.push(`IBAN ${seller.iban}${seller.bic ? ` · BIC ${seller.bic}` : ''}`);
  return lines.map((line) => line.trim()).filter((line) => line !== '');
}

/** The address as printed lines. */
export function addressLines(address: string): string[] {
  return address
    .split('\n')
    .map((line) => line.trim())
    .filter((line) => line !== '');
}

/** The seller fields Settings edits, as settings.set paths. */
export const SELLER_FIELDS = [
  { key: 'name', label: 'Your name or business', multiline: false },
  { key: 'address', label: 'Address', multiline: true },
  { key: 'email', label: 'Email', multiline: false },
  { key: 'iban', label: 'IBAN', multiline: false },
] as const;

export type SellerForm = Record<(typeof SELLER_FIELDS)[number]['key'], string>;

/** The seller part of the settings record as the form shows it. */
export function sellerFormOf(settings: unknown): SellerForm {
  const business = (settings as { business?: Record<string, unknown> } | null)?.business ?? {};
  const form = {} as SellerForm;
  for (const field of SELLER_FIELDS) {
    const value = business[field.key];
    form[field.key] = typeof value === 'string' ? value : '';
  }
  return form;
}

/** One settings.set per seller field that changed, trimmed. */
export function sellerChanges(stored: SellerForm, form: SellerForm): { path: string; value: string }[] {
  return SELLER_FIELDS.filter((field) => form[field.key].trim() !== stored[field.key]).map((field) => ({
    path: `business.${field.key}`,
    value: form[field.key].trim(),
  }));
}

/** What an Escape pressed in Settings does to the seller's form. */
export type SellerEscape = 'ask' | 'discard' | 'pass';

/**
 * Escape closes Settings. With details typed and not saved the first press
 * asks; a press while asking drops them (and Settings closes). Presses from
 * outside Settings, from a dialog over it, or while saving are left alone.
 */
export function sellerEscape(state: { changed: boolean; asking: boolean; saving: boolean; inSettings: boolean }): SellerEscape {
  if (state.saving || !state.inSettings) return 'pass';
  if (state.asking) return 'discard';
  return state.changed ? 'ask' : 'pass';
}
