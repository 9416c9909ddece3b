// An invoice saved as a PDF from the real sarn-time window: a month of a
// priced project's billable sessions drafted from Reports, issued, and saved
// with "Save as PDF" through WebKitGTK's own printing; the file's text
// (pdftotext) holds the number, the client, every line and the total, and a
// second save, after the seller's address changed, keeps the first file and
// prints the same invoice. Once issued, the same hours can't go on another
// invoice and their entries refuse changes.
import { describe, test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { readdir } from "node:fs/promises";
import { join } from "node:path";
import { waitFor, windowForSuite } from "./support/desktop.mjs";
import { ENTER, pageSteps } from "./support/page-steps.mjs";

const TIMEOUT = 30000;

describe("an invoice as a PDF", () => {
  const held = windowForSuite();

  const { until, focus, type, go, newProject } = pageSteps(held, TIMEOUT);
  /** Sets a field by its label the way typing does. */
  const fill = (selector, value) =>
    until(
      `const field = document.querySelector(arguments[0]);
       if (!field) return false;
       field.value = arguments[1];
       field.dispatchEvent(new Event('input', { bubbles: true }));
       field.dispatchEvent(new Event('change', { bubbles: true }));
       return true;`,
      selector,
      [selector, value],
    );
  /** Picks an option of a select by its text. */
  const choose = (selector, label) =>
    until(
      `const select = document.querySelector(arguments[0]);
       const option = select && [...select.options].find((o) => o.textContent.trim() === arguments[1]);
       if (!option) return false;
       select.value = option.value;
       select.dispatchEvent(new Event('change', { bubbles: true }));
       return true;`,
      `${label} in ${selector}`,
      [selector, label],
    );
  const press = (label, scope = "body") =>
    until(
      `const root = document.querySelector(arguments[1]);
       const button = root && [...root.querySelectorAll("button")].find((b) => b.textContent.trim() === arguments[0] && !b.disabled);
       if (!button) return false;
       button.click();
       return true;`,
      `the "${label}" button`,
      [label, scope],
    );
  const pdfs = async (folder) => (await readdir(folder).catch(() => [])).filter((n) => n.endsWith(".pdf")).sort();

  /** Logs a billable session of Acme through the entry editor (Acme's rate ticks Billable already). */
  const logBillable = async (desc, duration, date) => {
    await held.session.execute(`[...document.querySelectorAll('main button')].find((b) => b.textContent.trim() === 'Log time').click()`);
    await until(`return document.activeElement?.getAttribute('aria-label') === 'Entry description'`, "the editor's focus");
    await fill('[aria-label="Entry description"]', desc);
    await fill('[aria-label="Entry duration"]', duration);
    await fill('[aria-label="Entry date"]', date);
    await choose('[aria-label="Entry project"]', "Acme");
    await held.session.execute(`const box = document.querySelector('section[aria-label="Entry editor"] input[type="checkbox"]'); if (!box.checked) box.click()`);
    await press("Save entry", 'section[aria-label="Entry editor"]');
    await until(`return document.querySelector('[aria-label="Entry description"]') === null`, `the saved entry ${desc}`);
  };

  /** Opens "Invoice billable time…" in Reports for Acme's days `from` to `to`. */
  const invoicePreview = async (from, to) => {
    await go("#/time?view=reports", "reports");
    await fill('[aria-label="Report from"]', from);
    await fill('[aria-label="Report to"]', to);
    await choose('[aria-label="Report project"]', "Acme");
    await press("Invoice billable time…");
  };

  test("Save as PDF writes the issued invoice into the download folder under a free name", async () => {
    const folder = join(held.desktop.home, "Downloads");
    await until(`return document.querySelector('.time-page') !== null`, "the workspace");

    await newProject("Acme");
    await held.session.execute(`document.querySelector('button[aria-label="Settings for Acme"]').click()`);
    await until(`return document.querySelector('dialog[open] input[inputmode="decimal"]') !== null`, "the project settings");
    await focus('dialog[open] input[inputmode="decimal"]');
    await type("80");
    await held.session.keys(ENTER);
    await until(`return document.querySelector('dialog[open] input[inputmode="decimal"]') === null`, "the saved settings");

    // Today and three earlier days of the last month, oldest first.
    const [monthAgo, twoWeeksAgo, weekAgo, today] = await held.session.execute(`
      return [20, 13, 6, 0].map((back) => {
        const d = new Date();
        d.setDate(d.getDate() - back);
        return d.getFullYear() + '-' + String(d.getMonth() + 1).padStart(2, '0') + '-' + String(d.getDate()).padStart(2, '0');
      });`);
    await go("#/time", "timer");
    await logBillable("wireframes", "2h", monthAgo);
    await logBillable("kick-off meeting", "45m", twoWeeksAgo);
    await logBillable("wireframes", "3h", weekAgo);
    await held.session.execute(`[...document.querySelectorAll('main button')].find((b) => b.textContent.trim() === 'Log time').click()`);
    await until(`return document.activeElement?.getAttribute('aria-label') === 'Entry description'`, "the editor's focus");
    await type("9:00-10:30 homepage review #acme");
    await held.session.execute(`const box = document.querySelector('section[aria-label="Entry editor"] input[type="checkbox"]'); if (!box.checked) box.click()`);
    await focus('input[aria-label="Entry description"]');
    await held.session.keys(ENTER);
    await until(`return document.querySelector('[aria-label="Entry description"]') === null`, "the saved entry");

    // Your own details, printed at the top of the invoice.
    await held.session.execute(`location.hash = '#/settings'`);
    await fill("form.seller label:nth-of-type(1) input", "Ana Novak s.p.");
    await fill("form.seller textarea", "Trg 2\n1000 Ljubljana");
    await fill("form.seller label:nth-of-type(4) input", "SI56 1910 0000 0123 438");
    await press("Save details", "form.seller");
    await until(`return document.querySelector('form.seller [role="status"]') !== null`, "the saved details");
    await press("Back to time");
    await until(`return document.querySelector('form.seller') === null`, "the closed settings");

    await invoicePreview(monthAgo, today);
    await until(`return document.querySelector('.invoice-draft')?.textContent.includes('4 entries')`, "the preview of four entries");
    await press("Draft invoice");
    await until(`return location.hash.startsWith('#/invoices/draft/')`, "the draft invoice");

    await fill('form[aria-label="Draft details"] input[name="name"]', "Acme d.o.o.");
    await fill('form[aria-label="Draft details"] textarea[name="address"]', "Main street 1\n1000 Ljubljana");
    await press("Save changes", 'form[aria-label="Draft details"]');
    await until(`return document.querySelector('.layout .invoice-sheet')?.textContent.includes('Acme d.o.o.')`, "the bill-to");
    await press("Issue", ".invoice-place .toolbar");
    await press("Issue invoice");
    const number = await until(
      `const title = document.querySelector('.layout .invoice-sheet h2')?.textContent ?? '';
       const match = /^Invoice (\\d+)\\/(\\d{4})$/.exec(title);
       return match ? [match[1], match[2]] : false;`,
      "the issued invoice",
    );
    const name = `invoice-${number[0]}-${number[1]}.pdf`;

    await press("Save as PDF");
    await waitFor(async () => (await pdfs(folder)).includes(name), { timeout: TIMEOUT, what: `the file ${name}` });
    await until(
      `return [...document.querySelectorAll('[role="status"], .notice')].some((n) => n.textContent.includes(arguments[0]))`,
      "the notice saying where the PDF went",
      [`Saved as ${join(folder, name)}`],
    );
    const pdfText = (file) =>
      waitFor(
        async () => {
          try {
            const out = execFileSync("pdftotext", ["-layout", join(folder, file), "-"], { encoding: "utf8" });
            return out.includes("Total") ? out : false;
          } catch {
            return false;
          }
        },
        { timeout: TIMEOUT, what: `the text of ${file}` },
      );
    const text = await pdfText(name);
    assert.match(text, new RegExp(`Invoice ${number[0]}/${number[1]}`));
    assert.match(text, /Ana Novak s\.p\./);
    assert.match(text, /Trg 2/);
    assert.match(text, /Acme d\.o\.o\./);
    assert.match(text, /1000 Ljubljana/);
    assert.match(text, /wireframes\s+2 ?h\s+80,00 €\s+160,00 €/);
    assert.match(text, /kick-off meeting\s+0,75 h\s+80,00 €\s+60,00 €/);
    assert.match(text, /wireframes\s+3 ?h\s+80,00 €\s+240,00 €/);
    assert.match(text, /homepage review\s+1,5 h\s+80,00 €\s+120,00 €/);
    assert.match(text, /Total\s+580,00 €/);
    assert.match(text, /Please pay by .+ to SI56 1910 0000 0123 438\./);
    // The same page shows nothing of the window around the invoice.
    assert.doesNotMatch(text, /Log time|Timesheet/);

    // The seller moves; the invoice was issued before, and prints as it was.
    const invoiceHash = await held.session.execute(`return location.hash`);
    await held.session.execute(`location.hash = '#/settings'`);
    await fill("form.seller textarea", "Nova ulica 5\n2000 Maribor");
    await press("Save details", "form.seller");
    await until(`return document.querySelector('form.seller [role="status"]') !== null`, "the saved address");
    await press("Back to time");
    await until(`return document.querySelector('form.seller') === null`, "the closed settings");
    await held.session.execute(`location.hash = arguments[0]`, [invoiceHash]);
    await until(`return /^Invoice /.test(document.querySelector('.layout .invoice-sheet h2')?.textContent ?? '')`, "the invoice again");

    await press("Save as PDF");
    const second = name.replace(".pdf", " (1).pdf");
    await waitFor(async () => (await pdfs(folder)).includes(second), { timeout: TIMEOUT, what: `the file ${second}` });
    assert.deepEqual(await pdfs(folder), [second, name].sort());
    const secondText = await pdfText(second);
    assert.doesNotMatch(secondText, /Maribor/);
    assert.equal(secondText, text);

    // The invoiced hours are gone from the next invoice, and their entries are locked.
    await invoicePreview(monthAgo, today);
    await until(`return document.querySelector('.invoice-draft')?.textContent.includes('No unbilled billable time in this range.')`, "an empty preview");
    await go("#/time", "timer");
    const lock = `On invoice ${number[0]}/${number[1]}`;
    await until(
      `const row = [...document.querySelectorAll('.entry')].find((r) => r.textContent.includes('homepage review'));
       if (!row || !row.textContent.includes(arguments[0])) return false;
       row.querySelector('.open').click();
       return true;`,
      "the entry's invoice",
      [lock],
    );
    await until(
      `return document.querySelector('section[aria-label="Entry editor"]')?.textContent.includes(arguments[0])`,
      "the lock message",
      [`${lock}: void the invoice to change it`],
    );
  });
});
