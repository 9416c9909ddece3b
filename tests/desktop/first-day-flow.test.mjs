// A first day in the real sarn-time window, typed from the keyboard: a
// project with an hourly rate, a past session logged with clock times and a
// #word, its date typed digit by digit, and the result in the week, the
// reports with its amount, and the review.
import { describe, test } from "node:test";
import assert from "node:assert/strict";
import { windowForSuite } from "./support/desktop.mjs";
import { ENTER, pageSteps } from "./support/page-steps.mjs";

const TIMEOUT = 20000;
const CONTROL = "\uE009";
// The window's clock starts on a Wednesday at noon, so the day before is in
// the week the list shows, whatever day and hour the tests run.
const TODAY = "2026-10-21";
const YESTERDAY = "2026-10-20";
const WEEK_OF = "2026-10-19";

describe("the first day in the desktop window", () => {
  const held = windowForSuite({ clock: `${TODAY} 12:00:00` });

  const { until, focus, type, go, newProject, settled } = pageSteps(held, TIMEOUT);
  const focused = () => held.session.execute(`return document.activeElement?.getAttribute('aria-label') ?? null`);

  test("a past session with clock times under a priced project shows in the week, the reports and the review", async () => {
    await until(`return document.querySelector('.time-page') !== null`, "the workspace");
    const today = await held.session.execute(`
      const d = new Date();
      return d.getFullYear() + '-' + String(d.getMonth() + 1).padStart(2, '0') + '-' + String(d.getDate()).padStart(2, '0');`);
    assert.equal(today, TODAY, "the window runs on the test's clock");
    // The keys go to the timer field from the start.
    await until(`return document.activeElement?.getAttribute('aria-label') === 'What are you working on?'`, "the timer field's focus");

    await newProject("Acme");

    // Its settings: an hourly rate of 80.
    await held.session.execute(`document.querySelector('button[aria-label="Settings for Acme"]').click()`);
    await until(`return document.querySelector('dialog[open] input[inputmode="decimal"]') !== null`, "the project settings");
    // The sheet holds still under the pointer while focus moves from its name to its rate.
    const layout = () =>
      held.session.execute(`
        const form = document.querySelector('dialog[open] form');
        const rate = form.querySelector('input[inputmode="decimal"]');
        return [Math.round(form.getBoundingClientRect().height), Math.round(rate.getBoundingClientRect().top)];`);
    await settled();
    const opened = await layout();
    await focus('dialog[open] input[inputmode="decimal"]');
    await settled();
    assert.deepEqual(await layout(), opened);
    await type("80");
    await held.session.keys(ENTER);
    await until(`return document.querySelector('dialog[open] input[inputmode="decimal"]') === null`, "the saved settings");

    // Yesterday, 9:00–10:30, typed into Log time.
    const yesterday = YESTERDAY;
    await go("#/time", "timer");
    await held.session.execute(`[...document.querySelectorAll('main button')].find((b) => b.textContent.trim() === 'Log time').click()`);
    await until(`return document.activeElement?.getAttribute('aria-label') === 'Entry description'`, "the editor's focus");
    await type("9:00-10:30 review #acme");
    await focus('input[aria-label="Entry date"]');
    await held.session.keys([CONTROL, "a"]);
    await type(yesterday);
    assert.equal(await held.session.execute(`return document.querySelector('input[aria-label="Entry date"]').value`), yesterday);
    assert.equal(await focused(), "Entry date");
    await held.session.execute(`const box = document.querySelector('section[aria-label="Entry editor"] input[type="checkbox"]'); if (!box.checked) box.click()`);
    await focus('input[aria-label="Entry date"]');
    await held.session.keys(ENTER);
    await until(`return document.querySelector('[aria-label="Entry description"]') === null`, "the saved entry");

    const row = await until(
      `const row = [...document.querySelectorAll('.entries .entry')].find((r) => r.textContent.includes('review'));
       return row ? row.textContent.replace(/\\s+/g, ' ') : false;`,
      "the logged entry",
    );
    assert.match(row, /Acme/);
    assert.match(row, /9:00/);
    assert.match(row, /1:30/);

    // The week counts it, the report prices it, the review sees a timed entry.
    await go(`#/time?view=timesheet&week=${WEEK_OF}`, "timesheet");
    await until(`return document.querySelector('.time-page')?.textContent.includes('1:30')`, "the week's 1:30");

    await go("#/time?view=reports", "reports");
    await held.session.execute(`
      const set = (label, value) => {
        const field = document.querySelector('[aria-label="' + label + '"]');
        field.value = value;
        field.dispatchEvent(new Event('input', { bubbles: true }));
      };
      set('Report from', arguments[0]);
      set('Report to', arguments[0]);`, [yesterday]);
    const amount = await until(
      `const term = [...document.querySelectorAll('dt')].find((t) => t.textContent.trim() === 'Billable amount');
       const text = term?.nextElementSibling?.textContent.trim();
       return text && text !== '0,00 €' ? text : false;`,
      "the billable amount",
    );
    assert.equal(amount, "120,00 €");

    const review = await held.session.execute(`return document.querySelector('details.review')?.textContent.replace(/\\s+/g, ' ') ?? ''`);
    assert.match(review, /Gaps · 0/);
    assert.match(review, /Overlaps · 0/);
  });
});
