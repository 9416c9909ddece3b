// Billing in the built interface: a project billed in quarter hours drafts
// invoice lines that say both the billed and the tracked time (and an issued
// invoice keeps them when the rule changes); a month budget shows what is
// left in the sheet and the sidebar and gives one notice at 80 %; VAT at two
// rates on one invoice, and reverse charge, kept once issued. Wrong values
// are refused at the field that holds them.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { axeViolations, shoot, startApp } from '../app/harness.mjs';
import { createProject, editor, go, openTime, setClock } from '../time/page.mjs';

let app;

before(async () => {
  app = await startApp();
});

after(async () => {
  await app?.close();
});

const sheetDialog = (tab) => tab.getByRole('dialog', { name: 'Project settings' });
const invoiceSheet = (tab) => tab.locator('.invoice-place .layout .invoice-sheet');

async function openSheet(tab, title) {
  await go(tab, '#/time?view=projects');
  await tab.getByRole('button', { name: `Settings for ${title}` }).click();
  return sheetDialog(tab);
}

async function saveSheet(tab) {
  await sheetDialog(tab).getByRole('button', { name: 'Save changes' }).click();
  await sheetDialog(tab).waitFor({ state: 'detached' });
}

async function logBillable(tab, project, desc, duration, date) {
  await go(tab, '#/time');
  await tab.getByRole('main').getByRole('button', { name: 'Log time', exact: true }).click();
  const pane = editor(tab);
  await pane.getByLabel('Entry description').fill(desc);
  await pane.getByLabel('Entry duration').fill(duration);
  await pane.getByLabel('Entry date').fill(date);
  await pane.getByLabel('Entry project').selectOption({ label: project });
  await pane.getByLabel('Billable').check();
  await pane.getByRole('button', { name: 'Save entry' }).click();
  await pane.waitFor({ state: 'detached' });
}

/** Opens the invoice preview of a project's billable time in a range, from Reports. */
async function previewInvoice(tab, project, from, to) {
  await go(tab, '#/time?view=reports');
  await tab.getByLabel('Report from').fill(from);
  await tab.getByLabel('Report to').fill(to);
  await tab.getByLabel('Report project').selectOption({ label: project });
  await tab.getByRole('button', { name: 'Invoice billable time…' }).click();
  const preview = tab.getByRole('table', { name: 'Invoice lines preview' });
  await preview.waitFor();
  return preview;
}

async function draftInvoice(tab) {
  await tab.getByRole('button', { name: 'Draft invoice' }).click();
  await tab.waitForFunction(() => location.hash.startsWith('#/invoices/draft/'));
  await invoiceSheet(tab).waitFor();
}

/** The rows under an invoice's lines: [label, amount]. */
const footRows = (table) =>
  table.locator('tfoot tr').evaluateAll((rows) => rows.map((row) => [row.querySelector('th').textContent, row.querySelector('td').textContent]));

async function openSettings(tab) {
  await tab.getByRole('button', { name: 'Settings', exact: true }).click();
  const billing = tab.getByRole('main', { name: 'Settings' }).getByRole('region', { name: 'Billing' });
  await billing.waitFor();
  return billing;
}

async function closeSettings(tab) {
  await tab.getByRole('main', { name: 'Settings' }).locator('.back-button').click();
}

async function saveSeller(tab) {
  const seller = tab.getByRole('main', { name: 'Settings' }).getByRole('region', { name: 'Invoices' });
  await seller.getByLabel('Your name or business').fill('Ana Novak s.p.');
  await seller.getByLabel('Address').fill('Trg 2\n1230 Domžale');
  await seller.getByRole('button', { name: 'Save details' }).click();
  await seller.getByText('Saved. Invoices print these details.').waitFor();
}

