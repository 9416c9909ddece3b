// Invoicing in the built interface: billable time of one project drafted
// from Reports (the draft opens at its top, its dates in the app's own form),
// refused at issue without the seller's details or a client, the bill-to and
// the lines edited on the draft, the invoice issued (its entries then lock;
// a later change of the seller's address leaves it as issued), and voided
// after a question (the entries are free again); unsaved seller details are
// not lost to Escape; the invoice page's accessibility.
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

const place = (tab) => tab.locator('.invoice-place');
const sheet = (tab) => place(tab).locator('.layout .invoice-sheet');

/** How far the page's scrolling region is scrolled. */
const scrolled = (tab) =>
  tab.evaluate(() => {
    for (let node = document.querySelector('.time-page')?.parentElement; node; node = node.parentElement) {
      if (['auto', 'scroll'].includes(getComputedStyle(node).overflowY)) return node.scrollTop;
    }
    return 0;
  });

/** Opens Settings over the page; answers its invoices section (the seller's details). */
async function sellerSettings(tab) {
  await tab.getByRole('button', { name: 'Settings', exact: true }).click();
  const seller = tab.getByRole('main', { name: 'Settings' }).getByRole('region', { name: 'Invoices' });
  await seller.waitFor();
  return seller;
}

async function saveSeller(seller) {
  await seller.getByRole('button', { name: 'Save details' }).click();
  await seller.getByText('Saved. Invoices print these details.').waitFor();
}

async function setRate(tab, title, rate) {
  await tab.getByRole('button', { name: `Settings for ${title}` }).click();
  const dialog = tab.getByRole('dialog', { name: 'Project settings' });
  await dialog.getByLabel('Hourly rate').fill(rate);
  await dialog.getByRole('button', { name: 'Save changes' }).click();
  await dialog.waitFor({ state: 'detached' });
}

async function logBillable(tab, desc, duration, date) {
  await tab.getByRole('main').getByRole('button', { name: 'Log time', exact: true }).click();
  const pane = editor(tab);
  await pane.getByLabel('Entry description').fill(desc);
  await pane.getByLabel('Entry duration').fill(duration);
  await pane.getByLabel('Entry date').fill(date);
  await pane.getByLabel('Entry project').selectOption({ label: 'Acme Website' });
  await pane.getByLabel('Billable').check();
  await pane.getByRole('button', { name: 'Save entry' }).click();
  await pane.waitFor({ state: 'detached' });
}

