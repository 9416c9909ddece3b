import { describe, expect, it } from 'vitest';
import {
  billingTexts,
  budgetArgs,
  budgetFormOf,
  checkBudget,
  checkProjectVat,
  checkRule,
  checkVat,
  clientVatSteps,
  freshNotices,
  parseBudgetHours,
  parseThresholds,
  parseVatRate,
  projectVatArgs,
  projectVatFormOf,
  ruleArgs,
  ruleFormOf,
  sameBudget,
  sameRuleForm,
  shownKeys,
  vatArgs,
  vatFormOf,
  type BudgetForm,
  type BudgetStatus,
  type Money,
  type RuleForm,
} from './model';

// Money as the core reads it, enough for these cases: "1.234,56" → 123456 cents.
const money: Money = {
  text: (cents) => `${Math.trunc(cents / 100)},${String(Math.abs(cents) % 100).padStart(2, '0')}`,
  parse: (text) => {
    const match = /^(-?)([\d.]+)(?:,(\d{2}))?$/.exec(text.trim());
    if (!match) return null;
    const cents = Number(match[2]!.replaceAll('.', '')) * 100 + Number(match[3] ?? 0);
    return match[1] ? -cents : cents;
  },
};

const rule = (typed: Partial<RuleForm>): RuleForm => ({ interval: '15', direction: 'up', scope: 'entry', minimum: '', ...typed });

describe('a rounding rule as typed', () => {
  it.each([
    [{ interval: '7' }, { interval: billingTexts.badInterval }],
    [{ interval: '-15' }, { interval: billingTexts.badInterval }],
    [{ interval: '0' }, {}],
    [{ interval: '60', minimum: '60' }, {}],
    [{ minimum: '61' }, { minimum: billingTexts.longMinimum }],
    [{ minimum: '7,5' }, { minimum: billingTexts.wholeMinimum }],
    [{ minimum: '-5' }, { minimum: billingTexts.wholeMinimum }],
    // A project that follows Settings has nothing of its own to check.
    [{ interval: '', minimum: 'x' }, {}],
  ])('%o is refused with %o', (typed, errors) => {
    expect(checkRule(rule(typed))).toEqual(errors);
  });

  it('sends the default without a project, a project rule with it, and following Settings as interval null', () => {
    expect(ruleArgs(rule({ scope: 'day', minimum: ' 10 ' }))).toEqual({ interval: 15, direction: 'up', scope: 'day', minimum: 10 });
    expect(ruleArgs(rule({}), 'project:a')).toEqual({ project: 'project:a', interval: 15, direction: 'up', scope: 'entry', minimum: 0 });
    expect(ruleArgs(rule({ interval: '' }), 'project:a')).toEqual({ project: 'project:a', interval: null });
  });

  it('opens a project without a rule of its own as following Settings, and sees no change there', () => {
    const stored = ruleFormOf({ interval: 15, direction: 'nearest', scope: 'day', minimum: 0 }, false);
    expect(stored.interval).toBe('');
    expect(sameRuleForm(stored, { ...stored, direction: 'down' })).toBe(true);
    expect(sameRuleForm(stored, { ...stored, interval: '15' })).toBe(false);
    expect(ruleFormOf({ interval: 6, direction: 'down', scope: 'entry', minimum: 30 })).toEqual(rule({ interval: '6', direction: 'down', minimum: '30' }));
  });
});

describe('VAT as typed', () => {
  it.each([
    ['22', 22],
    ['9,5', 9.5],
    [' 9.50 ', 9.5],
    ['0', 0],
    ['100', 100],
    ['100,01', null],
    ['9,555', null],
    ['-1', null],
    ['', null],
  ])('the rate %o reads as %o', (text, rate) => {
    expect(parseVatRate(text)).toBe(rate);
  });

  it('needs a rate unless the seller charges none, and keeps the VAT number short', () => {
    expect(checkVat({ exempt: false, rate: '', id: '' })).toEqual({ rate: billingTexts.badVatRate });
    expect(checkVat({ exempt: true, rate: 'x', id: '' })).toEqual({});
    expect(checkVat({ exempt: false, rate: '22', id: 'S'.repeat(41) })).toEqual({ id: billingTexts.longVatId });
    expect(vatArgs({ exempt: false, rate: '9,5', id: ' SI123 ' })).toEqual({ rate: 9.5, id: 'SI123' });
    expect(vatArgs({ exempt: true, rate: '22', id: '' })).toEqual({ exempt: true, id: '' });
    expect(vatFormOf({ vat: { rate: 9.5, id: 'SI1', exempt: false } })).toEqual({ exempt: false, rate: '9,5', id: 'SI1' });
  });

  it("sends a project's own rate, reverse charge, or back to Settings", () => {
    expect(projectVatArgs('project:a', { mode: 'rate', rate: '9,5' })).toEqual({ project: 'project:a', rate: 9.5 });
    expect(projectVatArgs('project:a', { mode: 'reverse', rate: '22' })).toEqual({ project: 'project:a', reverseCharge: true });
    expect(projectVatArgs('project:a', { mode: 'default', rate: '22' })).toEqual({ project: 'project:a' });
    expect(checkProjectVat({ mode: 'rate', rate: '120' })).toEqual({ rate: billingTexts.badVatRate });
    expect(projectVatFormOf({ vat: { reverseCharge: true } }).mode).toBe('reverse');
  });
});

