// Arranging the rail in the real sarn-time window: a rail tool's context menu
// moves it, and the new order is still there after the host restarts.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { delay, startDesktop, startSession, waitFor } from "./support/desktop.mjs";

const TIMEOUT = 20000;

describe("the rail order in the desktop window", () => {
  let desktop;
  let session;

  before(async () => {
    desktop = await startDesktop();
  });

  after(async () => {
    await session?.end().catch(() => {});
    await desktop?.close();
  });

  const until = (body, what, args = []) =>
    waitFor(async () => session.execute(body, args), { timeout: TIMEOUT, what });

  const topTools = () =>
    session.execute(
      `return [...document.querySelectorAll('[data-rail-area="top"] [data-rail-id]')].map((b) => b.dataset.railId)`,
    );

  const workspace = () =>
    until(
      `return document.querySelector('.app-shell[data-product="time"] .time-page') !== null
         && document.querySelector('[data-rail-area="top"] [data-rail-id]') !== null;`,
      "the workspace with its rail",
    );

  test("a tool moved from its context menu keeps its place after a restart", async () => {
    session = await startSession(desktop);
    await workspace();
    assert.deepEqual(await topTools(), ["capture", "search", "timer", "timesheet", "reports", "worktime", "projects"]);

    // A right click on the Timer tool opens "Arrange rail" at the tool.
    await session.execute(`
      const tool = document.querySelector('[data-rail-id="timer"]');
      const box = tool.getBoundingClientRect();
      tool.dispatchEvent(new MouseEvent("contextmenu", {
        bubbles: true, cancelable: true, button: 2, clientX: box.left + 10, clientY: box.top + 10,
      }));`);
    const items = await until(
      `const menu = document.querySelector('[role="menu"][aria-label="Arrange rail"]');
       return menu && [...menu.querySelectorAll('[role="menuitem"]')].map((item) => item.textContent.trim());`,
      "the Arrange rail menu",
    );
    assert.equal(items.length, 4);
    await session.execute(
      `[...document.querySelectorAll('[role="menuitem"]')].find((item) => item.dataset.cmd === "rail-move-down").click()`,
    );
    await until(
      `return document.querySelector('[role="menu"]') === null
         && document.querySelector('[data-rail-area="top"] [data-rail-id]:nth-child(4)')?.dataset.railId === "timer";`,
      "the moved tool",
    );
    assert.deepEqual(await topTools(), ["capture", "search", "timesheet", "timer", "reports", "worktime", "projects"]);
    // The order is saved with the vault: wait for the shell to settle its saves.
    await delay(1500);

    await session.end();
    session = await startSession(desktop);
    await workspace();
    assert.deepEqual(await topTools(), ["capture", "search", "timesheet", "timer", "reports", "worktime", "projects"]);
  });
});
