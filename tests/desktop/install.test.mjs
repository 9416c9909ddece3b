// Living on the Linux desktop: scripts/install into a temporary prefix puts the
// application, its desktop entry, its hicolor icons and its AppStream metadata
// in place, and both validators accept them; the installed window carries the
// entry's class, so it groups under it, and so does the window of its "New
// entry" action; --uninstall leaves nothing behind.
import { test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { existsSync, mkdtempSync, readFileSync, readdirSync, rmSync, statSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve, dirname } from "node:path";
import { fileURLToPath } from "node:url";
import { startDesktop, waitFor } from "./support/desktop.mjs";

const root = resolve(dirname(fileURLToPath(import.meta.url)), "../..");

function filesUnder(dir) {
  if (!existsSync(dir)) return [];
  return readdirSync(dir).flatMap((name) => {
    const path = join(dir, name);
    return statSync(path).isDirectory() ? filesUnder(path) : [path];
  });
}

test("install, validate, run from the entry's class, uninstall", async () => {
  const work = mkdtempSync(join(tmpdir(), "sarn-install-"));
  const prefix = join(work, "prefix");
  const env = { ...process.env, HOME: join(work, "home"), XDG_DATA_HOME: join(work, "data") };
  const install = (...args) =>
    execFileSync(join(root, "scripts/install"), ["--prefix", prefix, ...args], { env, encoding: "utf8", stdio: "pipe" });
  const desktop = await startDesktop();
  try {
    install();
    const entry = join(prefix, "share/applications/app.sarn.Time.desktop");
    const metainfo = join(prefix, "share/metainfo/app.sarn.Time.metainfo.xml");
    assert.ok(existsSync(join(prefix, "bin/sarn-time")));
    for (const size of [16, 32, 64, 128, 256, 512])
      assert.ok(existsSync(join(prefix, `share/icons/hicolor/${size}x${size}/apps/app.sarn.Time.png`)), `${size}`);
    execFileSync("desktop-file-validate", [entry]);
    execFileSync("appstreamcli", ["validate", "--no-net", metainfo], { stdio: "pipe" });
    const text = readFileSync(entry, "utf8");
    assert.match(text, /^GenericName=Time Tracker$/m);
    assert.match(text, /^Icon=app\.sarn\.Time$/m);
    const wmClass = text.match(/^StartupWMClass=(.*)$/m)[1];
    // The "New entry" action starts the program with the word that opens Log time.
    assert.match(text, /^Actions=new-entry;toggle-timer;$/m);
    assert.match(text.slice(text.indexOf("[Desktop Action toggle-timer]")), /^Name=Start or stop the timer\nExec=sarn-time --toggle$/m);
    const action = text.slice(text.indexOf("[Desktop Action new-entry]"), text.indexOf("[Desktop Action toggle-timer]"));
    assert.match(action, /^Name=New entry$/m);
    const actionArgs = action.match(/^Exec=sarn-time (.*)$/m)[1].split(" ");
    assert.deepEqual(actionArgs, ["--new-entry"]);

    // The installed program's window has the class the entry names.
    const app = desktop.spawnTracked(join(prefix, "bin/sarn-time"), [], { stdio: "ignore" });
    const window = await waitFor(async () => (await desktop.windows()).find((w) => w.pid === app.pid), {
      what: "the window",
    });
    const classes = await desktop.exec("xprop", ["-id", window.id, "WM_CLASS"]);
    assert.match(classes, new RegExp(`"${wmClass}", "${wmClass}"`));
    await desktop.exec("wmctrl", ["-i", "-c", window.id]).catch(() => {});
    // Gone before the action runs: with a window open, the action goes to it.
    app.kill("SIGTERM");
    await desktop.exited(app);

    // So does the window the action starts.
    const fromAction = desktop.spawnTracked(join(prefix, "bin/sarn-time"), actionArgs, { stdio: "ignore" });
    const actionWindow = await waitFor(
      async () => (await desktop.windows()).find((w) => w.pid === fromAction.pid),
      { what: "the window of the New entry action" },
    );
    assert.match(await desktop.exec("xprop", ["-id", actionWindow.id, "WM_CLASS"]), new RegExp(`"${wmClass}"`));
    await desktop.exec("wmctrl", ["-i", "-c", actionWindow.id]).catch(() => {});

    install("--uninstall");
    assert.deepEqual(filesUnder(prefix), []);
  } finally {
    await desktop.close();
    rmSync(work, { recursive: true, force: true });
  }
});
