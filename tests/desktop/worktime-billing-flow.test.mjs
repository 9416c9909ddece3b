// A new user's first weeks in the real window, on a fixed clock (Wednesday
// 2027-01-20, 10:00, whatever day the tests run): Monday to Friday 8 hours
// from January 1, a public-holiday calendar imported, a week of vacation and a
// few tracked days on a client billed in quarter hours per day with a month
// budget of 40 hours. The week, the Working time place and the balance agree
// with a count by hand; the budget's notice comes at 32 hours; the invoice
// says billed and tracked time.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { mkdir } from "node:fs/promises";
import { join } from "node:path";
import { screenshotDir } from "../browser/app/harness.mjs";
import { clockAt, startDesktop, startSession, waitFor } from "./support/desktop.mjs";

const TIMEOUT = 30000;

// New Year on a Friday and on the Saturday after (a holiday on a day without
// hours credits nothing), a holiday in February, folded lines, and a timed
// event that is no holiday.
const HOLIDAYS = [
  "BEGIN:VCALENDAR",
  "VERSION:2.0",
  "PRODID:-//Holidays//EN",
  "BEGIN:VEVENT",
  "UID:new-year-1@holidays",
  "DTSTART;VALUE=DATE:20250101",
  "RRULE:FREQ=YEARLY",
  "SUMMARY:New Year",
  "END:VEVENT",
  "BEGIN:VEVENT",
  "UID:new-year-2@holidays",
  "DTSTART;VALUE=DATE:20250102",
  "RRULE:FREQ=YEARLY",
  "SUMMARY:New Year (second ",
  " day)",
  "END:VEVENT",
  "BEGIN:VEVENT",
  "UID:culture@holidays",
  "DTSTART;VALUE=DATE:20270208",
  "SUMMARY:Culture Day",
  "END:VEVENT",
  "BEGIN:VEVENT",
  "UID:meeting@holidays",
  "DTSTART:20270112T090000Z",
  "DTEND:20270112T100000Z",
  "SUMMARY:A meeting",
  "END:VEVENT",
  "END:VCALENDAR",
  "",
].join("\r\n");

// Finds a control by its accessible label: aria-label, label[for], or the label around it.
const FIND = `
  function control(root, name) {
    const all = [...root.querySelectorAll("input, select, textarea")];
    const own = all.find((el) => el.getAttribute("aria-label") === name);
    if (own) return own;
    for (const label of root.querySelectorAll("label")) {
      const text = [...label.childNodes].filter((n) => n.nodeType === 3 || n.tagName === "SPAN")
        .map((n) => n.textContent).join(" ").trim();
      if (!text.startsWith(name)) continue;
      if (label.htmlFor) return document.getElementById(label.htmlFor);
      const inside = label.querySelector("input, select, textarea");
      if (inside) return inside;
    }
    return null;
  }
  function button(root, name) {
    return [...root.querySelectorAll("button")].find((b) =>
      (b.getAttribute("aria-label") ?? b.textContent.trim()) === name && !b.disabled) ?? null;
  }
`;

