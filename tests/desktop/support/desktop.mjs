// Starts what a desktop test needs: a private X display (Xvfb), the openbox
// window manager, WebKitWebDriver, and fresh
// per-user folders so no test touches a person's real data.
import { spawn, execFile } from "node:child_process";
import { after, before } from "node:test";
import { mkdtemp, rm, writeFile } from "node:fs/promises";
import { existsSync } from "node:fs";
import { createServer } from "node:net";
import { tmpdir } from "node:os";
import { join, resolve, dirname } from "node:path";
import { fileURLToPath } from "node:url";
import { promisify } from "node:util";

const run = promisify(execFile);
const repoRoot = resolve(dirname(fileURLToPath(import.meta.url)), "../../..");

export const delay = (ms) => new Promise((r) => setTimeout(r, ms));

/** The executable under test: SARN_TIME_BIN, else build/bin/sarn-time. */
export function hostBinary() {
  const bin = process.env.SARN_TIME_BIN ?? join(repoRoot, "build/bin/sarn-time");
  if (!existsSync(bin)) {
    throw new Error(`${bin} does not exist: build the interface (npm run build), then the host`);
  }
  return bin;
}

/** Runs sarn-time with `args` on the desktop; answers {code, stdout, stderr}. */
export function control(desktop, ...args) {
  return new Promise((resolveRun) => {
    execFile(hostBinary(), args, { env: desktop.env, timeout: 60000 }, (error, stdout, stderr) => {
      resolveRun({ code: error ? (error.code ?? 1) : 0, stdout: stdout.trim(), stderr: stderr.trim() });
    });
  });
}

export async function freePort() {
  return new Promise((resolvePort, reject) => {
    const server = createServer();
    server.once("error", reject);
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      server.close(() => resolvePort(port));
    });
  });
}

export async function waitFor(check, { timeout = 15000, interval = 200, what = "condition" } = {}) {
  const end = Date.now() + timeout;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await delay(interval);
  }
}

function exited(child) {
  return new Promise((resolveExit) => {
    if (child.exitCode !== null || child.signalCode !== null) resolveExit(child.exitCode);
    else child.once("exit", (code) => resolveExit(code));
  });
}

async function stop(child) {
  if (!child || child.exitCode !== null || child.signalCode !== null) return;
  child.kill("SIGTERM");
  await Promise.race([exited(child), delay(3000)]);
  if (child.exitCode === null && child.signalCode === null) child.kill("SIGKILL");
}

/**
 * A display with a window manager and a fresh home for the host's storage.
 * `env` is the environment to start the host (or WebKitWebDriver) with.
 */
// Children still running when the test process ends (even on an early exit)
// are stopped with it.
const running = new Set();
process.on("exit", () => {
  for (const child of running) child.kill("SIGKILL");
});

function track(children, child) {
  children.push(child);
  running.add(child);
  child.once("exit", () => running.delete(child));
  return child;
}

const xmlText = (text) => text.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;").replace(/"/g, "&quot;");

/** An openbox configuration with only these key bindings (the rest is openbox's default). */
function openboxConfig(keys) {
  const bindings = Object.entries(keys).map(
    ([key, command]) =>
      `    <keybind key="${xmlText(key)}"><action name="Execute"><command>${xmlText(command)}</command></action></keybind>`,
  );
  return `<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <keyboard>
${bindings.join("\n")}
  </keyboard>
</openbox_config>
`;
}

/** A private message bus (with the session bus's rules); answers its address. */
async function startBus(children, env) {
  const daemon = track(
    children,
    spawn("dbus-daemon", ["--session", "--nofork", "--print-address=1"], { env, stdio: ["ignore", "pipe", "ignore"] }),
  );
  return new Promise((resolveAddress, reject) => {
    let text = "";
    daemon.stdout.on("data", (chunk) => {
      text += chunk;
      if (text.includes("\n")) resolveAddress(text.trim());
    });
    daemon.once("exit", () => reject(new Error("dbus-daemon did not start")));
  });
}

/**
 * `keys` binds keys of the window manager to commands, as a person binds a
 * desktop-wide shortcut: {"C-A-t": "sarn-time --toggle"} (openbox's key names).
 */
