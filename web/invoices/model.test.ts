import { describe, expect, it } from 'vitest';
import {
  actionsFor,
  defaultGrouping,
  formChanges,
  formOf,
  invoiceKeyOf,
  sellerChanges,
  sellerEscape,
  sellerFormOf,
  sellerLines,
  withoutLine,
  type EditedInvoice,
  type InvoiceForm,
  type InvoiceViewLine,
  type LineForm,
  type InvoiceRecord,
  type Seller,
} from './model';
import { savePdf } from './pdf';

const record: InvoiceRecord = {
  id: 'invoice:n1',
  status: 'draft',
  number: null,
  year: 2026,
  issueDate: '2026-11-30',
  dueDate: '2026-12-30',
  printedParty: { name: 'Acme d.o.o.', address: 'Main street 1\n1000 Ljubljana' },
  vatNote: '',
};

const line = (desc: string, qtyInput: string, priceInput: string): InvoiceViewLine => ({
  desc,
  sub: '30 Nov',
  qty: Number(qtyInput.replace(',', '.')),
  unit: 'h',
  price: Number(priceInput.replace('.', '').replace(',', '.')) * 100,
  qtyText: `${qtyInput} h`,
  priceText: `${priceInput} €`,
  amountText: '',
  qtyInput,
  priceInput,
});

const draft: EditedInvoice = { invoice: record, lines: [line('Design', '1,25', '60,00'), line('Review', '0,5', '1.200,00')] };

describe('invoice places', () => {
  it.each([
    ['/invoices/draft/n1', 'n1'],
    ['/invoices/n1', 'n1'],
    ['/invoices', null],
    ['/invoices/draft', 'draft'],
    ['/invoices/draft/n1/extra', null],
    ['/time', null],
  ])('%s names %s', (path, key) => {
    expect(invoiceKeyOf(path)).toBe(key);
  });
});

describe('the draft form', () => {
  it('submits nothing when nothing changed, whitespace aside', () => {
    const form = formOf(draft);
    expect(formChanges(draft, form)).toEqual([]);
    expect(formChanges(draft, { ...form, name: ' Acme d.o.o. ', vatNote: '  ' })).toEqual([]);
  });

  it.each([
    [{ name: 'Beta s.p.' }, [{ key: 'printedParty', value: { name: 'Beta s.p.', address: 'Main street 1\n1000 Ljubljana' } }]],
    [{ name: '', address: ' ' }, [{ key: 'printedParty', value: null }]],
    [{ dueDate: '2026-12-24' }, [{ key: 'dueDate', value: '2026-12-24' }]],
    [
      { issueDate: '2027-01-04', vatNote: 'Reverse charge' },
      [
        { key: 'issueDate', value: '2027-01-04' },
        { key: 'vatNote', value: 'Reverse charge' },
      ],
    ],
  ])('%o submits %o', (typed, expected) => {
    expect(formChanges(draft, { ...formOf(draft), ...typed })).toEqual(expected);
  });

  it('fills a blank form for an invoice without a client', () => {
    expect(formOf({ ...draft, invoice: { ...record, printedParty: null, vatNote: undefined } })).toMatchObject({
      name: '',
      address: '',
      vatNote: '',
    });
  });
});

describe("a draft's lines", () => {
  // The changes after typing into some lines of the stored form.
  const typed = (lines: Record<number, Partial<LineForm>>, rest: Partial<InvoiceForm> = {}) => {
    const form = formOf(draft);
    return formChanges(draft, { ...form, ...rest, lines: form.lines.map((l, i) => ({ ...l, ...lines[i] })) });
  };

  it('shows the figures as the core gives them for editing, and sends nothing for spaces around them', () => {
    expect(formOf(draft).lines).toEqual([
      { desc: 'Design', sub: '30 Nov', unit: 'h', qty: '1,25', price: '60,00', rate: '' },
      { desc: 'Review', sub: '30 Nov', unit: 'h', qty: '0,5', price: '1.200,00', rate: '' },
    ]);
    expect(typed({ 0: { qty: ' 1,25 ' }, 1: { desc: 'Review ' } })).toEqual([]);
  });

  it('sends every line, trimmed, when one changes, and before any other field', () => {
    expect(typed({ 1: { price: ' 90 ' } }, { vatNote: 'Reverse charge' })).toEqual([
      {
        key: 'lines',
        value: [
          { desc: 'Design', sub: '30 Nov', unit: 'h', qty: '1,25', price: '60,00' },
          { desc: 'Review', sub: '30 Nov', unit: 'h', qty: '0,5', price: '90' },
        ],
      },
      { key: 'vatNote', value: 'Reverse charge' },
    ]);
  });

  it('drops a line, but never the last one', () => {
    const form = withoutLine(formOf(draft), 0);
    expect(form.lines.map((l) => l.desc)).toEqual(['Review']);
    expect(formChanges(draft, form)).toEqual([
      { key: 'lines', value: [{ desc: 'Review', sub: '30 Nov', unit: 'h', qty: '0,5', price: '1.200,00' }] },
    ]);
    expect(withoutLine(form, 0)).toBe(form);
  });
});

