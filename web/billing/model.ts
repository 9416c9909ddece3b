// Billing as the forms see it: the rounding rule, the VAT terms and a
// project's budget as typed, what is wrong with them (in the words the core
// uses for the same refusals, so a message reads the same wherever it comes
// from), and the op arguments a saved form sends. Budget notices: which of
// the core's notices are new to this vault. The figures themselves (billed
// minutes, used and left, tax) all come from the core.

export const INTERVALS = [0, 1, 5, 6, 10, 15, 30, 60] as const;
export const DIRECTIONS = ['up', 'nearest', 'down'] as const;
export const SCOPES = ['entry', 'day'] as const;

export type Direction = (typeof DIRECTIONS)[number];
export type Scope = (typeof SCOPES)[number];

export const billingTexts = {
  badInterval: 'Round to 1, 5, 6, 10, 15, 30 or 60 minutes, or 0 for none',
  longMinimum: 'Keep the minimum to an hour or less',
  wholeMinimum: 'Give the minimum in whole minutes',
  badVatRate: 'Give a VAT rate from 0 to 100 %',
  longVatId: 'Keep the VAT number to 40 characters',
  negativeBudget: "A budget can't be negative",
  badBudgetHours: 'Give the budget in hours, like 40 or 12:30',
  badBudgetAmount: 'Enter an amount like 1.234,56',
  badThreshold: 'Set thresholds from 1 to 1000 %',
  noBudgetValue: 'Give the budget, or choose no budget',
} as const;

export const INTERVAL_LABELS: Readonly<Record<number, string>> = {
  0: 'No rounding',
  1: '1 minute',
  5: '5 minutes',
  6: '6 minutes',
  10: '10 minutes',
  15: '15 minutes',
  30: '30 minutes',
  60: '1 hour',
};

export const DIRECTION_LABELS: Readonly<Record<Direction, string>> = {
  up: 'Up',
  nearest: 'To the nearest',
  down: 'Down',
};

export const SCOPE_LABELS: Readonly<Record<Scope, string>> = {
  entry: 'Each entry',
  day: "Each day's total per project",
};

/** A rounding rule as the core stores it. */
export interface Rule {
  interval: number;
  direction: Direction;
  scope: Scope;
  minimum: number;
}

/** The rule's fields as typed; a project's `interval` '' means "as in Settings". */
export interface RuleForm {
  interval: string;
  direction: string;
  scope: string;
  minimum: string;
}

export interface RuleErrors {
  interval?: string;
  minimum?: string;
}

const DEFAULT_RULE: Rule = { interval: 0, direction: 'up', scope: 'entry', minimum: 0 };

function asRule(value: unknown): Rule {
  const raw = (value && typeof value === 'object' ? value : {}) as Partial<Rule>;
  return {
    interval: typeof raw.interval === 'number' ? raw.interval : 0,
    direction: DIRECTIONS.includes(raw.direction as Direction) ? (raw.direction as Direction) : 'up',
    scope: SCOPES.includes(raw.scope as Scope) ? (raw.scope as Scope) : 'entry',
    minimum: typeof raw.minimum === 'number' ? raw.minimum : 0,
  };
}

/** The form a stored rule opens with; `own` false on a project shows "as in Settings". */
export function ruleFormOf(rule: unknown, own = true): RuleForm {
  const r = rule === null || rule === undefined ? DEFAULT_RULE : asRule(rule);
  return {
    interval: own ? String(r.interval) : '',
    direction: r.direction,
    scope: r.scope,
    minimum: r.minimum > 0 ? String(r.minimum) : '',
  };
}

const WHOLE = /^\d+$/;

export function checkRule(form: RuleForm): RuleErrors {
  const errors: RuleErrors = {};
  if (form.interval === '') return errors;
  if (!WHOLE.test(form.interval.trim()) || !INTERVALS.includes(Number(form.interval) as (typeof INTERVALS)[number])) {
    errors.interval = billingTexts.badInterval;
  }
  const minimum = form.minimum.trim();
  if (minimum !== '') {
    if (!WHOLE.test(minimum)) errors.minimum = billingTexts.wholeMinimum;
    else if (Number(minimum) > 60) errors.minimum = billingTexts.longMinimum;
  }
  return errors;
}