describe("working time and billing as a new user tries them", () => {
  const held = { session: null, desktop: null };
  const until = (body, what, args = []) =>
    waitFor(async () => held.session.execute(FIND + body, args), { timeout: TIMEOUT, what });

  /** Sets the field named `name` inside `scope` (a selector) as typing or choosing would. */
  const set = (scope, name, value) =>
    until(
      `const root = document.querySelector(arguments[0]);
       const field = root && control(root, arguments[1]);
       if (!field || field.disabled) return false;
       if (field.type === "checkbox") {
         if (field.checked !== arguments[2]) field.click();
         return true;
       }
       if (field.tagName === "SELECT") {
         const option = [...field.options].find((o) => o.textContent.trim() === arguments[2] || o.value === arguments[2]);
         if (!option) return false;
         field.value = option.value;
       } else {
         const proto = field.tagName === "TEXTAREA" ? HTMLTextAreaElement.prototype : HTMLInputElement.prototype;
         Object.getOwnPropertyDescriptor(proto, "value").set.call(field, arguments[2]);
       }
       field.dispatchEvent(new Event("input", { bubbles: true }));
       field.dispatchEvent(new Event("change", { bubbles: true }));
       return true;`,
      `the field "${name}" in ${scope}`,
      [scope, name, value],
    );
  const press = (scope, name) =>
    until(
      `const root = document.querySelector(arguments[0]);
       const found = root && button(root, arguments[1]);
       if (!found) return false;
       found.click();
       return true;`,
      `the "${name}" button in ${scope}`,
      [scope, name],
    );
  const go = (hash) => held.session.execute(`location.hash = arguments[0]; return true;`, [hash]);
  const text = (selector) =>
    until(`const el = document.querySelector(arguments[0]); return el ? el.innerText : false;`, selector, [selector]);
  const shoot = async (name) => {
    await mkdir(screenshotDir, { recursive: true });
    await held.desktop.exec("import", ["-window", "root", join(screenshotDir, `${name}.png`)]);
  };

  before(async () => {
    held.desktop = await startDesktop();
    held.session = await startSession(held.desktop, { env: await clockAt(held.desktop.env, "2027-01-20 10:00:00") });
    await held.session.setWindowRect({ width: 1300, height: 880 });
    await until(`return document.querySelector('.app-shell[data-product="time"] .time-page') !== null`, "the workspace");
  });

  after(async () => {
    await held.session?.end().catch(() => {});
    await held.desktop?.close();
  });

  /** Logs `minutes` of billable time on the project on `date`. */
  async function log(desc, minutes, date) {
    await go("#/time");
    await press("main", "Log time");
    const pane = 'section[aria-label="Entry editor"]';
    await set(pane, "Entry description", desc);
    await set(pane, "Entry duration", `${minutes}m`);
    await set(pane, "Entry date", date);
    await set(pane, "Entry project", "Acme Website");
    await set(pane, "Billable", true);
    await press(pane, "Save entry");
    await until(`return document.querySelector(arguments[0]) === null`, "the editor to close", [pane]);
  }

  test("a schedule from January 1, the holidays imported, a week of vacation", async () => {
    await press("body", "Settings");
    const section = 'section[aria-labelledby="settings-worktime"]';
    await set(section, "Schedule from", "2027-01-01");
    for (const day of ["Monday", "Tuesday", "Wednesday", "Thursday", "Friday"]) await set(section, `${day} hours`, "8");
    for (const day of ["Saturday", "Sunday"]) await set(section, `${day} hours`, "0");
    await press(section, "Save schedule");
    await until(`return document.querySelector('[aria-label="Schedule history"]')?.innerText ?? false`, "the schedule history");
    await set(section, "Vacation days a year", "25");
    await press(section, "Save allowance");

    await until(
      `const input = document.querySelector('input[aria-label="Holiday calendar file"]');
       if (!input) return false;
       const data = new DataTransfer();
       data.items.add(new File([arguments[0]], "holidays.ics", { type: "text/calendar" }));
       input.files = data.files;
       input.dispatchEvent(new Event("change", { bubbles: true }));
       return true;`,
      "the holiday file field",
      [HOLIDAYS],
    );
    const preview = await text('section[aria-label="Holidays to import"]');
    await shoot("flow-holiday-preview");
    assert.match(preview, /New Year \(second day\)/);
    assert.doesNotMatch(preview, /A meeting/);
    await press('section[aria-label="Holidays to import"]', "Import 3 holidays");
    await until(`return document.querySelector('section[aria-label="Holidays to import"]') === null`, "the import");
    await held.session.keys("\uE00C"); // Escape: nothing is left unsaved, Settings closes
    await until(`return document.querySelector(".settings") === null`, "Settings to close");

    await go("#/worktime");
    const form = 'form[aria-label="Add an absence"]';
    await set(form, "Absence kind", "Vacation");
    await set(form, "Absence from", "2027-01-11");
    await set(form, "Absence to", "2027-01-17");
    await press(form, "Add absence");
    const listed = await until(
      `const list = document.querySelector('[aria-label="Absences and holidays"]');
       return list && /2027-01-11|11/.test(list.innerText) ? list.innerText : false;`,
      "the vacation in the list",
    );
    assert.match(listed, /Vacation/);
  });

  test("a client billed in quarter hours per day, with a month budget of 40 hours", async () => {
    await go("#/time?view=projects");
    await set(".projects", "Project name", "Acme Website");
    await press(".projects", "Create project");
    await press(".projects", "Settings for Acme Website");
    const sheet = "dialog[open]";
    await set(sheet, "Hourly rate", "60");
    await set(sheet, "Rounding interval", "15 minutes");
    await set(sheet, "Rounding direction", "Up");
    await set(sheet, "Rounding scope", "Each day's total per project");
    await set(sheet, "Budget kind", "Hours");
    await set(sheet, "Budget period", "Each month");
    await set(sheet, "Budget value", "40");
    await set(sheet, "Budget thresholds", "80, 100");
    await shoot("flow-project-sheet");
    await press(sheet, "Save changes");
    await until(`return document.querySelector("dialog[open]") === null`, "the sheet to close");
  });

  test("tracked days: the notice comes at 32 hours", async () => {
    await log("Design", 307, "2027-01-04");
    await log("Build", 233, "2027-01-04");
    await log("Design", 227, "2027-01-05");
    await log("Build", 223, "2027-01-05");
    await log("Build", 480, "2027-01-06");
    await log("Build", 250, "2027-01-08");
    const notices = () =>
      held.session.execute(
        `return [...document.querySelectorAll('[role="status"] .notice-text')].map((n) => n.textContent.trim())
           .filter((t) => t.includes("of its budget"));`,
      );
    assert.deepEqual(await notices(), []); // 28:40 of 40:00
    await log("Build", 510, "2027-01-18");
    const notice = await waitFor(async () => (await notices())[0], { timeout: TIMEOUT, what: "the budget notice" });
    assert.equal(notice, "Acme Website has used 80 % of its budget · 2:50 left of 40:00");
    await shoot("flow-budget-notice");
    await log("Build", 480, "2027-01-19");
    await log("Build", 480, "2027-01-20");
    await go("#/time?view=projects");
    assert.equal(await text('[data-project-budget="' + (await held.session.execute(
      `return document.querySelector('[data-project-budget]')?.dataset.projectBudget`)) + '"]'), "13:10 over 40:00");
    await shoot("flow-projects-list");
  });

  test("the week, the Working time place and the balance agree with a count by hand", async () => {
    // The week of January 4: 9:00, 7:30, 8:00, nothing, 4:10 against 8:00 a day.
    await go("#/time?view=timesheet");
    await press("main", "Previous week");
    await press("main", "Previous week");
    const week = await text("main table tfoot");
    await shoot("flow-week-jan-4");
    const rows = Object.fromEntries(week.split("\n").filter(Boolean).map((line) => [line.split("\t")[0], line.split("\t").slice(1)]));
    assert.deepEqual(rows.Total, ["9:00", "7:30", "8:00", "0:00", "4:10", "0:00", "0:00", "28:40"]);
    assert.deepEqual(rows.Target, ["8:00", "8:00", "8:00", "8:00", "8:00", "0:00", "0:00", "40:00"]);
    assert.deepEqual(rows.Difference, ["+1:00", "-0:30", "+0:00", "-8:00", "-3:50", "–", "–", "-11:20"]);

    await go("#/worktime");
    const months = await text('table[aria-label="Months of 2027"]');
    const metrics = await text('section[aria-label="Balance and vacation"]');
    await shoot("flow-worktime-place");
    const january = months.split("\n").find((line) => line.startsWith("Jan"));
    assert.ok(january, months);
    // 21 working days of 8:00; 53:10 worked; New Year and five days of vacation credited.
    assert.match(january, /168:00\s+53:10\s+48:00/);
    assert.match(january, /-10:50\s*$/);
    assert.match(metrics, /-10:50/);
    assert.match(metrics, /Vacation taken\s+5 days\s+20 days left of 25 days/);

    // The week of January 4 ends with its balance; this week adds +0:30 up to today.
    await go("#/time?view=timesheet");
    assert.match(await text("main"), /28:40 in the week of Jan 4 · -11:20 · Balance -11:20/);
    await press("main", "Today");
    const now = await until(`const t = document.querySelector("main").innerText; return /week of Jan 4/.test(t) ? false : t;`, "this week");
    await shoot("flow-week-jan-18");
    assert.match(now, /24:30 this week · \+0:30 · Balance -10:50/);
  });

  test("the invoice says the billed and the tracked time", async () => {
    await go("#/time?view=reports");
    await set("main", "Report from", "2027-01-01");
    await set("main", "Report to", "2027-01-31");
    await set("main", "Report project", "Acme Website");
    await shoot("flow-report");
    await press("main", "Invoice billable time…");
    const lines = (table) =>
      until(
        `const rows = [...document.querySelectorAll(arguments[0] + " .tracked")].map((t) => t.textContent.trim());
         return rows.length ? rows : false;`,
        `the lines of ${table}`,
        [table],
      );
    // Billed per day in quarter hours: a line a day, each on the quarter hour; only January 8 (4:10) moves.
    const expected = [
      "9 h billed · 9:00 tracked",
      "7,5 h billed · 7:30 tracked",
      "8 h billed · 8:00 tracked",
      "4,25 h billed · 4:10 tracked",
      "8,5 h billed · 8:30 tracked",
      "8 h billed · 8:00 tracked",
      "8 h billed · 8:00 tracked",
    ];
    assert.deepEqual(await lines('table[aria-label="Invoice lines preview"]'), expected);
    assert.match(await text('table[aria-label="Invoice lines preview"] tfoot'), /3\.195,00 €/);
    await shoot("flow-invoice-preview");
    await press("main", "Draft invoice");
    assert.deepEqual(await lines(".invoice-place .invoice-sheet"), expected);
    assert.match(await text(".invoice-place .invoice-sheet tfoot"), /3\.195,00 €/);
    await shoot("flow-invoice-draft");
  });
});