describe('a billed line', () => {
  // A line drafted from 127 tracked minutes under a rounding rule, with its own reduced VAT rate.
  const billed: EditedInvoice = {
    invoice: record,
    lines: [{ ...line('Design', '2,25', '60,00'), rate: 9.5, tracked: 127 }],
    tax: { rate: 22, reverseCharge: false, exempt: false, sellerVatId: '', clientVatId: 'HR123', note: '' },
  };

  it("opens with its rate as typed, its tracked minutes and the client's VAT number", () => {
    const form = formOf(billed);
    expect(form.lines[0]).toMatchObject({ rate: '9,5', tracked: 127 });
    expect(form.clientVatId).toBe('HR123');
  });

  it.each([
    ['9,5', 9.5],
    [' 22 ', 22],
    ['', undefined],
    // Not a number: sent as typed, for the core to refuse with the line's name.
    ['ten', 'ten'],
  ])('keeps the tracked minutes through an edit and sends the rate %o as %o', (rate, sent) => {
    const form = formOf(billed);
    const changes = formChanges(billed, { ...form, lines: [{ ...form.lines[0]!, price: '65', rate }] });
    const value = (changes[0]!.value as Record<string, unknown>[])[0]!;
    expect(value.tracked).toBe(127);
    expect(value.rate).toBe(sent);
    expect('rate' in value).toBe(sent !== undefined);
  });
});

describe('the lines a draft starts with', () => {
  it('gives a line per day to a project billed on each day\'s total, and a line per entry otherwise', () => {
    const cases: [string, Parameters<typeof defaultGrouping>[0], string][] = [
      ['quarter hours per day', { interval: 15, scope: 'day' }, 'day'],
      ['quarter hours per entry', { interval: 15, scope: 'entry' }, 'entry'],
      ['no rounding, per day', { interval: 0, scope: 'day' }, 'entry'],
      ['no rule', null, 'entry'],
    ];
    for (const [name, rule, expected] of cases) expect(defaultGrouping(rule), name).toBe(expected);
  });
});

describe('what an invoice offers', () => {
  it.each([
    ['draft', ['issue', 'remove']],
    ['issued', ['void']],
    ['scheduled', ['void']],
    ['void', []],
  ] as const)('%s offers %o', (status, actions) => {
    expect(actionsFor(status)).toEqual(actions);
  });

  it('prints the seller without blanks, the owner only when it differs from the name', () => {
    const seller: Seller = {
      name: 'Ana Novak s.p.',
      owner: 'Ana Novak',
      address: 'Trg 2\n\n1000 Ljubljana',
      email: '',
      phone: '',
      iban: 'SI56 1234 5678 9012 345',
      bic: '',
      taxNo: '',
      regNo: '',
    };
    expect(sellerLines(seller)).toEqual(['Ana Novak s.p.', 'Ana Novak', 'Trg 2', '1000 Ljubljana', 'IBAN SI56 1234 5678 9012 345']);
    expect(sellerLines({ ...seller, owner: seller.name, iban: '', address: '' })).toEqual(['Ana Novak s.p.']);
  });
});

describe('Save as PDF', () => {
  it('asks the host with the suggested name and answers where it saved', async () => {
    const calls: unknown[] = [];
    const host = {
      invoke: async (command: string, args?: Record<string, unknown>) => {
        calls.push([command, args]);
        return { path: '/home/ana/Downloads/invoice-3-2026 (1).pdf' };
      },
    };
    await expect(savePdf('invoice-3-2026.pdf', host)).resolves.toBe('/home/ana/Downloads/invoice-3-2026 (1).pdf');
    expect(calls).toEqual([['velto_print_pdf', { name: 'invoice-3-2026.pdf' }]]);
  });

  it('fails when the host names no file, and prints through the browser without a host', async () => {
    await expect(savePdf('x.pdf', { invoke: async () => ({}) })).rejects.toThrow('The PDF could not be saved.');
    let printed = 0;
    await expect(savePdf('x.pdf', null, () => printed++)).resolves.toBeNull();
    expect(printed).toBe(1);
  });
});

describe('your details in Settings', () => {
  it('reads a settings record without a business as blanks, and saves only what changed', () => {
    const stored = sellerFormOf({ business: { name: 'Ana Novak s.p.', address: 'Trg 2', email: 7 } });
    expect(stored).toEqual({ name: 'Ana Novak s.p.', address: 'Trg 2', email: '', iban: '' });
    expect(sellerFormOf(null)).toEqual({ name: '', address: '', email: '', iban: '' });
    expect(sellerChanges(stored, { ...stored, name: ' Ana Novak s.p. ', address: 'Trg 2\n1000 Ljubljana' })).toEqual([
      { path: 'business.address', value: 'Trg 2\n1000 Ljubljana' },
    ]);
  });

  it('asks on Escape while details are typed and not saved, and drops them on the next', () => {
    const cases: [string, Parameters<typeof sellerEscape>[0], string][] = [
      ['nothing typed', { changed: false, asking: false, saving: false, inSettings: true }, 'pass'],
      ['typed, not saved', { changed: true, asking: false, saving: false, inSettings: true }, 'ask'],
      ['asked already', { changed: true, asking: true, saving: false, inSettings: true }, 'discard'],
      ['while saving', { changed: true, asking: false, saving: true, inSettings: true }, 'pass'],
      ['from a dialog or elsewhere', { changed: true, asking: false, saving: false, inSettings: false }, 'pass'],
    ];
    for (const [name, state, expected] of cases) expect(sellerEscape(state), name).toBe(expected);
  });
});