/** The `time.rounding.set` arguments of a form that passes `checkRule`; `project` omitted for the default. */
export function ruleArgs(form: RuleForm, project?: string): Record<string, unknown> {
  const target = project ? { project } : {};
  if (form.interval === '') return { ...target, interval: null };
  return {
    ...target,
    interval: Number(form.interval),
    direction: form.direction,
    scope: form.scope,
    minimum: form.minimum.trim() === '' ? 0 : Number(form.minimum.trim()),
  };
}

export function sameRuleForm(a: RuleForm, b: RuleForm): boolean {
  // With the project following Settings the other fields say nothing.
  if (a.interval === '' && b.interval === '') return true;
  return a.interval === b.interval && a.direction === b.direction && a.scope === b.scope && a.minimum.trim() === b.minimum.trim();
}

/** A VAT rate typed as "22", "9,5" or "9.5": the percent, or null when it is not one. */
export function parseVatRate(text: string): number | null {
  const match = /^(\d{1,3})(?:[.,](\d{1,2}))?$/.exec(text.trim());
  if (!match) return null;
  const rate = Number(`${match[1]}.${match[2] ?? '0'}`);
  return rate <= 100 ? rate : null;
}

/** A rate as the forms show it: 9.5 → "9,5". */
export function vatRateText(rate: number): string {
  return String(rate).replace('.', ',');
}

/** The seller's VAT in Settings. */
export interface VatForm {
  /** Under the VAT threshold: no VAT is charged. */
  exempt: boolean;
  rate: string;
  id: string;
}

export interface VatErrors {
  rate?: string;
  id?: string;
}

export function vatFormOf(settings: unknown): VatForm {
  const vat = (settings as { vat?: { rate?: unknown; id?: unknown; exempt?: unknown } } | null)?.vat;
  if (!vat) return { exempt: false, rate: '', id: '' };
  return {
    exempt: vat.exempt === true,
    rate: vat.exempt === true || typeof vat.rate !== 'number' ? '' : vatRateText(vat.rate),
    id: typeof vat.id === 'string' ? vat.id : '',
  };
}

export function checkVat(form: VatForm): VatErrors {
  const errors: VatErrors = {};
  if (!form.exempt && parseVatRate(form.rate) === null) errors.rate = billingTexts.badVatRate;
  if (form.id.trim().length > 40) errors.id = billingTexts.longVatId;
  return errors;
}

export function vatArgs(form: VatForm): Record<string, unknown> {
  const id = form.id.trim();
  return form.exempt ? { exempt: true, id } : { rate: parseVatRate(form.rate), id };
}

export function sameVatForm(a: VatForm, b: VatForm): boolean {
  return a.exempt === b.exempt && (a.exempt || a.rate.trim() === b.rate.trim()) && a.id.trim() === b.id.trim();
}

/** A project's own VAT: as in Settings, its own rate, or reverse charge. */
export type ProjectVatMode = 'default' | 'rate' | 'reverse';

export interface ProjectVatForm {
  mode: ProjectVatMode;
  rate: string;
}

export function projectVatFormOf(project: unknown): ProjectVatForm {
  const vat = (project as { vat?: { rate?: unknown; reverseCharge?: unknown } } | null)?.vat;
  if (!vat) return { mode: 'default', rate: '' };
  if (vat.reverseCharge === true) return { mode: 'reverse', rate: '' };
  return typeof vat.rate === 'number' ? { mode: 'rate', rate: vatRateText(vat.rate) } : { mode: 'default', rate: '' };
}

export function checkProjectVat(form: ProjectVatForm): VatErrors {
  return form.mode === 'rate' && parseVatRate(form.rate) === null ? { rate: billingTexts.badVatRate } : {};
}