describe('invoices', () => {
  it('drafts billable time from Reports, edits the bill-to and the lines, issues, locks the entries and voids', async () => {
    const profile = await app.profile();
    try {
      const tab = await openTime(profile);
      await setClock(tab, '2026-12-02T10:00:00');
      await createProject(tab, 'Acme Website');
      await setRate(tab, 'Acme Website', '60');
      await go(tab, '#/time');
      await logBillable(tab, 'Design', '70m', '2026-11-30');
      await logBillable(tab, 'Review', '20m', '2026-12-01');

      await go(tab, '#/time?view=reports');
      await tab.getByLabel('Report from').fill('2026-11-30');
      await tab.getByLabel('Report to').fill('2026-12-02');
      await tab.getByLabel('Report project').selectOption({ label: 'Acme Website' });
      await tab.getByRole('button', { name: 'Invoice billable time…' }).click();
      const preview = tab.getByRole('table', { name: 'Invoice lines preview' });
      await preview.waitFor();
      assert.deepEqual(await preview.locator('tbody tr td:last-child').allTextContents(), ['70,20 €', '19,80 €']);
      await tab.getByLabel('Rounding').selectOption({ label: 'Up to 15 minutes' });
      await preview.getByText('75,00 €').waitFor();
      assert.equal(await preview.locator('tfoot td').textContent(), '105,00 €');
      const draftButton = tab.getByRole('button', { name: 'Draft invoice' });
      await draftButton.scrollIntoViewIfNeeded();
      assert.ok((await scrolled(tab)) > 0, 'Reports is scrolled down to the draft');
      await draftButton.click();

      await tab.waitForFunction(() => location.hash.startsWith('#/invoices/draft/'));
      await tab.getByText('Drafted an invoice for 2 entries', { exact: true }).waitFor();
      await sheet(tab).waitFor();
      assert.equal(await scrolled(tab), 0, 'the draft opens at its top');
      assert.equal(await sheet(tab).locator('h2').textContent(), 'Draft invoice');
      assert.equal(await sheet(tab).locator('tfoot td').textContent(), '105,00 €');
      await sheet(tab).getByText('Rounded up to 15 minutes per entry.').waitFor();

      // Every date in the app's own form: the fields as typed dates are, the sheet as the lines.
      const details = tab.getByRole('form', { name: 'Draft details' });
      assert.equal(await details.getByLabel('Issue date').inputValue(), '2026-12-02');
      assert.equal(await details.getByLabel('Due date').inputValue(), '2026-12-09');
      assert.deepEqual(await sheet(tab).locator('.dates dd').allTextContents(), ['2. 12. 2026', '9. 12. 2026', 'Acme Website']);
      await sheet(tab).getByText('30. 11. 2026').waitFor();
      await shoot(tab, 'invoice-draft-opened');

      // Issue is refused without your own details, then without a client.
      const issue = async () => {
        await place(tab).getByRole('button', { name: 'Issue', exact: true }).click();
        await tab.getByRole('button', { name: 'Issue invoice' }).click();
      };
      await issue();
      await place(tab).getByRole('alert').getByText('Add your name and address in Settings before issuing.').waitFor();
      assert.equal(await sheet(tab).locator('h2').textContent(), 'Draft invoice');
      await place(tab).getByRole('alert').getByRole('link', { name: 'Open Settings' }).click();
      const seller = tab.getByRole('main', { name: 'Settings' }).getByRole('region', { name: 'Invoices' });
      await seller.getByLabel('Your name or business').fill('Ana Novak s.p.');
      await seller.getByLabel('Address').fill('Trg 2\n1230 Domžale');
      // Escape with the details not saved asks, and keeps them.
      await tab.keyboard.press('Escape');
      await seller.getByRole('alertdialog').getByText('Discard the changes to your details?').waitFor();
      await seller.getByRole('button', { name: 'Keep editing' }).click();
      assert.equal(await seller.getByLabel('Your name or business').inputValue(), 'Ana Novak s.p.');
      await saveSeller(seller);
      await tab.keyboard.press('Escape');
      await seller.waitFor({ state: 'detached' });
      await sheet(tab).getByText('Ana Novak s.p.').waitFor();
      // The refusal went with its cause.
      assert.equal(await place(tab).getByRole('alert').count(), 0);
      await issue();
      await place(tab).getByRole('alert').getByText('Add the client before issuing.').waitFor();

      await details.getByLabel('Bill to').fill('Acme d.o.o.');
      await details.getByLabel('Address').fill('Main street 1\n1000 Ljubljana');
      await details.getByRole('button', { name: 'Save changes' }).click();
      await sheet(tab).getByText('Acme d.o.o.').waitFor();
      await sheet(tab).getByText('1000 Ljubljana').waitFor();

      // A bad line is refused and nothing is saved; an edited line and a
      // removed one change the total.
      const first = details.getByRole('group', { name: 'Line 1' });
      await first.getByLabel('Hours').fill('-1');
      await first.getByLabel('Description').fill('Design of the home page');
      await details.getByRole('button', { name: 'Save changes' }).click();
      await place(tab).getByRole('alert').getByText("Line 1: hours can't be negative").waitFor();
      assert.equal(await sheet(tab).locator('tfoot td').textContent(), '105,00 €');
      assert.equal(await sheet(tab).getByText('Design of the home page').count(), 0);
      await first.getByLabel('Hours').fill('1,5');
      await details.getByRole('button', { name: 'Remove line 2' }).click();
      await details.getByRole('button', { name: 'Save changes' }).click();
      await sheet(tab).getByText('Design of the home page').waitFor();
      assert.equal(await sheet(tab).locator('tfoot td').textContent(), '90,00 €');
      assert.equal(await details.getByRole('group').count(), 1);
      assert.equal(await place(tab).getByRole('alert').count(), 0);

      assert.deepEqual(await axeViolations(tab, '.invoice-place'), []);
      await shoot(tab, 'invoice-draft');

      await issue();
      await tab.getByText('Issued invoice 1/2026', { exact: true }).waitFor();
      await tab.waitForFunction(() => /^#\/invoices\/[^/]+$/.test(location.hash));
      assert.equal(await sheet(tab).locator('h2').textContent(), 'Invoice 1/2026');
      assert.equal(await tab.getByRole('form', { name: 'Draft details' }).count(), 0);
      const invoiceHash = await tab.evaluate(() => location.hash);

      // The seller moves: the issued invoice, on screen and as it prints, stays as it was issued.
      const printed = tab.locator('.print-root .invoice-sheet');
      const asIssued = [await sheet(tab).innerText(), await printed.textContent()];
      assert.match(asIssued[0], /Trg 2/);
      const moved = await sellerSettings(tab);
      await moved.getByLabel('Address').fill('Nova ulica 5\n2000 Maribor');
      // Escape asks, and a second Escape drops the change and closes Settings.
      await tab.keyboard.press('Escape');
      await moved.getByRole('alertdialog').waitFor();
      await tab.keyboard.press('Escape');
      await moved.waitFor({ state: 'detached' });
      const again = await sellerSettings(tab);
      assert.equal(await again.getByLabel('Address').inputValue(), 'Trg 2\n1230 Domžale');
      await again.getByLabel('Address').fill('Nova ulica 5\n2000 Maribor');
      await saveSeller(again);
      await tab.getByRole('main', { name: 'Settings' }).locator('.back-button').click();
      await sheet(tab).waitFor();
      assert.deepEqual([await sheet(tab).innerText(), await printed.textContent()], asIssued);
      assert.doesNotMatch(asIssued[0], /Maribor/);

      // The entries show the invoice and refuse changes.
      await go(tab, '#/time');
      const design = tab.locator('.entry', { hasText: 'Design' });
      const link = design.getByRole('link', { name: 'On invoice 1/2026' });
      assert.equal(await link.getAttribute('href'), invoiceHash);
      await design.locator('.open').click();
      await editor(tab).getByText('On invoice 1/2026: void the invoice to change it').waitFor();
      await editor(tab).getByRole('link', { name: 'Open invoice' }).click();
      await sheet(tab).waitFor();

      // Void asks first.
      await place(tab).getByRole('button', { name: 'Void', exact: true }).click();
      await place(tab).getByRole('alert').getByText('Void invoice 1/2026? Its number stays taken', { exact: false }).waitFor();
      await place(tab).getByRole('button', { name: 'Cancel' }).click();
      assert.equal(await sheet(tab).locator('h2').textContent(), 'Invoice 1/2026');
      assert.equal(await tab.locator('.invoice-sheet[data-status="issued"]').count(), 2);
      await place(tab).getByRole('button', { name: 'Void', exact: true }).click();
      await place(tab).getByRole('button', { name: 'Void invoice' }).click();
      await tab.getByText('Voided invoice 1/2026', { exact: true }).waitFor();
      await place(tab).getByText('This invoice is void.', { exact: false }).waitFor();

      await go(tab, '#/time');
      assert.equal(await tab.locator('.entry', { hasText: 'Design' }).getByRole('link').count(), 0);
      await tab.locator('.entry', { hasText: 'Design' }).locator('.open').click();
      await editor(tab).getByLabel('Entry description').fill('Design work');
      await editor(tab).getByRole('button', { name: 'Save entry' }).click();
      await editor(tab).waitFor({ state: 'detached' });
      await tab.locator('.entry', { hasText: 'Design work' }).waitFor();

      // The project lists its invoice, the void one struck through.
      await go(tab, '#/time?view=projects');
      await tab.locator('.projects .row .link', { hasText: 'Acme Website' }).click();
      await tab.getByRole('link', { name: 'Invoice 1/2026' }).waitFor();
      assert.deepEqual(profile.problems, []);
    } finally {
      await profile.context.close();
    }
  });
});
