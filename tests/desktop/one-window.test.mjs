// One window per desktop session: launching sarn-time again (with no option,
// or for a new entry) brings the open window forward and ends, where it used
// to open a second window on the same vault. --help and a mistyped option
// answer on the terminal and open nothing.
import { describe, test } from "node:test";
import assert from "node:assert/strict";
import { control, windowForSuite, waitFor } from "./support/desktop.mjs";

const TIMEOUT = 20000;

describe("a second launch", () => {
  const held = windowForSuite();

  const appWindows = async () => (await held.desktop.windows()).filter((w) => w.title === "Sarn Time");
  /** The title of the window that has the focus, or "". */
  const active = async () => {
    try {
      return (await held.desktop.exec("xdotool", ["getactivewindow", "getwindowname"])).trim();
    } catch {
      return "";
    }
  };
  const OTHER = "Another window";
  const focusOther = async () => {
    await held.desktop.exec("xdotool", ["search", "--name", `^${OTHER}$`, "windowactivate", "--sync"]);
    await waitFor(async () => (await active()) === OTHER, { what: "the other window focused" });
  };

  test("brings the open window forward and opens no second one", async () => {
    await waitFor(async () => held.session.execute(`return document.querySelector(".app-shell, .lock-card") !== null`),
      { timeout: TIMEOUT, what: "the interface" });
    const [app] = await waitFor(async () => ((await appWindows()).length === 1 ? appWindows() : false),
      { timeout: TIMEOUT, what: "the window" });

    // Another window takes the focus.
    const other = held.desktop.spawnTracked("xmessage", ["-title", OTHER, "another window"], { stdio: "ignore" });
    await waitFor(async () => (await held.desktop.windows()).some((w) => w.title === OTHER), { what: "the other window" });
    await focusOther();

    const launched = await control(held.desktop);
    assert.deepEqual(launched, { code: 0, stdout: "", stderr: "" });
    await waitFor(async () => (await active()) === "Sarn Time", { timeout: TIMEOUT, what: "the window brought forward" });
    assert.deepEqual((await appWindows()).map((w) => w.pid), [app.pid]);

    // --new-entry comes forward the same way.
    await focusOther();
    const entry = await control(held.desktop, "--new-entry");
    assert.equal(entry.code, 0);
    await waitFor(async () => (await active()) === "Sarn Time", { timeout: TIMEOUT, what: "the window brought forward" });
    assert.deepEqual((await appWindows()).map((w) => w.pid), [app.pid]);
    other.kill();
  });

  test("--help prints the options and a mistyped option says which; neither opens a window", async () => {
    const before = (await held.desktop.windows()).length;
    const help = await control(held.desktop, "--help");
    assert.equal(help.code, 0);
    for (const option of ["--start TEXT", "--stop", "--toggle", "--status", "--json", "--format", "--new-entry"]) {
      assert.ok(help.stdout.includes(option), option);
    }
    assert.deepEqual(await control(held.desktop, "--stauts"), {
      code: 2,
      stdout: "",
      stderr: "sarn-time: Unknown option --stauts: see sarn-time --help",
    });
    assert.equal((await held.desktop.windows()).length, before);
  });
});