export function projectVatArgs(project: string, form: ProjectVatForm): Record<string, unknown> {
  if (form.mode === 'reverse') return { project, reverseCharge: true };
  if (form.mode === 'rate') return { project, rate: parseVatRate(form.rate) };
  return { project };
}

export function sameProjectVat(a: ProjectVatForm, b: ProjectVatForm): boolean {
  return a.mode === b.mode && (a.mode !== 'rate' || a.rate.trim() === b.rate.trim());
}

/** A project's budget as the core stores it. */
export interface Budget {
  kind: 'hours' | 'amount';
  value: number;
  period: 'total' | 'month';
  thresholds: number[];
}

export interface BudgetForm {
  kind: 'none' | 'hours' | 'amount';
  /** Hours ("40", "12:30", "7,5") or an amount ("500,00"). */
  value: string;
  period: 'total' | 'month';
  thresholds: string;
}

export interface BudgetErrors {
  value?: string;
  thresholds?: string;
}

/** The core's money text without the sign, and its parser (cents, or null when not an amount). */
export interface Money {
  text(cents: number): string;
  parse(text: string): number | null;
}

/** Whole minutes as "12:30". */
export function hoursInput(minutes: number): string {
  return `${Math.floor(minutes / 60)}:${String(minutes % 60).padStart(2, '0')}`;
}

/** Minutes of hours typed as "40", "7,5" or "12:30"; null when it is none of these. */
export function parseBudgetHours(text: string): number | null {
  const value = text.trim();
  const clock = /^(\d+):([0-5]\d)$/.exec(value);
  if (clock) return Number(clock[1]) * 60 + Number(clock[2]);
  const hours = /^(\d+)(?:[.,](\d+))?$/.exec(value);
  if (hours) return Math.round(Number(`${hours[1]}.${hours[2] ?? '0'}`) * 60);
  return null;
}

export function budgetFormOf(project: unknown, money: Money): BudgetForm {
  const budget = (project as { budget?: Partial<Budget> } | null)?.budget;
  if (!budget || (budget.kind !== 'hours' && budget.kind !== 'amount') || typeof budget.value !== 'number') {
    return { kind: 'none', value: '', period: 'month', thresholds: '80, 100' };
  }
  return {
    kind: budget.kind,
    value: budget.kind === 'hours' ? hoursInput(budget.value) : money.text(budget.value),
    period: budget.period === 'month' ? 'month' : 'total',
    thresholds: (budget.thresholds ?? [80, 100]).join(', '),
  };
}

function budgetValue(form: BudgetForm, money: Money): number | null {
  return form.kind === 'hours' ? parseBudgetHours(form.value) : money.parse(form.value);
}

/** The thresholds typed as "80, 100": the percentages, or null when one is not from 1 to 1000. */
export function parseThresholds(text: string): number[] | null {
  const parts = text.split(/[\s,;%]+/).filter((part) => part !== '');
  if (parts.length === 0) return [80, 100];
  const out: number[] = [];
  for (const part of parts) {
    if (!WHOLE.test(part) || Number(part) < 1 || Number(part) > 1000) return null;
    out.push(Number(part));
  }
  return out;
}

export function checkBudget(form: BudgetForm, money: Money): BudgetErrors {
  const errors: BudgetErrors = {};
  if (form.kind === 'none') return errors;
  const typed = form.value.trim();
  if (typed === '') errors.value = billingTexts.noBudgetValue;
  else if (/^[-\u2212]/.test(typed)) errors.value = billingTexts.negativeBudget;
  else {
    const value = budgetValue(form, money);
    if (value === null) errors.value = form.kind === 'hours' ? billingTexts.badBudgetHours : billingTexts.badBudgetAmount;
    else if (value < 0) errors.value = billingTexts.negativeBudget;
  }
  if (parseThresholds(form.thresholds) === null) errors.thresholds = billingTexts.badThreshold;
  return errors;
}

