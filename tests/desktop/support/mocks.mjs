// Desktop services for the host, served by python-dbusmock on the test's own
// buses (startDesktop's DBUS_SESSION_BUS_ADDRESS and DBUS_SYSTEM_BUS_ADDRESS).
import { join, dirname } from "node:path";
import { fileURLToPath } from "node:url";

const here = dirname(fileURLToPath(import.meta.url));
// Debian's python3-dbusmock lives with the system's Python.
const python = process.env.SARN_DBUSMOCK_PYTHON ?? "/usr/bin/python3";

/** Runs gdbus with the desktop's buses and returns its standard output. */
export function gdbus(desktop, ...args) {
  return desktop.exec("gdbus", args);
}

async function serve(desktop, { system, template, name }) {
  desktop.spawnTracked(python, ["-m", "dbusmock", ...(system ? ["--system"] : []), "--template", template], {
    stdio: "ignore",
  });
  await gdbus(desktop, "wait", system ? "--system" : "--session", "--timeout", "30", name);
}

/** GNOME's idle monitor on the session bus; `idle(ms)` then `fire("idle" | "active")`. */
export async function mockIdleMonitor(desktop) {
  const name = "org.gnome.Mutter.IdleMonitor";
  await serve(desktop, { system: false, template: join(here, "mutter_idle_monitor.py"), name });
  const call = (method, ...args) =>
    gdbus(desktop, "call", "--session", "--dest", name, "--object-path", "/org/gnome/Mutter/IdleMonitor/Core",
      "--method", `org.freedesktop.DBus.Mock.${method}`, ...args);
  return {
    setIdle: (ms) => call("SetIdletime", String(ms)),
    /** True when a watch of that kind existed and fired. */
    fire: async (kind) => (await call("Fire", kind)).includes("true"),
  };
}

/**
 * logind on the system bus with the session `id` (the host finds it through
 * XDG_SESSION_ID): sleep and wake, lock and unlock, and its inhibitors.
 */
export async function mockLogind(desktop, id = "c1") {
  const name = "org.freedesktop.login1";
  await serve(desktop, { system: true, template: "logind", name });
  const call = (path, method, ...args) =>
    gdbus(desktop, "call", "--system", "--dest", name, "--object-path", path, "--method", method, ...args);
  await call("/org/freedesktop/login1", "org.freedesktop.DBus.Mock.AddSession", id, "seat0", "1000", "tester", "true");
  const manager = "/org/freedesktop/login1";
  const session = `/org/freedesktop/login1/session/${id}`;
  return {
    sessionId: id,
    prepareForSleep: (sleeping) =>
      call(manager, "org.freedesktop.DBus.Mock.EmitSignal", "org.freedesktop.login1.Manager", "PrepareForSleep", "b",
        `[<${sleeping}>]`),
    lock: () => call(session, "org.freedesktop.login1.Session.Lock"),
    unlock: () => call(session, "org.freedesktop.login1.Session.Unlock"),
    inhibitors: () => call(manager, "org.freedesktop.login1.Manager.ListInhibitors"),
  };
}

/** A panel's tray; `items()` answers [sender, object path] of each registered indicator. */
export async function mockTray(desktop) {
  const name = "org.kde.StatusNotifierWatcher";
  await serve(desktop, { system: false, template: join(here, "status_notifier_watcher.py"), name });
  return {
    items: async () => {
      const text = await gdbus(desktop, "call", "--session", "--dest", name, "--object-path", "/StatusNotifierWatcher",
        "--method", "org.freedesktop.DBus.Mock.Items");
      return [...text.matchAll(/\('([^']*)', '([^']*)'\)/g)].map((m) => [m[1], m[2]]);
    },
  };
}

/** The freedesktop screen saver; `setIdle(seconds)` then `active(true | false)`. */
export async function mockScreenSaver(desktop) {
  const name = "org.freedesktop.ScreenSaver";
  await serve(desktop, { system: false, template: join(here, "screensaver.py"), name });
  const call = (method, ...args) =>
    gdbus(desktop, "call", "--session", "--dest", name, "--object-path", "/org/freedesktop/ScreenSaver",
      "--method", method, ...args);
  return {
    setIdle: (seconds) => call("org.freedesktop.DBus.Mock.SetIdle", String(seconds)),
    active: (on) =>
      call("org.freedesktop.DBus.Mock.EmitSignal", name, "ActiveChanged", "b", `[<${on}>]`),
  };
}

/**
 * A notification service (python-dbusmock's notification_daemon template).
 * `shown()` answers each Notify call's {id, title, body, actions} in order
 * (the template numbers them from 1); `press(id, key)` and `dismiss(id)` send
 * what a person's click would.
 */
export async function mockNotifications(desktop) {
  const name = "org.freedesktop.Notifications";
  await serve(desktop, { system: false, template: "notification_daemon", name });
  const call = (method, ...args) =>
    gdbus(desktop, "call", "--session", "--dest", name, "--object-path", "/org/freedesktop/Notifications",
      "--method", method, ...args);
  const emit = (signal, signature, args) => call("org.freedesktop.DBus.Mock.EmitSignal", name, signal, signature, args);
  return {
    async shown() {
      const text = await call("org.freedesktop.DBus.Mock.GetCalls");
      const calls = [...text.matchAll(/'Notify', \[<'[^']*'>, <uint32 \d+>, <'[^']*'>, <'([^']*)'>, <'([^']*)'>, <\[([^\]]*)\]>/g)];
      return calls.map((m, index) => ({
        id: index + 1,
        title: m[1],
        body: m[2],
        actions: [...m[3].matchAll(/'([^']*)'/g)].map((a) => a[1]),
      }));
    },
    press: (id, key) => emit("ActionInvoked", "us", `[<uint32 ${id}>, <'${key}'>]`),
    dismiss: (id) => emit("NotificationClosed", "uu", `[<uint32 ${id}>, <uint32 2>]`),
  };
}
