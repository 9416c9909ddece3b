// A desktop-wide key bound to `sarn-time --toggle`, as a person binds one in
// their desktop's keyboard settings: pressed while another window has the
// focus, it starts the timer in the open window, and again stops it.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { control, hostBinary, startDesktop, startSession, waitFor } from "./support/desktop.mjs";

const TIMEOUT = 20000;

describe("a desktop key bound to the timer", () => {
  let desktop;
  let session;

  before(async () => {
    desktop = await startDesktop({ keys: { "C-A-t": `'${hostBinary()}' --toggle` } });
    session = await startSession(desktop);
  });

  after(async () => {
    await session?.end().catch(() => {});
    await desktop?.close();
  });

  const status = async () => (await control(desktop, "--status")).stdout;
  const activeWindow = () => desktop.exec("xdotool", ["getactivewindow", "getwindowname"]).then((name) => name.trim(), () => "");

  test("starts and stops the timer while another window has the focus", async () => {
    await waitFor(() => session.execute(`return document.querySelector('.app-shell[data-product="time"] .time-page') !== null`), {
      timeout: TIMEOUT,
      what: "the workspace",
    });
    await waitFor(async () => (await control(desktop, "--status")).code === 0, { timeout: TIMEOUT, what: "the bus name" });
    assert.match(await status(), /^Stopped/);

    desktop.spawnTracked("xmessage", ["-title", "Another window", "Some other program"], { stdio: "ignore" });
    await waitFor(async () => (await activeWindow()) === "Another window", { timeout: TIMEOUT, what: "the other window's focus" });

    await desktop.exec("xdotool", ["key", "ctrl+alt+t"]);
    await waitFor(async () => /^Running/.test(await status()), { timeout: TIMEOUT, what: "the timer to start" });
    assert.equal(await activeWindow(), "Another window");
    await waitFor(
      () => session.execute(`return [...document.querySelectorAll('section[aria-label="Timer"] button')].some((b) => b.textContent.trim() === 'Stop timer')`),
      { timeout: TIMEOUT, what: "the window's running timer" },
    );

    // Instants are whole seconds, and a stop in the second the timer started is refused.
    await waitFor(async () => /0:00:(?!00)\d\d/.test(await status()), { timeout: TIMEOUT, what: "the timer's first second" });
    await desktop.exec("xdotool", ["key", "ctrl+alt+t"]);
    await waitFor(async () => /^Stopped/.test(await status()), { timeout: TIMEOUT, what: "the timer to stop" });
  });
});
