// A budget notice on the desktop: a project with a month budget of 40 hours
// and a timer running on it passes 80 % while another window has the focus.
// The notification service (python-dbusmock's notification_daemon) gets one
// notification with the notice's text, and a reload gives no second one. The
// host runs on a clock the test moves (libfaketime), from Monday 2027-01-04
// at 09:00, whatever day and hour the tests run.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { join } from "node:path";
import { movableClock, startDesktop, startSession, waitFor } from "./support/desktop.mjs";
import { mockNotifications } from "./support/mocks.mjs";
import { driverBackup, offsetOf, windowSteps } from "./support/backup.mjs";

const TIMEOUT = 30000;
const OTHER = "Another program";
const PROJECT = "project:acme";

/** 30 hours in the first days of January and a timer on the project since 08:00 on the 4th: 31:00 used at 09:00. */
const OPS = [
  ["page.create", { id: PROJECT, type: "project", boundFolderId: "folder:acme", title: "Acme Website" }],
  ["project.budget.set", { project: PROJECT, kind: "hours", value: 2400, period: "month" }],
  ...["2027-01-01", "2027-01-02", "2027-01-03"].map((date, i) => [
    "time.add",
    { id: `timeentry:day${i}`, fields: { desc: "Build", date, project: PROJECT, tags: [], minutes: 600 } },
  ]),
  ["time.start", { id: "timeentry:run", at: `2027-01-04T08:00:00${offsetOf("2027-01-04", "08:00")}`, desc: "Build", project: PROJECT, tags: [] }],
];

describe("a budget's threshold while the window is not focused", () => {
  const held = { session: null };
  const { until, restore } = windowSteps(held, TIMEOUT);
  let desktop;
  let notifications;
  let clock;

  before(async () => {
    desktop = await startDesktop();
    notifications = await mockNotifications(desktop);
    clock = await movableClock(desktop.env, join(desktop.home, "clock"), "2027-01-04 09:00:00");
    held.session = await startSession(desktop, { env: clock.env });
    await restore(await driverBackup(desktop, OPS));
  });

  after(async () => {
    await held.session?.end().catch(() => {});
    await desktop?.close();
  });

  /** The projects list row's budget line. */
  const rowBudget = () =>
    held.session.execute(
      `if (location.hash !== "#/time?view=projects") location.hash = "#/time?view=projects";
       return document.querySelector('[data-project-budget="${PROJECT}"]')?.textContent.trim() ?? null;`,
    );
  const windowNotices = () =>
    held.session.execute(
      `return [...document.querySelectorAll('[role="status"] .notice-text')].map((n) => n.textContent.trim())
         .filter((t) => t.includes("of its budget"));`,
    );

  test("one desktop notification with the notice's text, and none again after a reload", async () => {
    // Under 80 %: the row tells what is left, and nothing is said.
    const before = await waitFor(async () => {
      const text = await rowBudget();
      return text && /^\d+:\d\d left of 40:00$/.test(text) ? text : null;
    }, { timeout: TIMEOUT, what: "the project row's budget line" });
    assert.ok(Number(before.split(":")[0]) >= 8, before);
    assert.deepEqual(await windowNotices(), []);

    // Another program takes the focus.
    desktop.spawnTracked("xmessage", ["-title", OTHER, "another window"], { stdio: "ignore" });
    await waitFor(async () => (await desktop.windows()).some((w) => w.title === OTHER), { timeout: TIMEOUT, what: "the other window" });
    await desktop.exec("xdotool", ["search", "--name", `^${OTHER}$`, "windowactivate", "--sync"]);
    await waitFor(async () => (await held.session.execute("return document.hasFocus()")) === false, {
      timeout: TIMEOUT,
      what: "the window to lose the focus",
    });

    // 10:05: the timer has brought the month past 32 hours.
    await clock.set(65);
    const [shown] = await waitFor(async () => {
      const all = await notifications.shown();
      return all.length > 0 ? all : null;
    }, { timeout: TIMEOUT, what: "a notification" });
    const [notice] = await waitFor(async () => {
      const texts = await windowNotices();
      return texts.length > 0 ? texts : null;
    }, { timeout: TIMEOUT, what: "the window's notice" });
    assert.match(notice, /^Acme Website has used 80 % of its budget · [0-7]:\d\d left of 40:00$/);
    assert.equal(shown.title, notice);
    assert.equal((await notifications.shown()).length, 1);

    // A reload, still without the focus, and a minute on: the figures move, the notice is not given again.
    await held.session.execute("location.reload()");
    await until(`return document.querySelector('.app-shell[data-product="time"] .time-page') !== null`, "the reloaded workspace");
    const reloaded = await waitFor(rowBudget, { timeout: TIMEOUT, what: "the row's budget line after the reload" });
    await clock.set(70);
    await waitFor(async () => {
      const text = await rowBudget();
      return text && text !== reloaded ? text : null;
    }, { timeout: TIMEOUT, what: "the budget line to follow the timer" });
    assert.equal(await held.session.execute("return document.hasFocus()"), false);
    assert.equal((await notifications.shown()).length, 1);
    assert.deepEqual(await windowNotices(), []);
  });
});
