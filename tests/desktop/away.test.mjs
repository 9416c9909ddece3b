// Away time in the real window, with GNOME's idle monitor and logind served
// by python-dbusmock on the test's own buses. The host and its web view run
// on a clock the test moves (libfaketime), so a timer can have started twenty
// minutes ago and a suspend can last twenty minutes. That clock starts on a
// Wednesday morning, whatever day and hour the tests run.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { join } from "node:path";
import { movableClock, startDesktop, startSession, waitFor } from "./support/desktop.mjs";
import { mockIdleMonitor, mockLogind, mockScreenSaver } from "./support/mocks.mjs";

const TIMEOUT = 20000;
// The host's clock: each timer here starts forty minutes before this noon.
const NOON = "2026-10-21 12:00:00";

const until = (session, body, what, args = []) =>
  waitFor(async () => session.execute(body, args), { timeout: TIMEOUT, what });

/** Completed entries' titles (sorted) and the running timer's heading, as the time page shows them. */
const entries = (session) =>
  session.execute(
    `const titles = [...document.querySelectorAll(".entries .entry .title")].map((t) => t.textContent.trim());
     const region = document.querySelector('section[aria-label="Timer"]');
     const running = region && [...region.querySelectorAll("button")].some((b) => b.textContent.trim() === "Stop timer")
       ? region.querySelector("h2")?.textContent.trim() : null;
     return { titles: titles.sort(), running };`,
  );

/** Waits for the time page to show `expected`; fails with what it showed last. */
async function showsEntries(session, expected) {
  let seen;
  try {
    await waitFor(async () => {
      seen = await entries(session);
      return JSON.stringify(seen) === JSON.stringify(expected);
    }, { timeout: TIMEOUT, what: "the entries" });
  } catch {
    assert.deepEqual(seen, expected);
  }
}

const dialog = (session) =>
  until(
    session,
    `const card = document.querySelector('[role="alertdialog"]');
     return card ? { title: card.querySelector("h2").textContent.trim(), text: card.querySelector(".lead").textContent.trim(),
       focused: document.activeElement?.textContent.trim() } : false;`,
    "the away dialog",
  );

/** Types `text` into the timer's field and starts it. */
const startTimer = (session, text) =>
  until(
    session,
    `const field = document.querySelector('input[aria-label="What are you working on?"]');
     if (!field) return false;
     field.value = arguments[0];
     field.dispatchEvent(new Event("input", { bubbles: true }));
     const start = [...document.querySelectorAll('section[aria-label="Timer"] button')]
       .find((b) => b.textContent.trim() === "Start timer" && !b.disabled);
     if (!start) return false;
     start.click();
     return true;`,
    "starting the timer",
    [text],
  );

