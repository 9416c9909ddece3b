// The main time-tracking flow in the real sarn-time window: a first start
// opens the workspace on the time page, a timer is started, shows on another
// view, is stopped, and its entry lands in the list.
import { describe, test } from "node:test";
import assert from "node:assert/strict";
import { waitFor, windowForSuite } from "./support/desktop.mjs";

const TIMEOUT = 15000;

describe("time tracking in the desktop window", () => {
  const held = windowForSuite();

  /** Polls a page expression (a script body that returns a value) until it is truthy. */
  const until = (body, what, args = []) =>
    waitFor(async () => held.session.execute(body, args), { timeout: TIMEOUT, what });

  /** The current time view, as the page names it. */
  const view = () => held.session.execute(`return document.querySelector(".time-page")?.dataset.view ?? null`);

  /** Clicks the enabled button in the timer region whose text is `label`. */
  const pressTimerButton = (label) =>
    until(
      `const region = document.querySelector('section[aria-label="Timer"]');
       const button = region && [...region.querySelectorAll("button")]
         .find((b) => b.textContent.trim() === arguments[0] && !b.disabled);
       if (!button) return false;
       button.click();
       return true;`,
      `the enabled "${label}" button`,
      [label],
    );

  test("a first start opens the unprotected workspace on the time page", async () => {
    const screen = await until(
      `if (document.querySelector(".lock-card")) return "lock";
       return document.querySelector('.app-shell[data-product="time"] .time-page') ? "workspace" : false;`,
      "the workspace or the lock screen",
    );
    assert.equal(screen, "workspace");
    assert.match(await held.session.url(), /^sarn:\/\/localhost\//);
    assert.equal(await view(), "timer");
    // Nothing is tracked yet: the composer is idle and there is no running line.
    const idle = await held.session.execute(`return {
      field: document.querySelector('input[aria-label="What are you working on?"]')?.value ?? null,
      running: document.querySelector(".running-line") !== null,
      entries: document.querySelectorAll(".entries .entry").length,
    }`);
    assert.deepEqual(idle, { field: "", running: false, entries: 0 });
  });

  test("a started timer runs across views and its stopped entry is listed", async () => {
    const desc = "Desktop flow check";

    // Type into the composer the way a key press would: the field's value
    // changes and an input event follows.
    await until(
      `const field = document.querySelector('input[aria-label="What are you working on?"]');
       if (!field) return false;
       field.focus();
       field.value = arguments[0];
       field.dispatchEvent(new Event("input", { bubbles: true }));
       return field.value === arguments[0];`,
      "the description field",
      [desc],
    );
    await pressTimerButton("Start timer");

    const heading = await until(
      `const region = document.querySelector('section[aria-label="Timer"]');
       const stop = region && [...region.querySelectorAll("button")].some((b) => b.textContent.trim() === "Stop timer");
       return stop ? region.querySelector("h2")?.textContent.trim() : false;`,
      "the running timer",
    );
    assert.equal(heading, desc);
    // The clock advances while the timer runs.
    const first = await held.session.execute(
      `return document.querySelector('section[aria-label="Timer"] [role="timer"]').textContent.trim()`,
    );
    await until(
      `return document.querySelector('section[aria-label="Timer"] [role="timer"]')?.textContent.trim() !== arguments[0];`,
      "the clock to tick",
      [first],
    );

    // Another view, chosen on the rail, names the running timer in the shell's status line.
    await until(
      `const tool = document.querySelector('[data-rail-id="reports"]');
       if (!tool) return false;
       tool.click();
       return true;`,
      "the Reports rail tool",
    );
    await until(`return document.querySelector(".time-page")?.dataset.view === "reports";`, "the reports view");
    const line = await until(
      `const text = document.querySelector('.running-line[role="status"] .running-text');
       return text ? text.textContent.trim() : false;`,
      "the running line",
    );
    assert.equal(line, `Timer running · ${desc}`);

    // "Go to timer" returns; stopping there ends the timer and lists the entry.
    await held.session.execute(
      `[...document.querySelectorAll(".running-line button")].find((b) => b.textContent.trim() === "Go to timer").click()`,
    );
    await until(`return document.querySelector(".time-page")?.dataset.view === "timer";`, "the timer view");
    await pressTimerButton("Stop timer");
    await until(
      `return [...document.querySelectorAll('section[aria-label="Timer"] button')]
         .some((b) => b.textContent.trim() === "Start timer");`,
      "the idle composer",
    );
    const titles = await until(
      `const titles = [...document.querySelectorAll(".entries .entry .title")].map((t) => t.textContent.trim());
       return titles.length ? titles : false;`,
      "the stopped entry in the list",
    );
    assert.deepEqual(titles, [desc]);
    assert.equal(await held.session.execute(`return document.querySelector(".running-line") !== null`), false);
    assert.equal(
      await held.session.execute(`return document.querySelector('input[aria-label="What are you working on?"]').value`),
      "",
    );
  });
});
