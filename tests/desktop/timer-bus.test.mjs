// The timer reached from the desktop: `sarn-time --start/--stop/--toggle/
// --status/--new-entry` and the app.sarn.Time interface on the test's own
// session bus, with the window open, with its vault locked, and with no window.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { control, delay, startDesktop, waitFor, windowForSuite } from "./support/desktop.mjs";
import { gdbus } from "./support/mocks.mjs";

const TIMEOUT = 20000;


describe("the timer from the desktop, with the window open", () => {
  const held = windowForSuite();

  const until = (body, what, args = []) =>
    waitFor(async () => held.session.execute(body, args), { timeout: TIMEOUT, what });

  /** Clicks the enabled button whose text (or name) is `label` inside `scope`. */
  const press = (label, scope = "body") =>
    until(
      `const root = document.querySelector(arguments[1]);
       const button = root && [...root.querySelectorAll("button")]
         .find((b) => (b.textContent.trim() === arguments[0] || b.getAttribute("aria-label") === arguments[0]) && !b.disabled);
       if (!button) return false;
       button.click();
       return true;`,
      `the "${label}" button`,
      [label, scope],
    );

  const running = () =>
    held.session.execute(
      `const region = document.querySelector('section[aria-label="Timer"]');
       const stop = region && [...region.querySelectorAll("button")].some((b) => b.textContent.trim() === "Stop timer");
       return stop ? region.querySelector("h2")?.textContent.trim() : null;`,
    );

  test("--start runs the quick text under its project, --status reports it, --toggle stops it", async () => {
    await until(`return document.querySelector('.app-shell[data-product="time"] .time-page') !== null`, "the workspace");
    // A project to file under.
    await until(
      `const tool = document.querySelector('[data-rail-id="projects"]');
       if (!tool) return false;
       tool.click();
       return true;`,
      "the Projects rail tool",
    );
    await until(
      `const field = document.querySelector("[data-project-name]");
       if (!field) return false;
       field.value = "Acme";
       field.dispatchEvent(new Event("input", { bubbles: true }));
       field.form.requestSubmit();
       return true;`,
      "the new project field",
    );
    await until(`return document.body.textContent.includes("Acme") && document.querySelector("[data-project-name]").value === ""`, "the project");

    const started = await control(held.desktop, "--start", "Write report #acme");
    assert.deepEqual([started.code, started.stderr], [0, ""]);
    assert.match(started.stdout, /^Started .*Write report/);
    assert.equal(started.stdout.split("\n").length, 1);

    const status = await control(held.desktop, "--status", "--json");
    assert.equal(status.code, 0);
    const json = JSON.parse(status.stdout);
    assert.equal(json.state, "running");
    assert.equal(json.description, "Write report");
    assert.equal(json.project, "Acme");
    assert.match(json.start, /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d$/);
    const line = await control(held.desktop, "--status", "--format", "{description} ({project}) {state}");
    assert.deepEqual([line.code, line.stdout], [0, "Write report (Acme) running"]);

    // The window shows it, under Acme.
    await until(
      `const tool = document.querySelector('[data-rail-id="timer"]');
       if (!tool) return false;
       tool.click();
       return document.querySelector(".time-page")?.dataset.view === "timer";`,
      "the timer view",
    );
    await waitFor(async () => (await running()) === "Write report", { timeout: TIMEOUT, what: "the running timer in the window" });
    assert.match(await held.session.execute(`return document.querySelector('section[aria-label="Timer"]').textContent`), /Acme/);

    // Instants are whole seconds and a stop comes after its start: the toggle
    // waits for the timer's first second.
    await delay(Math.max(0, Date.parse(json.start) + 1000 - Date.now()) + 50);
    const toggled = await control(held.desktop, "--toggle");
    assert.deepEqual([toggled.code, toggled.stderr], [0, ""]);
    assert.match(toggled.stdout, /^(Stopped |Saved a session under a minute$)/);
    await waitFor(async () => (await running()) === null, { timeout: TIMEOUT, what: "the stopped timer" });
    const stopped = await control(held.desktop, "--stop");
    assert.deepEqual([stopped.code, stopped.stderr], [1, "No timer is running"]);
  });

  test("the interface is on the bus, and --new-entry opens Log time in this window", async () => {
    const xml = await gdbus(held.desktop, "introspect", "--session", "--dest", "app.sarn.Time", "--object-path", "/app/sarn/Time");
    assert.match(xml, /interface app\.sarn\.Time \{/);
    for (const member of ["Start(in  s text", "Stop(", "Toggle(", "Status(", "NewEntry(", "signal", "Changed("]) {
      assert.ok(xml.includes(member), member);
    }

    const before = (await held.desktop.windows()).length;
    const opened = await control(held.desktop, "--new-entry");
    assert.equal(opened.code, 0);
    await until(
      `return [...document.querySelectorAll("h2, h3")].some((h) => h.textContent.trim() === "Log time");`,
      "Log time in the open window",
    );
    assert.equal((await held.desktop.windows()).length, before);
  });

  test("locked: every call fails with the locked message and Status says only locked", async () => {
    await press("Cancel").catch(() => {});
    await press("Settings");
    await until(`return document.querySelector(".settings") !== null`, "the settings panel");
    await until(
      `const toggle = document.querySelector('.settings [role="switch"]');
       if (!toggle || toggle.disabled) return false;
       toggle.click();
       return true;`,
      "the protection switch",
    );
    await until(
      `const box = document.querySelector('[role="dialog"], dialog[open]');
       const fields = box ? [...box.querySelectorAll('input[type="password"]')] : [];
       if (fields.length < 2) return false;
       for (const field of fields) {
         field.value = "correct horse battery";
         field.dispatchEvent(new Event("input", { bubbles: true }));
       }
       const go = [...box.querySelectorAll("button")].find((b) => b.type === "submit" && !b.disabled);
       if (!go) return false;
       go.click();
       return true;`,
      "the passphrase prompt",
    );
    await until(`return document.querySelector('.settings [role="switch"]')?.getAttribute("aria-checked") === "true"`, "protection on");
    await press("Back to time");
    await until(
      `const tool = document.querySelector('[data-rail-id="lock"]');
       if (!tool) return false;
       tool.click();
       return true;`,
      "the Lock tool",
    );
    await until(`return document.querySelector(".lock-card") !== null`, "the lock screen");

    const start = await control(held.desktop, "--start", "Secret work");
    assert.deepEqual([start.code, start.stderr], [2, "Unlock Sarn Time first"]);
    const status = await control(held.desktop, "--status", "--json");
    assert.deepEqual([status.code, status.stdout], [0, '{"state":"locked"}']);
    const raw = await gdbus(held.desktop, "call", "--session", "--dest", "app.sarn.Time", "--object-path", "/app/sarn/Time",
      "--method", "app.sarn.Time.Status");
    assert.equal(raw.trim(), "({'state': <'locked'>},)");
  });
});

describe("the timer from the desktop, with no window", () => {
  let desktop;
  before(async () => {
    desktop = await startDesktop();
  });
  after(async () => {
    await desktop?.close();
  });

  const appWindows = async () => (await desktop.windows()).filter((w) => w.title === "Sarn Time");
  const status = async () => {
    const answer = await control(desktop, "--status", "--json");
    return answer.code === 0 ? JSON.parse(answer.stdout) : answer;
  };
  /** Ends the window the commands opened (it runs on its own, detached). */
  const closeWindow = async () => {
    for (const w of await appWindows()) process.kill(w.pid, "SIGTERM");
    await waitFor(async () => (await appWindows()).length === 0 && (await control(desktop, "--status")).code === 3,
      { timeout: TIMEOUT, what: "the window gone" });
  };

  test("--status says the app is not open, as a line and as JSON", async () => {
    assert.deepEqual(await control(desktop, "--status"), { code: 3, stdout: "Sarn Time is not open", stderr: "" });
    assert.deepEqual(await control(desktop, "--status", "--json"), { code: 3, stdout: '{"open": false}', stderr: "" });
    assert.deepEqual(await appWindows(), []);
  });

  test("--start opens the app on its own, starts the timer there and returns", async () => {
    // The command ends by itself with the page's answer while the window it
    // opened stays: it no longer holds the terminal until the window closes.
    const started = await control(desktop, "--start", "Write report");
    assert.deepEqual([started.code, started.stdout, started.stderr], [0, "Started Write report", ""]);
    const windows = await appWindows();
    assert.equal(windows.length, 1);
    const json = await status();
    assert.equal(json.state, "running");
    assert.equal(json.description, "Write report");
    assert.match((await control(desktop, "--stop")).stdout, /^(Stopped Write report|Saved a session under a minute$)/);
    await closeWindow();
  });

  test("two --toggle calls in quick succession start the timer and then stop it", async () => {
    // The app is not open: the first call opens it and the second finds it
    // opening. Each runs on what the one before it left, and the stop falls
    // after the timer's first second.
    const first = control(desktop, "--toggle");
    const second = control(desktop, "--toggle");
    const answers = await Promise.all([first, second]);
    assert.deepEqual(answers.map((a) => [a.code, a.stderr]), [[0, ""], [0, ""]]);
    const lines = answers.map((a) => a.stdout);
    // The toggle takes up the entry stopped last.
    assert.equal(lines.filter((line) => line === "Started Write report").length, 1, lines.join(" | "));
    assert.equal(lines.filter((line) => /^(Stopped Write report|Saved a session under a minute$)/.test(line)).length, 1,
      lines.join(" | "));
    assert.equal((await appWindows()).length, 1, "one window");
    assert.equal((await status()).state, "stopped");
    await closeWindow();
  });
});
