// The panel indicator on the test's own session bus: with a tray (a
// python-dbusmock StatusNotifierWatcher) it registers itself, and its item's
// properties and its dbusmenu layout follow the timer; without one it stays
// away until Settings turns it on.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { control, startDesktop, startSession, waitFor, windowForSuite } from "./support/desktop.mjs";
import { gdbus, mockTray } from "./support/mocks.mjs";

const TIMEOUT = 20000;
const ITEM = "org.kde.StatusNotifierItem";


/** The indicator's item as the bus shows it: its properties and its menu's labels. */
function indicator(desktop, dest, path) {
  const call = (objectPath, method, ...args) =>
    gdbus(desktop, "call", "--session", "--dest", dest, "--object-path", objectPath, "--method", method, ...args);
  const property = async (name) => {
    const text = await call(path, "org.freedesktop.DBus.Properties.Get", ITEM, name);
    return /<(?:objectpath )?'([^']*)'>/.exec(text)?.[1];
  };
  return {
    property,
    /** [label, enabled] of each item of the menu, in order. */
    async menu() {
      const menuPath = await property("Menu");
      const layout = await call(menuPath, "com.canonical.dbusmenu.GetLayout", "--", "0", "-1", "@as []");
      return [...layout.matchAll(/\{([^{}]*'label': <'[^']*'>[^{}]*)\}/g)].map(([, props]) => [
        /'label': <'([^']*)'>/.exec(props)[1],
        !/'enabled': <false>/.test(props),
      ]);
    },
    async click(label) {
      const menuPath = await property("Menu");
      const layout = await call(menuPath, "com.canonical.dbusmenu.GetLayout", "--", "0", "-1", "@as []");
      const id = new RegExp(`\\((\\d+), \\{[^{}]*'label': <'${label}'>`).exec(layout)?.[1];
      assert.ok(id, `a menu item "${label}" in ${layout}`);
      await call(menuPath, "com.canonical.dbusmenu.Event", id, "clicked", "<0>", "0");
    },
  };
}

const workspace = `return document.querySelector('.app-shell[data-product="time"] .time-page') !== null`;

describe("the panel indicator on a desktop with a tray", () => {
  let desktop;
  let tray;
  let session;

  before(async () => {
    desktop = await startDesktop();
    tray = await mockTray(desktop);
    session = await startSession(desktop);
  });

  after(async () => {
    await session?.end().catch(() => {});
    await desktop?.close();
  });

  test("registers with the tray, and its title, icon and menu follow the timer", async () => {
    await waitFor(() => session.execute(workspace), { timeout: TIMEOUT, what: "the workspace" });
    const [[sender, service]] = await waitFor(async () => {
      const items = await tray.items();
      return items.length ? items : null;
    }, { timeout: TIMEOUT, what: "the indicator's registration" });
    const item = service.startsWith("/") ? indicator(desktop, sender, service) : indicator(desktop, service, "/StatusNotifierItem");
    assert.equal(await item.property("Status"), "Active");

    const started = await control(desktop, "--start", "Write report");
    assert.equal(started.code, 0, started.stderr);
    await waitFor(async () => (await item.property("IconName")) === "app.sarn.Time-running", {
      timeout: TIMEOUT,
      what: "the running icon",
    });
    assert.match(await item.property("Title"), /^Write report · 0:00:\d\d$/);
    // Nothing has stopped yet, so there is no entry to offer again.
    assert.deepEqual(await item.menu(), [
      ["Write report", false],
      ["Stop timer", true],
      ["Start timer", false],
      ["Show Sarn Time", true],
      ["Quit", true],
    ]);

    // Its own menu stops the timer, and offers the entry again. Instants
    // are whole seconds and a stop in the second the timer started is
    // refused, so the click waits for the title to tick once.
    await waitFor(async () => /^Write report · 0:00:(?!00)\d\d$/.test(await item.property("Title")), {
      timeout: TIMEOUT,
      what: "the title's first second",
    });
    await item.click("Stop timer");
    await waitFor(async () => (await item.property("IconName")) === "app.sarn.Time", {
      timeout: TIMEOUT,
      what: "the stopped icon",
    });
    assert.equal(await item.property("Title"), "Sarn Time");
    assert.deepEqual(await item.menu(), [
      ["No timer running", false],
      ["Stop timer", false],
      ["Start “Write report”", true],
      ["Show Sarn Time", true],
      ["Quit", true],
    ]);
    const status = await control(desktop, "--status");
    assert.match(status.stdout, /^Stopped/);

    // Quit closes the window the way its close button does.
    await item.click("Quit");
    await waitFor(async () => (await control(desktop, "--status")).code === 3, {
      timeout: TIMEOUT,
      what: "the window to close",
    });
  });
});

describe("the panel indicator on a desktop without a tray", () => {
  const held = windowForSuite();

  const exported = async () =>
    /^\s+node \S+ \{/m.test(
      await gdbus(held.desktop, "introspect", "--session", "--dest", "app.sarn.Time", "--object-path", "/org/ayatana/NotificationItem").catch(() => ""),
    );

  test("is off until Settings turns it on", async () => {
    await waitFor(() => held.session.execute(workspace), { timeout: TIMEOUT, what: "the workspace" });
    await waitFor(async () => (await control(held.desktop, "--status")).code === 0, { timeout: TIMEOUT, what: "the bus name" });
    assert.equal(await exported(), false);

    // Settings opens (again, should a click land before the shell is ready)
    // and its switch turns on once the host has answered.
    await waitFor(
      () =>
        held.session.execute(`const s = document.querySelector('[aria-labelledby="settings-indicator-label"]');
          if (!s) {
            [...document.querySelectorAll('button')].find((b) => b.getAttribute('aria-label') === 'Settings' || b.textContent.trim() === 'Settings')?.click();
            return false;
          }
          if (s.disabled) return false;
          if (s.getAttribute('aria-checked') === 'false') s.click();
          return true;`),
      { timeout: TIMEOUT, what: "the panel icon switch" },
    );
    await waitFor(exported, { timeout: TIMEOUT, what: "the indicator on the bus" });
    await waitFor(
      () => held.session.execute(`return document.querySelector('[aria-labelledby="settings-indicator-label"]').getAttribute('aria-checked') === 'true'`),
      { timeout: TIMEOUT, what: "the switch on" },
    );
  });
});
