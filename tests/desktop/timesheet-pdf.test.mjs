// A timesheet saved as a PDF from the real sarn-time window: last month of
// two projects, grouped by project then description, printed through the
// host's own printing into the download folder. The file's text (pdftotext)
// holds the period, the filters in words, the groups, the total and your
// details from Settings; a rendered page is kept for looking at.
import { describe, test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { readdir } from "node:fs/promises";
import { join } from "node:path";
import { screenshotDir } from "../browser/app/harness.mjs";
import { waitFor, windowForSuite } from "./support/desktop.mjs";
import { pageSteps } from "./support/page-steps.mjs";

const TIMEOUT = 30000;

describe("a timesheet as a PDF", () => {
  const held = windowForSuite({ clock: "2027-01-04 10:00:00" });
  const { until, go, newProject } = pageSteps(held, TIMEOUT);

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
  const log = async (desc, duration, date, project) => {
    await held.session.execute(`[...document.querySelectorAll('main button')].find((b) => b.textContent.trim() === 'Log time').click()`);
    await until(`return document.activeElement?.getAttribute('aria-label') === 'Entry description'`, "the editor's focus");
    await fill('[aria-label="Entry description"]', desc);
    await fill('[aria-label="Entry duration"]', duration);
    await fill('[aria-label="Entry date"]', date);
    await choose('[aria-label="Entry project"]', project);
    await press("Save entry", 'section[aria-label="Entry editor"]');
    await until(`return document.querySelector('[aria-label="Entry description"]') === null`, `the saved entry ${desc}`);
  };

  test("holds the period, the filters, the groups, the total and your details", async () => {
    const folder = join(held.desktop.home, "Downloads");
    await until(`return document.querySelector('.time-page') !== null`, "the workspace");
    await newProject("Acme");
    await newProject("Blue");
    await go("#/time", "timer");
    await log("Design", "2h", "2026-12-01", "Acme");
    await log("Review", "45m", "2026-12-10", "Acme");
    await log("Support call", "30m", "2026-12-15", "Blue");
    await log("Next month", "1h", "2027-01-02", "Blue");

    await held.session.execute(`location.hash = '#/settings'`);
    await fill("form.seller label:nth-of-type(1) input", "Ana Novak s.p.");
    await fill("form.seller textarea", "Trg 2\n1000 Ljubljana");
    await press("Save details", "form.seller");
    await until(`return document.querySelector('form.seller [role="status"]') !== null`, "the saved details");
    await press("Back to time");
    await until(`return document.querySelector('form.seller') === null`, "the closed settings");

    await go("#/time?view=reports", "reports");
    await choose('[aria-label="Report range"]', "Last month");
    await until(`return document.querySelector('[aria-label="Report from"]')?.value === '2026-12-01'`, "last month's dates");
    await choose('[aria-label="Then by"]', "Description");
    await until(`return document.querySelector('table[aria-label="Time by project, then description"]') !== null`, "the grouped report");
    await held.session.execute(`document.querySelector('.exports input[type="checkbox"]').click()`);
    await press("Timesheet PDF");

    const name = "timesheet-2026-12-01-2026-12-31.pdf";
    const file = join(folder, name);
    await waitFor(async () => (await readdir(folder).catch(() => [])).includes(name), { timeout: TIMEOUT, what: `the file ${name}` });
    const text = await waitFor(
      async () => {
        try {
          const out = execFileSync("pdftotext", ["-layout", file, "-"], { encoding: "utf8" });
          return out.includes("Total") ? out : false;
        } catch {
          return false;
        }
      },
      { timeout: TIMEOUT, what: `the text of ${name}` },
    );
    assert.match(text, /Timesheet/);
    assert.match(text, /Dec 1, 2026 – .*Dec 31, 2026/);
    assert.match(text, /All projects · grouped by project, then description/);
    assert.match(text, /Ana Novak s\.p\./);
    assert.match(text, /1000 Ljubljana/);
    assert.match(text, /Acme\s+2:45/);
    assert.match(text, /Design\s+2:00/);
    assert.match(text, /Review\s+0:45/);
    assert.match(text, /Blue\s+0:30/);
    assert.match(text, /Support call\s+0:30/);
    assert.match(text, /Total\s+3:15/);
    // The per-day lines, and nothing of January or of the window around the sheet.
    assert.match(text, /Per day/);
    assert.match(text, /Tue 1\. 12\.\s+2:00/);
    assert.doesNotMatch(text, /Next month|Log time|Saved reports/);

    execFileSync("pdftoppm", ["-png", "-r", "70", "-singlefile", file, join(screenshotDir, "timesheet-pdf")]);
  });
});