export async function startDesktop({ keys = {} } = {}) {
  const children = [];
  const home = await mkdtemp(join(tmpdir(), "sarn-desktop-"));
  // A display of its own, always: a window manager started on a shared
  // display can lose the race against the one the test before is stopping,
  // and none on a person's own display is ever replaced.
  const xvfb = spawn("Xvfb", ["-displayfd", "1", "-screen", "0", "1400x900x24", "-nolisten", "tcp"], {
    stdio: ["ignore", "pipe", "ignore"],
  });
  track(children, xvfb);
  const number = await new Promise((resolveDisplay, reject) => {
    let text = "";
    xvfb.stdout.on("data", (chunk) => {
      text += chunk;
      if (text.includes("\n")) resolveDisplay(text.trim());
    });
    xvfb.once("exit", () => reject(new Error("Xvfb did not start")));
  });
  const display = `:${number}`;
  const env = {
    ...process.env,
    DISPLAY: display,
    XDG_DATA_HOME: join(home, "data"),
    XDG_CACHE_HOME: join(home, "cache"),
    XDG_CONFIG_HOME: join(home, "config"),
    // Downloads land under the home folder.
    HOME: home,
  };
  delete env.WAYLAND_DISPLAY;
  // Buses of its own too: the host never reaches the machine's session or
  // system services (tests stand in for those with python-dbusmock).
  env.DBUS_SESSION_BUS_ADDRESS = await startBus(children, env);
  env.DBUS_SYSTEM_BUS_ADDRESS = await startBus(children, env);
  const managerArgs = ["--sm-disable"];
  if (Object.keys(keys).length > 0) {
    const config = join(home, "openbox-rc.xml");
    await writeFile(config, openboxConfig(keys));
    managerArgs.push("--config-file", config);
  }
  const startManager = () => track(children, spawn("openbox", managerArgs, { env, stdio: "ignore" }));
  let manager = startManager();
  await waitFor(async () => {
    try {
      await run("wmctrl", ["-m"], { env });
      return true;
    } catch {
      // One that gave up (a slow display, a busy machine) is started again.
      if (manager.exitCode !== null || manager.signalCode !== null) {
        manager = startManager();
      }
      return false;
    }
  }, { timeout: 60000, what: "the window manager" });

  return {
    env,
    home,
    /** Runs a command on this display and returns its standard output. */
    async exec(file, args) {
      const { stdout } = await run(file, args, { env });
      return stdout;
    },
    /** Windows as [{id, pid, title}] from wmctrl. */
    async windows() {
      const { stdout } = await run("wmctrl", ["-lp"], { env });
      return stdout
        .split("\n")
        .filter(Boolean)
        .map((line) => {
          const [id, , pid, , ...title] = line.split(/\s+/);
          return { id, pid: Number(pid), title: title.join(" ") };
        });
    },
    spawnTracked(file, args, options = {}) {
      return track(children, spawn(file, args, { env, ...options }));
    },
    exited,
    async close() {
      for (const child of children.reverse()) await stop(child);
      // WebKit helper processes may still be finishing writes to the cache.
      await rm(home, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
    },
  };
}

/** libfaketime, which shifts the clock of the host and its web view's processes. */
export const FAKETIME_LIB = process.env.SARN_FAKETIME_LIB ?? "/usr/lib/x86_64-linux-gnu/faketime/libfaketimeMT.so.1";
// File times stay real (NO_FAKE_STAT): libfaketime shifts them under a lock
// shared by the host's processes, and one killed while holding it would stop
// every other.
const REAL_FILE_TIMES = { NO_FAKE_STAT: "1" };

/**
 * `env` without a shifted clock this process may run under (a whole-suite
 * clock): the host then takes only the clock a test gives it.
 */
export function ownClock(env) {
  const clean = { ...env };
  for (const name of Object.keys(clean)) if (name.startsWith("FAKETIME")) delete clean[name];
  delete clean.NO_FAKE_STAT;
  if (clean.LD_PRELOAD?.includes("faketime")) delete clean.LD_PRELOAD;
  return clean;
}

/** The real time in whole seconds, whatever clock this process runs on. */
async function realSeconds() {
  return Number((await run("date", ["+%s"], { env: ownClock(process.env) })).stdout.trim());
}

/** Seconds from the real time to `at` (local time). */
async function secondsTo(at) {
  return Math.round(new Date(at.replace(" ", "T")).getTime() / 1000) - (await realSeconds());
}

/** An offset as libfaketime reads it: "+N" or "-N" seconds. */
const offsetText = (seconds) => `${seconds < 0 ? "-" : "+"}${Math.abs(seconds)}`;

/**
 * `env` with the host's clock at `at` ("2026-10-21 12:00:00", local time) now,
 * running on from there: one offset from the real time, shared by the host
 * and every process it starts.
 */
export async function clockAt(env, at) {
  return { ...ownClock(env), LD_PRELOAD: FAKETIME_LIB, FAKETIME: offsetText(await secondsTo(at)), ...REAL_FILE_TIMES };
}

/**
 * A host clock the test moves while the host runs, through libfaketime's
 * timestamp file (read again each second): `set(minutes)` puts it that many
 * minutes from `at` (local time) plus the real time passed since this call,
 * and waits for the host to read it. `env` is the host's environment with it.
 */
export async function movableClock(env, file, at) {
  const base = await secondsTo(at);
  const offset = (minutes) => offsetText(base + minutes * 60);
  await writeFile(file, `${offset(0)}\n`);
  return {
    env: { ...ownClock(env), LD_PRELOAD: FAKETIME_LIB, FAKETIME_TIMESTAMP_FILE: file, FAKETIME_CACHE_DURATION: "1", ...REAL_FILE_TIMES },
    async set(minutes) {
      await writeFile(file, `${offset(minutes)}\n`);
      await delay(2500);
    },
  };
}

/**
 * A WebDriver session on the host started with its automation flag. With
 * `group`, WebKitWebDriver leads a process group of its own that holds the
 * host and the web view's processes too; `pgid` names it. `args` are more
 * words for the host's command line; `env` replaces the desktop's environment
 * for the host.
 */
export async function startSession(desktop, { group = false, args = [], env } = {}) {
  const port = await freePort();
  const driver = desktop.spawnTracked("WebKitWebDriver", [`--port=${port}`], {
    stdio: "ignore",
    detached: group,
    ...(env ? { env } : {}),
  });
  const base = `http://127.0.0.1:${port}`;
  async function call(method, path, body) {
    const res = await fetch(base + path, {
      method,
      headers: { "content-type": "application/json" },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const json = await res.json();
    if (json.value && json.value.error) {
      throw new Error(`${method} ${path}: ${json.value.error} ${json.value.message}`);
    }
    return json.value;
  }
  await waitFor(async () => {
    try {
      return (await call("GET", "/status")).ready !== undefined;
    } catch {
      return false;
    }
  }, { what: "WebKitWebDriver" });
  const created = await call("POST", "/session", {
    capabilities: {
      alwaysMatch: {
        "webkitgtk:browserOptions": { binary: hostBinary(), args: ["--automation", ...args] },
      },
    },
  });
  const prefix = `/session/${created.sessionId}`;
  return {
    pgid: group ? driver.pid : null,
    capabilities: created.capabilities,
    url: () => call("GET", `${prefix}/url`),
    title: () => call("GET", `${prefix}/title`),
    navigate: (url) => call("POST", `${prefix}/url`, { url }),
    windowRect: () => call("GET", `${prefix}/window/rect`),
    setWindowRect: (rect) => call("POST", `${prefix}/window/rect`, rect),
    /** WebDriver timeouts in ms, e.g. {script: 120000} for long page work. */
    setTimeouts: (timeouts) => call("POST", `${prefix}/timeouts`, timeouts),
    execute: (script, args = []) => call("POST", `${prefix}/execute/sync`, { script, args }),
    /** Key presses as the window receives them: each step is a key to press, or a chord held together. */
    async keys(...steps) {
      const actions = [];
      for (const step of steps) {
        const chord = Array.isArray(step) ? step : [...step];
        for (const key of chord) actions.push({ type: "keyDown", value: key });
        for (const key of [...chord].reverse()) actions.push({ type: "keyUp", value: key });
      }
      await call("POST", `${prefix}/actions`, { actions: [{ type: "key", id: "keyboard", actions }] });
    },
    /** Runs `body` (which may await) in the page and returns its value. */
    executeAsync: (body, args = []) =>
      call("POST", `${prefix}/execute/async`, {
        script: `const done = arguments[arguments.length - 1];
          (async () => { ${body} })().then(done, (e) => done({ thrown: String(e && e.message !== undefined ? e.message : e) }));`,
        args,
      }),
    async end() {
      try {
        await call("DELETE", prefix);
      } catch (error) {
        // The host may close its window before the driver's own close of it
        // answers; the session has ended all the same.
        if (!/no such window/.test(String(error?.message))) throw error;
      } finally {
        await stop(driver);
      }
    },
  };
}

/**
 * A desktop and one window for the tests of a suite: started before them and
 * ended after them. Read `held.desktop` and `held.session` inside the tests.
 * `sessionOptions` are startSession's, and `clock` (see clockAt).
 */
export function windowForSuite(sessionOptions = {}) {
  const held = { desktop: null, session: null };
  before(async () => {
    held.desktop = await startDesktop();
    const { clock, ...options } = sessionOptions;
    // `clock`: the host's clock starts there (see clockAt).
    if (clock) options.env = await clockAt(options.env ?? held.desktop.env, clock);
    held.session = await startSession(held.desktop, options);
  });
  after(async () => {
    await held.session?.end().catch(() => {});
    await held.desktop?.close();
  });
  return held;
}
