// An invoice saved as a PDF from the real sarn-time window: a priced project's
// billable session drafted from Reports, issued, and saved with "Save as PDF"
// through WebKitGTK's own printing; the file's text (pdftotext) holds the
// number, the client, the line and the total, and a second save keeps the
// first file.
import { describe, test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { readdir } from "node:fs/promises";
import { join } from "node:path";
import { waitFor, windowForSuite } from "./support/desktop.mjs";

const TIMEOUT = 30000;
const ENTER = "\uE007";

describe("an invoice as a PDF", () => {
  const held = windowForSuite();

  const until = (body, what, args = []) => waitFor(async () => held.session.execute(body, args), { timeout: TIMEOUT, what });
  const focus = (selector) => held.session.execute(`document.querySelector(arguments[0]).focus()`, [selector]);
  const type = (text) => held.session.keys(...text);
  const go = async (hash, view) => {
    await held.session.execute(`location.hash = arguments[0]`, [hash]);
    await until(`return document.querySelector('.time-page')?.dataset.view === arguments[0]`, `the ${view} view`, [view]);
  };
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

  test("Save as PDF writes the issued invoice into the download folder under a free name", async () => {
    const folder = join(held.desktop.home, "Downloads");
    await until(`return document.querySelector('.time-page') !== null`, "the workspace");

    await go("#/time?view=projects", "projects");
    await focus("input[data-project-name]");
    await type("Acme");
    await held.session.keys(ENTER);
    await until(`return [...document.querySelectorAll('.projects .row .title')].some((t) => t.textContent.trim() === 'Acme')`, "the project");
    await held.session.execute(`document.querySelector('button[aria-label="Settings for Acme"]').click()`);
    await until(`return document.querySelector('dialog[open] input[inputmode="decimal"]') !== null`, "the project settings");
    await focus('dialog[open] input[inputmode="decimal"]');
    await type("80");
    await held.session.keys(ENTER);
    await until(`return document.querySelector('dialog[open] input[inputmode="decimal"]') === null`, "the saved settings");

    const today = await held.session.execute(`
      const d = new Date();
      return d.getFullYear() + '-' + String(d.getMonth() + 1).padStart(2, '0') + '-' + String(d.getDate()).padStart(2, '0');`);
    await go("#/time", "timer");
    await held.session.execute(`[...document.querySelectorAll('main button')].find((b) => b.textContent.trim() === 'Log time').click()`);
    await until(`return document.activeElement?.getAttribute('aria-label') === 'Entry description'`, "the editor's focus");
    await type("9:00-10:30 homepage review #acme");
    await held.session.execute(`document.querySelector('section[aria-label="Entry editor"] input[type="checkbox"]').click()`);
    await focus('input[aria-label="Entry description"]');
    await held.session.keys(ENTER);
    await until(`return document.querySelector('[aria-label="Entry description"]') === null`, "the saved entry");

    await go("#/time?view=reports", "reports");
    await fill('[aria-label="Report from"]', today);
    await fill('[aria-label="Report to"]', today);
    await until(
      `const select = document.querySelector('[aria-label="Report project"]');
       const option = select && [...select.options].find((o) => o.textContent.trim() === 'Acme');
       if (!option) return false;
       select.value = option.value;
       select.dispatchEvent(new Event('change', { bubbles: true }));
       return true;`,
      "the report's project",
    );
    await press("Invoice billable time…");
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
    const text = await waitFor(
      async () => {
        try {
          const out = execFileSync("pdftotext", ["-layout", join(folder, name), "-"], { encoding: "utf8" });
          return out.includes("Total") ? out : false;
        } catch {
          return false;
        }
      },
      { timeout: TIMEOUT, what: "the PDF's text" },
    );
    assert.match(text, new RegExp(`Invoice ${number[0]}/${number[1]}`));
    assert.match(text, /Acme d\.o\.o\./);
    assert.match(text, /1000 Ljubljana/);
    assert.match(text, /homepage review/);
    assert.match(text, /1,5 h\s+80,00 €\s+120,00 €/);
    assert.match(text, /Total\s+120,00 €/);
    // The same page shows nothing of the window around the invoice.
    assert.doesNotMatch(text, /Log time|Timesheet/);

    await press("Save as PDF");
    const second = name.replace(".pdf", " (1).pdf");
    await waitFor(async () => (await pdfs(folder)).includes(second), { timeout: TIMEOUT, what: `the file ${second}` });
    assert.deepEqual(await pdfs(folder), [second, name].sort());
  });
});