async function issue(tab) {
  await tab.locator('.invoice-place').getByRole('button', { name: 'Issue', exact: true }).click();
  await tab.getByRole('button', { name: 'Issue invoice' }).click();
  await tab.waitForFunction(() => /^#\/invoices\/[^/]+$/.test(location.hash));
}

describe('billing', () => {
  it('bills a project in quarter hours up: the draft says billed and tracked time, and an issued invoice keeps it', async () => {
    const profile = await app.profile();
    try {
      const tab = await openTime(profile);
      await setClock(tab, '2027-01-06T10:00:00');
      await createProject(tab, 'Acme Website');
      const dialog = await openSheet(tab, 'Acme Website');
      await dialog.getByLabel('Hourly rate').fill('60');
      await dialog.getByLabel('Rounding interval').selectOption({ label: '15 minutes' });
      await dialog.getByLabel('Rounding direction').selectOption({ label: 'Up' });
      // A minimum over an hour is refused at its field, and nothing is saved.
      await dialog.getByLabel('Minimum per entry').fill('90');
      await dialog.getByRole('button', { name: 'Save changes' }).click();
      await dialog.getByText('Keep the minimum to an hour or less').waitFor();
      assert.equal(await dialog.getByLabel('Minimum per entry').getAttribute('aria-invalid'), 'true');
      await dialog.getByLabel('Minimum per entry').fill('');
      await saveSheet(tab);

      await logBillable(tab, 'Acme Website', 'Design', '127m', '2027-01-04');
      await logBillable(tab, 'Acme Website', 'Review', '30m', '2027-01-05');

      const preview = await previewInvoice(tab, 'Acme Website', '2027-01-04', '2027-01-05');
      // The rule decides: no rounding choice of its own, and the rule in words.
      assert.equal(await tab.getByLabel('Rounding', { exact: true }).count(), 0);
      await tab.getByText('Billed in 15-minute steps, rounded up, per entry.', { exact: false }).waitFor();
      assert.deepEqual(await preview.locator('.tracked').allTextContents(), ['2,25 h billed · 2:07 tracked', '0,5 h billed · 0:30 tracked']);
      assert.deepEqual(await preview.locator('tbody tr td:last-child').allTextContents(), ['135,00 €', '30,00 €']);
      await draftInvoice(tab);
      assert.deepEqual(await invoiceSheet(tab).locator('.tracked').allTextContents(), ['2,25 h billed · 2:07 tracked', '0,5 h billed · 0:30 tracked']);
      assert.equal(await invoiceSheet(tab).locator('tfoot td').textContent(), '165,00 €');
      await shoot(tab, 'billing-draft-billed-tracked');

      // Issued, then the project's rule goes: the invoice keeps what it billed.
      await openSettings(tab);
      await saveSeller(tab);
      await closeSettings(tab);
      const details = tab.getByRole('form', { name: 'Draft details' });
      await details.getByLabel('Bill to').fill('Acme d.o.o.');
      await details.getByRole('button', { name: 'Save changes' }).click();
      await invoiceSheet(tab).getByText('Acme d.o.o.').waitFor();
      await issue(tab);
      const invoiceHash = await tab.evaluate(() => location.hash);
      const again = await openSheet(tab, 'Acme Website');
      await again.getByLabel('Rounding interval').selectOption({ label: 'As in Settings (none)' });
      await saveSheet(tab);
      await go(tab, '#/time');
      await tab.evaluate((hash) => (location.hash = hash), invoiceHash);
      await invoiceSheet(tab).waitFor();
      assert.deepEqual(await invoiceSheet(tab).locator('.tracked').allTextContents(), ['2,25 h billed · 2:07 tracked', '0,5 h billed · 0:30 tracked']);
      assert.equal(await invoiceSheet(tab).locator('tfoot td').textContent(), '165,00 €');
      assert.deepEqual(profile.problems, []);
    } finally {
      await profile.context.close();
    }
  });

  it("shows a month budget's hours left in the sheet and the sidebar, and gives one notice at 80 %", async () => {
    const profile = await app.profile();
    try {
      const tab = await openTime(profile);
      await setClock(tab, '2027-01-29T17:00:00');
      await createProject(tab, 'Beta Shop');
      const dialog = await openSheet(tab, 'Beta Shop');
      await dialog.getByLabel('Budget kind').selectOption({ label: 'Hours' });
      await dialog.getByLabel('Budget period').selectOption({ label: 'Each month' });
      // Wrong values are refused at their fields.
      const cases = [
        ['-40', '80, 100', "A budget can't be negative"],
        ['40', '0, 100', 'Set thresholds from 1 to 1000 %'],
        ['40', '80, 1200', 'Set thresholds from 1 to 1000 %'],
      ];
      for (const [value, thresholds, message] of cases) {
        await dialog.getByLabel('Budget value').fill(value);
        await dialog.getByLabel('Budget thresholds').fill(thresholds);
        await dialog.getByRole('button', { name: 'Save changes' }).click();
        await dialog.getByText(message).waitFor();
      }
      await dialog.getByLabel('Budget value').fill('40');
      await dialog.getByLabel('Budget thresholds').fill('80, 100');
      await saveSheet(tab);

      for (const day of ['04', '05', '06']) await logBillable(tab, 'Beta Shop', 'Build', '8h', `2027-01-${day}`);
      assert.equal(await tab.getByText('Beta Shop has used 80 % of its budget', { exact: false }).count(), 0);
      await logBillable(tab, 'Beta Shop', 'Build', '8h', '2027-01-07');
      const notice = tab.getByText('Beta Shop has used 80 % of its budget · 8:00 left of 40:00', { exact: true });
      await notice.waitFor();

      await go(tab, '#/time?view=projects');
      const sidebar = tab.getByRole('navigation', { name: 'Projects' });
      await sidebar.getByText('8:00 left of 40:00').waitFor();
      // The projects list's row says it too.
      const row = tab.locator('.projects .row', { has: tab.getByRole('link', { name: 'Beta Shop' }) });
      assert.equal(await row.locator('[data-project-budget]').textContent(), '8:00 left of 40:00');
      const sheet = await openSheet(tab, 'Beta Shop');
      assert.equal(await sheet.locator('[data-budget-status]').textContent(), '8:00 left of 40:00');

      assert.deepEqual(await axeViolations(tab, '.project-sheet'), []);
      await shoot(tab, 'billing-budget-sheet');
      await sheet.getByRole('button', { name: 'Cancel' }).click();
      // And the reports, for the projects they cover.
      await go(tab, '#/time?view=reports');
      await tab.getByLabel('Report range').selectOption('This month');
      const budgets = tab.getByRole('region', { name: 'Budgets' });
      assert.equal((await budgets.locator('[data-report-budget]').textContent()).trim(), 'Beta Shop 8:00 left of 40:00');
      assert.deepEqual(await axeViolations(tab, '.report-budgets'), []);

      // Given once: more time below the next threshold and a reload bring no second notice.
      await tab.locator('.notice', { has: notice }).getByRole('button', { name: 'Dismiss' }).click();
      await notice.waitFor({ state: 'detached' });
      await logBillable(tab, 'Beta Shop', 'Fix', '1h', '2027-01-08');
      await tab.reload();
      await tab.locator('.time-page').waitFor();
      await setClock(tab, '2027-01-29T17:00:00');
      await go(tab, '#/time?view=projects');
      await tab.getByRole('navigation', { name: 'Projects' }).getByText('7:00 left of 40:00').waitFor();
      assert.equal(await tab.getByText('has used 80 % of its budget', { exact: false }).count(), 0);
      assert.deepEqual(profile.problems, []);
    } finally {
      await profile.context.close();
    }
  });

  it('asks on Escape before typed and unsaved billing or working-time fields go, and drops them on a second Escape', async () => {
    const profile = await app.profile();
    try {
      const tab = await openTime(profile);
      await setClock(tab, '2027-01-06T10:00:00');
      const main = tab.getByRole('main', { name: 'Settings' });
      // [section, field, what is typed, how it is read back, the question, how the change is dropped]
      const cases = [
        ['Billing', 'Rounding interval', (f) => f.selectOption({ label: '15 minutes' }), (f) => f.inputValue(), 'Discard the changes to billing?', 'Escape'],
        ['Billing', 'VAT rate (%)', (f) => f.fill('22'), (f) => f.inputValue(), 'Discard the changes to billing?', 'Discard changes'],
        ['Working time', 'Monday hours', (f) => f.fill('6'), (f) => f.inputValue(), 'Discard the changes to your working time?', 'Escape'],
        ['Working time', 'Vacation days a year', (f) => f.fill('25'), (f) => f.inputValue(), 'Discard the changes to your working time?', 'Discard changes'],
      ];
      for (const [name, label, type, read, question, drop] of cases) {
        await openSettings(tab);
        const section = main.getByRole('region', { name, exact: true });
        const field = section.getByLabel(label, { exact: true });
        const stored = await read(field);
        await type(field);
        const typed = await read(field);
        assert.notEqual(typed, stored, label);
        // The first Escape asks and keeps Settings open; "Keep editing" keeps what was typed.
        await tab.keyboard.press('Escape');
        const ask = section.getByRole('alertdialog');
        await ask.getByText(question, { exact: true }).waitFor();
        await ask.getByRole('button', { name: 'Keep editing' }).click();
        await ask.waitFor({ state: 'detached' });
        assert.equal(await read(field), typed, label);
        // Asked again, a second Escape (or "Discard changes") drops it and Settings closes.
        await tab.keyboard.press('Escape');
        await ask.waitFor();
        if (drop === 'Escape') await tab.keyboard.press('Escape');
        else await ask.getByRole('button', { name: drop }).click();
        await main.waitFor({ state: 'detached' });
        await openSettings(tab);
        assert.equal(await read(main.getByRole('region', { name, exact: true }).getByLabel(label, { exact: true })), stored, label);
        // With nothing typed, Escape closes at once.
        await tab.keyboard.press('Escape');
        await main.waitFor({ state: 'detached' });
      }
      assert.deepEqual(profile.problems, []);
    } finally {
      await profile.context.close();
    }
  });

  it('taxes a 22 % line and a 9,5 % line apart, prints the VAT numbers, and bills reverse charge at 0 %', async () => {
    const profile = await app.profile();
    try {
      const tab = await openTime(profile);
      await setClock(tab, '2027-01-06T10:00:00');
      const billing = await openSettings(tab);
      const vat = billing.getByRole('form', { name: 'VAT' });
      await vat.getByLabel('VAT rate (%)').fill('120');
      await vat.getByRole('button', { name: 'Save VAT' }).click();
      await vat.getByText('Give a VAT rate from 0 to 100 %').waitFor();
      await vat.getByLabel('VAT rate (%)').fill('22');
      await vat.getByLabel('Your VAT number').fill('SI12345678');
      await vat.getByRole('button', { name: 'Save VAT' }).click();
      await vat.getByText('Saved. New invoices carry this VAT.').waitFor();
      assert.deepEqual(await axeViolations(tab, '.billing'), []);
      await closeSettings(tab);

      await createProject(tab, 'Acme Website');
      const dialog = await openSheet(tab, 'Acme Website');
      await dialog.getByLabel('Hourly rate').fill('50');
      await saveSheet(tab);
      await logBillable(tab, 'Acme Website', 'Design', '2h', '2027-01-04');
      await logBillable(tab, 'Acme Website', 'Books', '1h', '2027-01-05');

      const preview = await previewInvoice(tab, 'Acme Website', '2027-01-04', '2027-01-05');
      assert.deepEqual(await footRows(preview), [
        ['Subtotal', '150,00 €'],
        ['VAT 22 % of 150,00 €', '33,00 €'],
        ['Total', '183,00 €'],
      ]);
      await draftInvoice(tab);
      const details = tab.getByRole('form', { name: 'Draft details' });
      await details.getByLabel('Bill to').fill('Acme d.o.o.');
      await details.getByLabel('Client VAT number').fill('HR12345678901');
      // The second line (1 h at 50,00 €) at the reduced rate: 4,75 € of tax.
      await details.getByRole('group', { name: 'Line 2' }).getByLabel('VAT (%)').fill('9,5');
      await details.getByRole('button', { name: 'Save changes' }).click();
      await invoiceSheet(tab).getByText('VAT number HR12345678901').waitFor();
      await invoiceSheet(tab).getByText('VAT number SI12345678').waitFor();
      assert.deepEqual(await footRows(invoiceSheet(tab)), [
        ['Subtotal', '150,00 €'],
        ['VAT 22 % of 100,00 €', '22,00 €'],
        ['VAT 9,5 % of 50,00 €', '4,75 €'],
        ['Total', '176,75 €'],
      ]);
      await shoot(tab, 'billing-two-rates');

      // Reverse charge: the project's own VAT; the draft follows it at 0 % with the note.
      const draftHash = await tab.evaluate(() => location.hash);
      const own = await openSheet(tab, 'Acme Website');
      await own.getByLabel('Project VAT').selectOption({ label: 'Reverse charge (0 %)' });
      await saveSheet(tab);
      await tab.evaluate((hash) => (location.hash = hash), draftHash);
      await invoiceSheet(tab).waitFor();
      assert.deepEqual(await footRows(invoiceSheet(tab)), [
        ['Subtotal', '150,00 €'],
        ['VAT 0 % of 150,00 €', '0,00 €'],
        ['Total', '150,00 €'],
      ]);
      await invoiceSheet(tab).getByText('Reverse charge: the customer accounts for the VAT.').waitFor();
      // The PDF is the printed sheet: it carries the same figures and the note.
      const printed = await tab.locator('.print-root .invoice-sheet').textContent();
      assert.match(printed, /Reverse charge: the customer accounts for the VAT\./);
      assert.match(printed, /VAT number HR12345678901/);

      // Issued, it keeps those terms when the project's VAT changes after.
      await openSettings(tab);
      await saveSeller(tab);
      await closeSettings(tab);
      await issue(tab);
      const issuedHash = await tab.evaluate(() => location.hash);
      const after = await openSheet(tab, 'Acme Website');
      await after.getByLabel('Project VAT').selectOption({ label: 'As in Settings' });
      await saveSheet(tab);
      await tab.evaluate((hash) => (location.hash = hash), issuedHash);
      await invoiceSheet(tab).waitFor();
      assert.deepEqual(await footRows(invoiceSheet(tab)), [
        ['Subtotal', '150,00 €'],
        ['VAT 0 % of 150,00 €', '0,00 €'],
        ['Total', '150,00 €'],
      ]);
      await invoiceSheet(tab).getByText('Reverse charge: the customer accounts for the VAT.').waitFor();
      assert.deepEqual(profile.problems, []);
    } finally {
      await profile.context.close();
    }
  });
});
