// Typed calls to the core's billing functions. The document is the held
// vault's snapshot, which the engine passes by reference.
import { callCore } from '../engine/core';
import type { VaultDocument } from '../engine/types';
import type { BudgetStatus, Money, Rule } from './model';

export interface RuleInForce {
  rule: Rule;
  /** "Billed in 15-minute steps, rounded up, per day"; empty when time is billed as tracked. */
  text: string;
  /** The project has a rule of its own. */
  own: boolean;
}

export const billingCore = {
  rule: (doc: VaultDocument, project?: string) =>
    callCore<RuleInForce>('billingRule', doc, ...(project ? [project] : [])),
  budget: (doc: VaultDocument, project: string, today: string, now: number) =>
    callCore<BudgetStatus | null>('budgetStatus', doc, project, today, now),
};

export const coreMoney: Money = {
  text: (cents) => callCore<string>('moneyText', cents, { noSymbol: true }),
  parse: (text) => callCore<number | null>('parseMoney', text),
};

/** The projects that have a budget and are not archived. */
export function budgetedProjects(doc: VaultDocument | null): string[] {
  const out: string[] = [];
  for (const rec of (doc?.recs ?? []) as Record<string, unknown>[]) {
    if (rec.type !== 'project' || !rec.budget) continue;
    if (rec.archived !== null && rec.archived !== undefined && rec.archived !== false) continue;
    out.push(String(rec.id));
  }
  return out;
}

/** A project's budget line ("12:30 left of 40:00"), or '' without a budget. */
export function budgetText(doc: VaultDocument | null, project: string, today: string, now: number): string {
  if (!doc) return '';
  const rec = (doc.recs ?? []).find((r) => r.id === project) as Record<string, unknown> | undefined;
  if (!rec?.budget) return '';
  try {
    return billingCore.budget(doc, project, today, now)?.text ?? '';
  } catch {
    return '';
  }
}
