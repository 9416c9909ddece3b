// Reminders in the real window, with a notification service and logind served
// by python-dbusmock on the test's own buses. The host and its web view run
// on a clock the test moves (libfaketime): it starts on Monday 2027-01-04 at
// 09:00, whatever day and hour the tests run. The vault gets a schedule of
// Monday to Friday, 08:00–17:00, through the driver and a restored backup.
// Without a notification service, the panel (a python-dbusmock tray) and the
// window's notice say it instead.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { join } from "node:path";
import { movableClock, startDesktop, startSession, waitFor } from "./support/desktop.mjs";
import { driverBackup, windowSteps } from "./support/backup.mjs";
import { gdbus, mockLogind, mockNotifications, mockTray } from "./support/mocks.mjs";

const TIMEOUT = 30000;
const MONDAY_NINE = "2027-01-04 09:00:00";
const HOURS = { start: "08:00", end: "17:00" };

/** A backup file of a fresh vault with the schedule set by the driver's work.schedule.set. */
function scheduledBackup(desktop) {
  return driverBackup(desktop, [
    ["work.schedule.set", { from: "2027-01-01", minutes: [480, 480, 480, 480, 480, 0, 0], window: [HOURS, HOURS, HOURS, HOURS, HOURS, null, null] }],
  ]);
}

/** What the tests do in the window of `held.session`. */
function steps(held) {
  const { until, press, restore: openWith } = windowSteps(held, TIMEOUT);

  /** Whether the time page shows a running timer. */
  const timerRunning = () =>
    held.session.execute(
      `const region = document.querySelector('section[aria-label="Timer"]');
       return !!region && [...region.querySelectorAll("button")].some((b) => b.textContent.trim() === "Stop timer");`,
    );

  /** What the reminders' last look found: "idle", "shown" or "away". */
  const reminderState = () =>
    held.session.execute(`return document.querySelector("[data-reminders]")?.dataset.reminders ?? null`);

  return { until, press, openWith, timerRunning, reminderState };
}

describe("reminders on a desktop with a notification service", () => {
  const held = { session: null };
  const { openWith, timerRunning, reminderState } = steps(held);
  let desktop;
  let logind;
  let notifications;
  let clock;

  before(async () => {
    desktop = await startDesktop();
    logind = await mockLogind(desktop);
    notifications = await mockNotifications(desktop);
    clock = await movableClock(desktop.env, join(desktop.home, "clock"), MONDAY_NINE);
    held.session = await startSession(desktop, { env: { ...clock.env, XDG_SESSION_ID: logind.sessionId } });
    await openWith(await scheduledBackup(desktop));
  });

  after(async () => {
    await held.session?.end().catch(() => {});
    await desktop?.close();
  });

  /** Waits for the next notification after the `count` already shown. */
  async function nextNotification(count) {
    let all = [];
    await waitFor(async () => (all = await notifications.shown()).length > count, { timeout: TIMEOUT, what: "a notification" });
    return all[count];
  }

  test("inside the working window with no timer, \u201cStart timer\u201d of the reminder starts one", async () => {
    const shown = await nextNotification(0);
    assert.deepEqual(shown, {
      id: 1,
      title: "You\u2019re not tracking time",
      body: "No timer has run in your working hours today.",
      actions: ["default", "", "start", "Start timer", "later", "Not now"],
    });
    assert.equal(await timerRunning(), false);
    await notifications.press(shown.id, "start");
    await waitFor(timerRunning, { timeout: TIMEOUT, what: "the timer to run" });
  });

  test("half an hour after the window, \u201cStop timer\u201d of the still-running reminder stops it", async () => {
    await clock.set(8 * 60 + 31); // 17:31
    const shown = await nextNotification(1);
    assert.equal(shown.title, "Still working?");
    assert.deepEqual(shown.actions, ["default", "", "stop", "Stop timer", "keep", "Keep running"]);
    await notifications.press(shown.id, "stop");
    await waitFor(async () => !(await timerRunning()), { timeout: TIMEOUT, what: "the timer to stop" });
  });

  test("nothing is shown while the screen is locked; once unlocked the reminder comes", async () => {
    await logind.lock();
    // Tuesday 09:30: inside the window, nothing tracked since Monday evening.
    await clock.set(24 * 60 + 30);
    await waitFor(async () => (await reminderState()) === "away", { timeout: TIMEOUT, what: "the reminder to be held back" });
    assert.equal((await notifications.shown()).length, 2);
    await logind.unlock();
    const shown = await nextNotification(2);
    assert.equal(shown.title, "You\u2019re not tracking time");
    assert.equal(shown.body, "No timer has run in your working hours today.");
  });
});