describe("away time on a desktop with GNOME's idle monitor and logind", () => {
  let desktop;
  let session;
  let idle;
  let logind;
  let clock;
  let hostEnv;

  before(async () => {
    desktop = await startDesktop();
    idle = await mockIdleMonitor(desktop);
    logind = await mockLogind(desktop);
    clock = await movableClock(desktop.env, join(desktop.home, "clock"), NOON);
    await clock.set(-40);
    hostEnv = { ...clock.env, XDG_SESSION_ID: logind.sessionId };
  });

  after(async () => {
    await session?.end().catch(() => {});
    await desktop?.close();
  });

  const setClock = (minutes) => clock.set(minutes);

  async function open() {
    session = await startSession(desktop, { env: hostEnv });
    await until(session, `return document.querySelector('.app-shell[data-product="time"] .time-page') !== null`, "the workspace");
  }

  async function restart() {
    await session.end();
    await open();
  }

  test("fifteen minutes idle, then activity: the dialog asks, and a split gives three entries that stay", async () => {
    await open();
    await startTimer(session, "Write report");
    await showsEntries(session, { titles: [], running: "Write report" });

    // Twenty minutes later the person has been idle for fifteen, then comes back.
    await setClock(-20);
    await restart();
    await showsEntries(session, { titles: [], running: "Write report" });
    await idle.setIdle(15 * 60 * 1000);
    await waitFor(() => idle.fire("idle"), { timeout: TIMEOUT, what: "the host's idle watch" });
    await waitFor(() => idle.fire("active"), { timeout: TIMEOUT, what: "the host's active watch" });

    const asked = await dialog(session);
    assert.equal(asked.title, "You were away for 15 min");
    assert.match(asked.text, /^You left at \d\d:\d\d while the timer was running\.$/);
    assert.equal(asked.focused, "Keep the time");

    await until(
      session,
      `const button = [...document.querySelectorAll('[role="alertdialog"] button')]
         .find((b) => b.textContent.trim() === "Keep it as its own entry");
       if (!button) return false;
       button.click();
       return true;`,
      "the split choice",
    );
    await until(session, `return document.querySelector('[role="alertdialog"]') === null`, "the dialog to close");
    await showsEntries(session, { titles: ["Away", "Write report"], running: "Write report" });

    await restart();
    await showsEntries(session, { titles: ["Away", "Write report"], running: "Write report" });
    // Nothing is asked again after the restart.
    assert.equal(await session.execute(`return document.querySelector('[role="alertdialog"]') !== null`), false);
  });

  test("a suspend asks about the sleep; Escape keeps the time", async () => {
    const inhibitors = await logind.inhibitors();
    assert.match(inhibitors, /'sleep', 'Sarn Time', '[^']*', 'delay'/);

    await logind.prepareForSleep(true);
    await setClock(0);
    await logind.prepareForSleep(false);

    const asked = await dialog(session);
    assert.equal(asked.title, "You were away for 20 min");
    assert.match(asked.text, /^The computer went to sleep at \d\d:\d\d while the timer was running\.$/);
    await session.keys("\uE00C");
    await until(session, `return document.querySelector('[role="alertdialog"]') === null`, "the dialog to close");
    await showsEntries(session, { titles: ["Away", "Write report"], running: "Write report" });
  });
});

describe("away time on a desktop with the freedesktop screen saver", () => {
  let desktop;
  let session;
  let saver;
  let clock;
  let hostEnv;

  before(async () => {
    desktop = await startDesktop();
    saver = await mockScreenSaver(desktop);
    clock = await movableClock(desktop.env, join(desktop.home, "clock"), NOON);
    await clock.set(-40);
    hostEnv = clock.env;
  });

  after(async () => {
    await session?.end().catch(() => {});
    await desktop?.close();
  });

  const open = async () => {
    session = await startSession(desktop, { env: hostEnv });
    await until(session, `return document.querySelector('.app-shell[data-product="time"] .time-page') !== null`, "the workspace");
  };
  const answer = async (key) => {
    await session.keys(key);
    await until(session, `return document.querySelector('[role="alertdialog"]') === null`, "the dialog to close");
  };

  test("idle time read from the screen saver, then its lock, each ask about the time away", async () => {
    await open();
    await startTimer(session, "Write report");
    await showsEntries(session, { titles: [], running: "Write report" });

    // Twenty minutes later, fifteen of them idle: the host reads it when it starts.
    await clock.set(-20);
    await saver.setIdle(15 * 60);
    await session.end();
    await open();
    await saver.setIdle(0);
    const idle = await dialog(session);
    assert.equal(idle.title, "You were away for 15 min");
    assert.match(idle.text, /^You left at \d\d:\d\d while the timer was running\.$/);
    await answer("\uE00C");

    // The screen saver comes on, and goes off ten minutes later.
    await saver.active(true);
    await clock.set(-10);
    await saver.active(false);
    const locked = await dialog(session);
    assert.equal(locked.title, "You were away for 10 min");
    assert.match(locked.text, /^You locked the screen at \d\d:\d\d while the timer was running\.$/);
    await answer("\uE00C");
    await showsEntries(session, { titles: [], running: "Write report" });
  });
});
