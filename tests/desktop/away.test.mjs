// Away time in the real window, with GNOME's idle monitor and logind served
// by python-dbusmock on the test's own buses. The host and its web view run
// on a shifted clock (libfaketime), so a timer can have started twenty
// minutes ago and a suspend can last twenty minutes.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { writeFile } from "node:fs/promises";
import { join } from "node:path";
import { startDesktop, startSession, waitFor } from "./support/desktop.mjs";
import { mockIdleMonitor, mockLogind } from "./support/mocks.mjs";

const TIMEOUT = 20000;
const FAKETIME = process.env.SARN_FAKETIME_LIB ?? "/usr/lib/x86_64-linux-gnu/faketime/libfaketimeMT.so.1";

describe("away time on a desktop with GNOME's idle monitor and logind", () => {
  let desktop;
  let session;
  let idle;
  let logind;
  let clockFile;
  let hostEnv;

  before(async () => {
    desktop = await startDesktop();
    idle = await mockIdleMonitor(desktop);
    logind = await mockLogind(desktop);
    clockFile = join(desktop.home, "clock");
    // Forty minutes behind: the timer starts then.
    await writeFile(clockFile, "-40m\n");
    hostEnv = {
      ...desktop.env,
      XDG_SESSION_ID: logind.sessionId,
      LD_PRELOAD: FAKETIME,
      FAKETIME_TIMESTAMP_FILE: clockFile,
      FAKETIME_CACHE_DURATION: "1",
    };
  });

  after(async () => {
    await session?.end().catch(() => {});
    await desktop?.close();
  });

  const until = (body, what, args = []) =>
    waitFor(async () => session.execute(body, args), { timeout: TIMEOUT, what });

  /** Moves the host's clock to `offset` from the real one ("-20m", "+0") and waits for it to apply. */
  async function setClock(offset) {
    await writeFile(clockFile, `${offset}\n`);
    await new Promise((r) => setTimeout(r, 2500));
  }

  async function open() {
    session = await startSession(desktop, { env: hostEnv });
    await until(`return document.querySelector('.app-shell[data-product="time"] .time-page') !== null`, "the workspace");
  }

  async function restart() {
    await session.end();
    await open();
  }

  /** Completed entries' titles (sorted) and the running timer's heading, as the time page shows them. */
  const entries = () =>
    session.execute(
      `const titles = [...document.querySelectorAll(".entries .entry .title")].map((t) => t.textContent.trim());
       const region = document.querySelector('section[aria-label="Timer"]');
       const running = region && [...region.querySelectorAll("button")].some((b) => b.textContent.trim() === "Stop timer")
         ? region.querySelector("h2")?.textContent.trim() : null;
       return { titles: titles.sort(), running };`,
    );

  /** Waits for the time page to show `expected`; fails with what it showed last. */
  async function showsEntries(expected) {
    let seen;
    try {
      await waitFor(async () => {
        seen = await entries();
        return JSON.stringify(seen) === JSON.stringify(expected);
      }, { timeout: TIMEOUT, what: "the entries" });
    } catch {
      assert.deepEqual(seen, expected);
    }
  }

  const dialog = () =>
    until(
      `const card = document.querySelector('[role="alertdialog"]');
       return card ? { title: card.querySelector("h2").textContent.trim(), text: card.querySelector(".lead").textContent.trim(),
         focused: document.activeElement?.textContent.trim() } : false;`,
      "the away dialog",
    );

  test("fifteen minutes idle, then activity: the dialog asks, and a split gives three entries that stay", async () => {
    await open();
    await until(
      `const field = document.querySelector('input[aria-label="What are you working on?"]');
       if (!field) return false;
       field.value = "Write report";
       field.dispatchEvent(new Event("input", { bubbles: true }));
       const start = [...document.querySelectorAll('section[aria-label="Timer"] button')]
         .find((b) => b.textContent.trim() === "Start timer" && !b.disabled);
       if (!start) return false;
       start.click();
       return true;`,
      "starting the timer",
    );
    await showsEntries({ titles: [], running: "Write report" });

    // Twenty minutes later the person has been idle for fifteen, then comes back.
    await setClock("-20m");
    await restart();
    await showsEntries({ titles: [], running: "Write report" });
    await idle.setIdle(15 * 60 * 1000);
    await waitFor(() => idle.fire("idle"), { timeout: TIMEOUT, what: "the host's idle watch" });
    await waitFor(() => idle.fire("active"), { timeout: TIMEOUT, what: "the host's active watch" });

    const asked = await dialog();
    assert.equal(asked.title, "You were away for 15 min");
    assert.match(asked.text, /^You left at \d\d:\d\d while the timer was running\.$/);
    assert.equal(asked.focused, "Keep the time");

    await until(
      `const button = [...document.querySelectorAll('[role="alertdialog"] button')]
         .find((b) => b.textContent.trim() === "Keep it as its own entry");
       if (!button) return false;
       button.click();
       return true;`,
      "the split choice",
    );
    await until(`return document.querySelector('[role="alertdialog"]') === null`, "the dialog to close");
    await showsEntries({ titles: ["Away", "Write report"], running: "Write report" });

    await restart();
    await showsEntries({ titles: ["Away", "Write report"], running: "Write report" });
    // Nothing is asked again after the restart.
    assert.equal(await session.execute(`return document.querySelector('[role="alertdialog"]') !== null`), false);
  });

  test("a suspend asks about the sleep; Escape keeps the time", async () => {
    const inhibitors = await logind.inhibitors();
    assert.match(inhibitors, /'sleep', 'Sarn Time', '[^']*', 'delay'/);

    await logind.prepareForSleep(true);
    await setClock("+0");
    await logind.prepareForSleep(false);

    const asked = await dialog();
    assert.equal(asked.title, "You were away for 20 min");
    assert.match(asked.text, /^The computer went to sleep at \d\d:\d\d while the timer was running\.$/);
    await session.keys("\uE00C");
    await until(`return document.querySelector('[role="alertdialog"]') === null`, "the dialog to close");
    await showsEntries({ titles: ["Away", "Write report"], running: "Write report" });
  });
});