describe("reminders on a desktop without a notification service", () => {
  const held = { session: null };
  const { until, openWith, timerRunning } = steps(held);
  let desktop;
  let tray;

  before(async () => {
    desktop = await startDesktop();
    tray = await mockTray(desktop);
    const clock = await movableClock(desktop.env, join(desktop.home, "clock"), MONDAY_NINE);
    held.session = await startSession(desktop, { env: clock.env });
    await openWith(await scheduledBackup(desktop));
  });

  after(async () => {
    await held.session?.end().catch(() => {});
    await desktop?.close();
  });

  /** The panel indicator's title (what panels show as its tooltip). */
  async function indicatorTitle() {
    const [[sender, service]] = await waitFor(async () => {
      const items = await tray.items();
      return items.length ? items : null;
    }, { timeout: TIMEOUT, what: "the indicator's registration" });
    const [dest, path] = service.startsWith("/") ? [sender, service] : [service, "/StatusNotifierItem"];
    const text = await gdbus(desktop, "call", "--session", "--dest", dest, "--object-path", path,
      "--method", "org.freedesktop.DBus.Properties.Get", "org.kde.StatusNotifierItem", "Title");
    return /<'([^']*)'>/.exec(text)?.[1];
  }

  test("the panel\u2019s title and the window\u2019s notice say it, and the notice\u2019s button starts the timer", async () => {
    await waitFor(async () => (await indicatorTitle()) === "You\u2019re not tracking time", {
      timeout: TIMEOUT,
      what: "the indicator's title",
    });
    const notice = await until(
      `const text = [...document.querySelectorAll('[role="status"] .notice-text')]
         .map((n) => n.textContent.trim()).find((t) => t.startsWith("You\u2019re not tracking time"));
       return text ?? false;`,
      "the window's notice",
    );
    assert.equal(notice, "You\u2019re not tracking time. No timer has run in your working hours today.");
    assert.equal(await timerRunning(), false);
    await until(
      `const button = [...document.querySelectorAll('[role="status"] button')].find((b) => b.textContent.trim() === "Start timer");
       if (!button) return false;
       button.click();
       return true;`,
      "the notice's Start timer",
    );
    await waitFor(timerRunning, { timeout: TIMEOUT, what: "the timer to run" });
    // The notice is dealt with: the title follows the timer again.
    await waitFor(async () => /^\(no description\) · 0:0\d:\d\d$/.test(await indicatorTitle()), {
      timeout: TIMEOUT,
      what: "the indicator's title to follow the timer",
    });
  });

  test("Settings → Reminders: each reminder has its switch and its interval", async () => {
    const { press } = steps(held);
    await press("Settings");
    const section = () =>
      until(
        `const section = document.querySelector('section[aria-labelledby="settings-reminders"]');
         if (!section) return false;
         return [...section.querySelectorAll(".row")].map((row) => [
           row.querySelector(".row-title").textContent.trim(),
           row.querySelector("select").selectedOptions[0].textContent.trim(),
           row.querySelector('[role="switch"]').getAttribute("aria-checked"),
         ]);`,
        "the reminders section",
      );
    assert.deepEqual(await section(), [
      ["Not tracking", "After 15 minutes", "true"],
      ["Still running", "After 10 hours", "true"],
    ]);
    await until(
      `const row = [...document.querySelectorAll('section[aria-labelledby="settings-reminders"] .row')][0];
       const select = row.querySelector("select");
       select.value = "30";
       select.dispatchEvent(new Event("change", { bubbles: true }));
       row.querySelector('[role="switch"]').click();
       return true;`,
      "the not-tracking controls",
    );
    await waitFor(async () => JSON.stringify(await section()) === JSON.stringify([
      ["Not tracking", "After 30 minutes", "false"],
      ["Still running", "After 10 hours", "true"],
    ]), { timeout: TIMEOUT, what: "the changed settings" });
  });
});
