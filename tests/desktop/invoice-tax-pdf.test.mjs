// An invoice with VAT and billed time saved as a PDF from the real window: a
// project billed in quarter hours, the seller's VAT at 22 % and one line at
// 9,5 %, the seller's and the client's VAT numbers. The file's text holds
// each line's billed and tracked time, the tax of each rate and the total.
import { describe, test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { readdir } from "node:fs/promises";
import { join } from "node:path";
import { waitFor, windowForSuite } from "./support/desktop.mjs";
import { pageSteps } from "./support/page-steps.mjs";

const TIMEOUT = 30000;

describe("an invoice with VAT as a PDF", () => {
  const held = windowForSuite({ clock: "2027-01-29 10:00:00" });
  const { until, focus, type, go, newProject } = pageSteps(held, TIMEOUT);
  const fill = (selector, value) =>
    until(
      `const field = document.querySelector(arguments[0]);
       if (!field) return false;
       field.value = arguments[1];
       field.dispatchEvent(new Event('input', { bubbles: true }));
       field.dispatchEvent(new Event('change', { bubbles: true }));
       return true;`, selector, [selector, value]);
  const choose = (selector, label) =>
    until(
      `const select = document.querySelector(arguments[0]);
       const option = select && [...select.options].find((o) => o.textContent.trim() === arguments[1]);
       if (!option) return false;
       select.value = option.value;
       select.dispatchEvent(new Event('change', { bubbles: true }));
       return true;`, `${label} in ${selector}`, [selector, label]);
  const press = (label, scope = "body") =>
    until(
      `const root = document.querySelector(arguments[1]);
       const button = root && [...root.querySelectorAll("button")].find((b) => b.textContent.trim() === arguments[0] && !b.disabled);
       if (!button) return false;
       button.click();
       return true;`, `the "${label}" button`, [label, scope]);
  const logBillable = async (desc, duration, date) => {
    await go("#/time", "timer");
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

  test("prints the billed and tracked time, both VAT numbers, the tax per rate and the total", async () => {
    const folder = join(held.desktop.home, "Downloads");
    await until(`return document.querySelector('.time-page') !== null`, "the workspace");
    await newProject("Acme");
    await held.session.execute(`document.querySelector('button[aria-label="Settings for Acme"]').click()`);
    await until(`return document.querySelector('dialog[open] input[inputmode="decimal"]') !== null`, "the project settings");
    await focus('dialog[open] input[inputmode="decimal"]');
    await type("60");
    await choose('dialog[open] [aria-label="Rounding interval"]', "15 minutes");
    await press("Save changes", "dialog[open]");
    await until(`return document.querySelector('dialog[open]') === null`, "the saved sheet");
    await logBillable("design", "2h7m", "2027-01-04");
    await logBillable("books", "1h", "2027-01-05");

    await held.session.execute(`location.hash = '#/settings'`);
    await fill("form.seller label:nth-of-type(1) input", "Ana Novak s.p.");
    await fill("form.seller textarea", "Trg 2\n1000 Ljubljana");
    await press("Save details", "form.seller");
    await until(`return document.querySelector('form.seller [role="status"]') !== null`, "the saved details");
    await fill('form[aria-label="VAT"] input[placeholder="22"]', "22");
    await fill('form[aria-label="VAT"] input[placeholder="SI12345678"]', "SI12345678");
    await press("Save VAT", 'form[aria-label="VAT"]');
    await until(`return document.querySelector('form[aria-label="VAT"] [role="status"]') !== null`, "the saved VAT");
    await press("Back to time");

    await go("#/time?view=reports", "reports");
    await fill('[aria-label="Report from"]', "2027-01-01");
    await fill('[aria-label="Report to"]', "2027-01-31");
    await choose('[aria-label="Report project"]', "Acme");
    await press("Invoice billable time…");
    await press("Draft invoice");
    await until(`return location.hash.startsWith('#/invoices/draft/')`, "the draft invoice");
    await fill('form[aria-label="Draft details"] input[name="name"]', "Acme d.o.o.");
    await fill('form[aria-label="Draft details"] input[name="clientVatId"]', "HR12345678901");
    // The second line's own rate: its third figure (hours, price, VAT).
    await until(
      `const fields = document.querySelectorAll('form[aria-label="Draft details"] fieldset input[inputmode="decimal"]');
       if (fields.length < 6) return false;
       fields[5].value = '9,5';
       fields[5].dispatchEvent(new Event('input', { bubbles: true }));
       return true;`,
      "the second line's VAT",
    );
    await press("Save changes", 'form[aria-label="Draft details"]');
    await until(`return document.querySelector('.layout .invoice-sheet')?.textContent.includes('HR12345678901')`, "the client VAT");
    await press("Issue", ".invoice-place .toolbar");
    await press("Issue invoice");
    await until(`return /^Invoice /.test(document.querySelector('.layout .invoice-sheet h2')?.textContent ?? '')`, "issued");
    await press("Save as PDF");
    const file = await waitFor(
      async () => (await readdir(folder).catch(() => [])).find((name) => name.endsWith(".pdf")) ?? false,
      { timeout: TIMEOUT, what: "the PDF" },
    );
    const text = await waitFor(
      async () => {
        try {
          const out = execFileSync("pdftotext", ["-layout", join(folder, file), "-"], { encoding: "utf8" });
          return out.includes("Total") ? out : false;
        } catch {
          return false;
        }
      },
      { timeout: TIMEOUT, what: "the PDF's text" },
    );
    assert.match(text, /VAT number SI12345678\b/);
    assert.match(text, /VAT number HR12345678901/);
    assert.match(text, /design\s+2,25 h\s+60,00 €\s+135,00 €/);
    // The colon of the tracked time comes through as a colon.
    assert.match(text, /2,25 h billed · 2:07 tracked/);
    assert.match(text, /1 h billed · 1:00 tracked/);
    assert.match(text, /VAT 9,5 %/);
    assert.match(text, /Subtotal\s+195,00 €/);
    assert.match(text, /VAT 22 % of 135,00 €\s+29,70 €/);
    assert.match(text, /VAT 9,5 % of 60,00 €\s+5,70 €/);
    assert.match(text, /Total\s+230,40 €/);
  });
});