/** The `project.budget.set` arguments of a form that passes `checkBudget`; no budget sends value 0. */
export function budgetArgs(project: string, form: BudgetForm, money: Money): Record<string, unknown> {
  if (form.kind === 'none') return { project, kind: 'hours', value: 0 };
  return {
    project,
    kind: form.kind,
    value: budgetValue(form, money),
    period: form.period,
    thresholds: parseThresholds(form.thresholds),
  };
}

export function sameBudget(a: BudgetForm, b: BudgetForm, money: Money): boolean {
  if (a.kind === 'none' || b.kind === 'none') return a.kind === b.kind;
  return (
    a.kind === b.kind &&
    a.period === b.period &&
    budgetValue(a, money) === budgetValue(b, money) &&
    JSON.stringify(parseThresholds(a.thresholds)) === JSON.stringify(parseThresholds(b.thresholds))
  );
}

/** One of the core's budget notices: a threshold a project's budget has passed in a period. */
export interface BudgetNotice {
  threshold: number;
  /** "{project}|{period}|{threshold}" */
  key: string;
  text: string;
}

export interface BudgetStatus {
  project: string;
  kind: 'hours' | 'amount';
  period: 'total' | 'month';
  used: number;
  limit: number;
  left: number;
  percent: number;
  thresholds: number[];
  crossed: number[];
  usedText: string;
  limitText: string;
  leftText: string;
  /** "12:30 left of 40:00" */
  text: string;
  notices: BudgetNotice[];
}

/** Where the vault remembers the notices it has shown. */
export const SHOWN_NOTICES_PREF = 'billing.budgetNotices';

/** The shown keys as stored; anything else reads as none. */
export function shownKeys(stored: unknown): string[] {
  return Array.isArray(stored) ? stored.filter((key): key is string => typeof key === 'string') : [];
}

/**
 * The notices to show now, and the keys to remember once they are shown.
 * Keys stay remembered when a budget goes or a use drops under a threshold
 * again, so each threshold of a period is announced once. A project that
 * passes two thresholds at once (80 and 100 % with one long entry) gets the
 * higher one's notice; both are remembered.
 */
export function freshNotices(statuses: readonly (BudgetStatus | null)[], shown: readonly string[]): { notices: BudgetNotice[]; keys: string[] } {
  const known = new Set(shown);
  const keys = [...shown];
  const notices: BudgetNotice[] = [];
  for (const status of statuses) {
    let highest: BudgetNotice | null = null;
    for (const notice of status?.notices ?? []) {
      if (known.has(notice.key)) continue;
      known.add(notice.key);
      keys.push(notice.key);
      if (!highest || notice.threshold > highest.threshold) highest = notice;
    }
    if (highest) notices.push(highest);
  }
  return { notices, keys };
}

export interface Step {
  op: string;
  args: Record<string, unknown>;
}

/**
 * The ops that give an invoice's client the VAT number `id`. The number
 * belongs to the project's client; a project without one gets the
 * organisation named as billed to (an existing one of that name, or a new
 * one with `newId`), so the number follows the client onto later invoices.
 */
export function clientVatSteps(
  project: { id: string; client?: unknown },
  orgs: readonly { id: string; title: string }[],
  billTo: string,
  id: string,
  newId: string,
): Step[] {
  const number = id.trim();
  if (typeof project.client === 'string' && project.client !== '') {
    return [{ op: 'billing.vat.set', args: { client: project.client, id: number } }];
  }
  if (number === '') return [];
  const name = billTo.trim().replace(/\s+/g, ' ');
  const known = orgs.find((org) => org.title.toLowerCase() === name.toLowerCase());
  const client = known?.id ?? newId;
  return [
    ...(known ? [] : [{ op: 'page.create', args: { id: newId, type: 'org', title: name } }]),
    { op: 'prop.set', args: { id: project.id, key: 'client', value: client } },
    { op: 'billing.vat.set', args: { client, id: number } },
  ];
}