describe('a budget as typed', () => {
  const budget = (typed: Partial<BudgetForm>): BudgetForm => ({ kind: 'hours', value: '40', period: 'month', thresholds: '80, 100', ...typed });

  it.each([
    ['40', 2400],
    ['12:30', 750],
    ['7,5', 450],
    ['0:45', 45],
    ['12:75', null],
    ['40h', null],
  ])('hours %o are %o minutes', (text, minutes) => {
    expect(parseBudgetHours(text)).toBe(minutes);
  });

  it.each([
    [{ value: '-5' }, { value: billingTexts.negativeBudget }],
    [{ kind: 'amount' as const, value: '-500,00' }, { value: billingTexts.negativeBudget }],
    [{ value: 'lots' }, { value: billingTexts.badBudgetHours }],
    [{ kind: 'amount' as const, value: 'lots' }, { value: billingTexts.badBudgetAmount }],
    [{ value: '' }, { value: billingTexts.noBudgetValue }],
    [{ thresholds: '0, 100' }, { thresholds: billingTexts.badThreshold }],
    [{ thresholds: '80, 1001' }, { thresholds: billingTexts.badThreshold }],
    [{ thresholds: '50 %, 1000 %' }, {}],
    [{ kind: 'none' as const, value: '-5', thresholds: '0' }, {}],
  ])('%o is refused with %o', (typed, errors) => {
    expect(checkBudget(budget(typed), money)).toEqual(errors);
  });

  it('sends minutes or cents with the period and thresholds; no budget sends 0, which removes it', () => {
    expect(budgetArgs('project:a', budget({}), money)).toEqual({ project: 'project:a', kind: 'hours', value: 2400, period: 'month', thresholds: [80, 100] });
    expect(budgetArgs('project:a', budget({ kind: 'amount', value: '1.500,00', period: 'total', thresholds: '' }), money)).toEqual({
      project: 'project:a',
      kind: 'amount',
      value: 150000,
      period: 'total',
      thresholds: [80, 100],
    });
    expect(budgetArgs('project:a', budget({ kind: 'none' }), money)).toEqual({ project: 'project:a', kind: 'hours', value: 0 });
  });

  it('reads a stored budget back as typed, and "40" as the same budget as "40:00"', () => {
    const stored = budgetFormOf({ budget: { kind: 'hours', value: 2400, period: 'month', thresholds: [50, 100] } }, money);
    expect(stored).toEqual(budget({ value: '40:00', thresholds: '50, 100' }));
    expect(sameBudget(stored, { ...stored, value: '40', thresholds: '50,100' }, money)).toBe(true);
    expect(sameBudget(stored, { ...stored, period: 'total' }, money)).toBe(false);
    expect(budgetFormOf({}, money).kind).toBe('none');
    expect(parseThresholds('')).toEqual([80, 100]);
  });
});

describe('budget notices', () => {
  const status = (project: string, crossed: number[], period = '2027-01'): BudgetStatus => ({
    project,
    kind: 'hours',
    period: 'month',
    used: 0,
    limit: 2400,
    left: 0,
    percent: 0,
    thresholds: [80, 100],
    crossed,
    usedText: '',
    limitText: '',
    leftText: '',
    text: '',
    notices: crossed.map((threshold) => ({ threshold, key: `${project}|${period}|${threshold}`, text: `${project} ${threshold}` })),
  });

  it('gives each threshold of a period once, and the higher one when two pass at once', () => {
    const first = freshNotices([status('a', [80])], []);
    expect(first.notices.map((n) => n.text)).toEqual(['a 80']);
    expect(first.keys).toEqual(['a|2027-01|80']);
    // Shown already: nothing again, however often the figures are read.
    expect(freshNotices([status('a', [80])], first.keys).notices).toEqual([]);

    const both = freshNotices([status('b', [80, 100]), status('a', [80, 100])], first.keys);
    expect(both.notices.map((n) => n.text)).toEqual(['b 100', 'a 100']);
    expect(both.keys).toEqual(['a|2027-01|80', 'b|2027-01|80', 'b|2027-01|100', 'a|2027-01|100']);
  });

  it('starts again in a new month and keeps what a removed budget gave', () => {
    const given = ['a|2027-01|80'];
    expect(freshNotices([status('a', [80], '2027-02')], given).notices.map((n) => n.key)).toEqual(['a|2027-02|80']);
    expect(freshNotices([null], given).keys).toEqual(given);
    expect(shownKeys(['a|total|80', 3, null])).toEqual(['a|total|80']);
    expect(shownKeys('a')).toEqual([]);
  });
});

describe("the client's VAT number", () => {
  const orgs = [{ id: 'org:acme', title: 'Acme d.o.o.' }];

  it("goes to the project's client", () => {
    expect(clientVatSteps({ id: 'project:a', client: 'org:beta' }, orgs, 'Acme d.o.o.', ' SI1 ', 'org:new')).toEqual([
      { op: 'billing.vat.set', args: { client: 'org:beta', id: 'SI1' } },
    ]);
  });

  it('links the organisation billed to, or makes it, when the project has no client', () => {
    expect(clientVatSteps({ id: 'project:a' }, orgs, ' acme  d.o.o.', 'HR9', 'org:new')).toEqual([
      { op: 'prop.set', args: { id: 'project:a', key: 'client', value: 'org:acme' } },
      { op: 'billing.vat.set', args: { client: 'org:acme', id: 'HR9' } },
    ]);
    expect(clientVatSteps({ id: 'project:a' }, orgs, 'Beta GmbH', 'DE1', 'org:new')).toEqual([
      { op: 'page.create', args: { id: 'org:new', type: 'org', title: 'Beta GmbH' } },
      { op: 'prop.set', args: { id: 'project:a', key: 'client', value: 'org:new' } },
      { op: 'billing.vat.set', args: { client: 'org:new', id: 'DE1' } },
    ]);
    expect(clientVatSteps({ id: 'project:a' }, orgs, 'Beta GmbH', ' ', 'org:new')).toEqual([]);
  });
});
