// The desktop host end to end: the real sarn-time under X with openbox,
// driven through WebKitWebDriver and the window manager.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { readdir, readFile } from "node:fs/promises";
import { join } from "node:path";
import { control, delay, hostBinary, startDesktop, startSession, waitFor } from "./support/desktop.mjs";

const invoke = (command, args) =>
  `return await window.__VELTO_HOST__.invoke(${JSON.stringify(command)}, ${JSON.stringify(args)});`;

describe("sarn-time window", () => {
  let desktop;
  let session;

  // The page itself, without the in-app location: the shell moves to "#/time"
  // on its own once the vault opens.
  const pageOf = (url) => url.split("#")[0];

  /**
   * Returns to the interface's entry page. A page that is still starting may
   * replace its own history entry while the navigation is under way, which can
   * cancel it, so the navigation is repeated until it lands.
   */
  const backToInterface = () =>
    waitFor(async () => {
      if (pageOf(await session.url()) !== "sarn://localhost/index.html") {
        await session.navigate("sarn://localhost/index.html");
      }
      return (await session.execute("return document.readyState")) === "complete" &&
        pageOf(await session.url()) === "sarn://localhost/index.html";
    }, { what: "the entry page" });

  before(async () => {
    desktop = await startDesktop();
    session = await startSession(desktop);
    await waitFor(async () => (await session.execute("return document.readyState")) === "complete", {
      what: "the start page",
    });
  });

  after(async () => {
    await session?.end().catch(() => {});
    await desktop?.close();
  });

  test("opens the embedded interface on the app origin with the title bar", async () => {
    assert.equal(pageOf(await session.url()), "sarn://localhost/index.html");
    assert.equal(await session.title(), "Sarn Time");
    // The interface itself runs: the root has drawn the workspace or the lock screen.
    await waitFor(
      async () => session.execute(`return document.querySelector(".app-shell, .lock-card") !== null`),
      { what: "the interface" },
    );
    const page = await session.execute(`return {
      bars: document.querySelectorAll("[data-velto-titlebar]").length,
      host: typeof window.__VELTO_HOST__,
      secure: window.isSecureContext,
    }`);
    assert.deepEqual(page, { bars: 1, host: "object", secure: true });

    // The window opens at its configured size, and cannot be made smaller
    // than its minimum.
    const rect = await session.windowRect();
    assert.deepEqual([rect.width, rect.height], [1100, 760]);
    await session.setWindowRect({ width: 200, height: 200 });
    const shrunk = await waitFor(async () => {
      const r = await session.windowRect();
      return r.width !== 1100 ? r : null;
    }, { what: "the resize" });
    assert.deepEqual([shrunk.width, shrunk.height], [340, 520]);
    await session.setWindowRect({ width: 1100, height: 760 });
  });

  test("serves unknown paths with the entry page and enforces the policy", async () => {
    await session.navigate("sarn://localhost/no/such/page");
    assert.equal(await session.title(), "Sarn Time");
    // An inline script is refused by the content-security policy.
    const ran = await session.executeAsync(`
      const s = document.createElement("script");
      s.textContent = "window.__inlineRan = true";
      document.head.append(s);
      await new Promise((r) => setTimeout(r, 100));
      return window.__inlineRan === true;`);
    assert.equal(ran, false);
    await backToInterface();
  });

  test("refuses navigation away from the interface", async () => {
    await backToInterface();
    for (const href of ["https://example.com/", "file:///etc/hostname", "data:text/html,hello", "http://localhost:5173/"]) {
      await session.execute(
        `const a = document.createElement("a"); a.href = arguments[0]; a.id = "away";
         document.body.append(a); a.click(); a.remove();`,
        [href],
      );
      await delay(500);
      assert.equal(pageOf(await session.url()), "sarn://localhost/index.html", href);
      assert.equal(await session.title(), "Sarn Time");
    }
  });

  test("lets the interface download a blob it made", async () => {
    await session.execute(`
      const url = URL.createObjectURL(new Blob(["{}"], { type: "application/json" }));
      const a = document.createElement("a");
      a.href = url;
      a.download = "sarn-backup-test.velto";
      document.body.append(a);
      a.click();
      a.remove();`);
    const found = await waitFor(async () => {
      const files = await readdir(desktop.home, { recursive: true });
      return files.find((f) => f.endsWith("sarn-backup-test.velto"));
    }, { what: "the downloaded file" });
    assert.equal(await readFile(join(desktop.home, found), "utf8"), "{}");
    assert.equal(pageOf(await session.url()), "sarn://localhost/index.html");
  });

  test("velto_window answers the state and toggles maximize", async () => {
    const first = await session.executeAsync(invoke("velto_window", { action: "state" }));
    assert.equal(typeof first.maximized, "boolean");
    const flipped = await session.executeAsync(invoke("velto_window", { action: "toggle-maximize" }));
    assert.deepEqual(flipped, { maximized: !first.maximized });
    assert.deepEqual(await session.executeAsync(invoke("velto_window", { action: "state" })), flipped);
    const back = await session.executeAsync(invoke("velto_window", { action: "toggle-maximize" }));
    assert.deepEqual(back, first);

    assert.deepEqual(await session.executeAsync(invoke("velto_window", { action: "fly" })), {
      thrown: 'invalid args for command velto_window: unknown action "fly"',
    });
    assert.deepEqual(await session.executeAsync(invoke("velto_window", {})), {
      thrown: 'invalid args for command velto_window: missing "action"',
    });
    assert.deepEqual(await session.executeAsync(invoke("plugin:window|close", {})), {
      thrown: "command plugin:window|close not found",
    });
  });
});

describe("sarn-time process", () => {
  let desktop;
  before(async () => {
    desktop = await startDesktop();
  });
  after(async () => {
    await desktop?.close();
  });

  test("a system close request reaches the page, which closes the window; exit status 0", async () => {
    const app = desktop.spawnTracked(hostBinary(), [], { stdio: "ignore" });
    const exit = desktop.exited(app);
    const window = await waitFor(async () => (await desktop.windows()).find((w) => w.pid === app.pid), {
      what: "the window",
    });
    assert.equal(window.title, "Sarn Time");
    // The host only asks the page, so ask again until the page has loaded
    // and answers.
    let code = null;
    const end = Date.now() + 20000;
    while (code === null && Date.now() < end) {
      await desktop.exec("wmctrl", ["-i", "-c", window.id]).catch(() => {});
      code = await Promise.race([exit, delay(1000).then(() => null)]);
    }
    assert.equal(code, 0);
  });

  test("without a display it stops with the start failure", async () => {
    const env = { ...desktop.env };
    delete env.DISPLAY;
    delete env.WAYLAND_DISPLAY;
    const app = spawn(hostBinary(), [], { env, stdio: ["ignore", "ignore", "pipe"] });
    let stderr = "";
    app.stderr.on("data", (chunk) => (stderr += chunk));
    const code = await new Promise((r) => app.once("exit", r));
    assert.notEqual(code, 0);
    assert.match(stderr, /Could not start the local application/);

    // A timer command that opens the app says the same once that app has
    // failed, instead of waiting for a window that never comes.
    const started = await control({ env }, "--start", "Write report");
    assert.deepEqual(started, { code: 1, stdout: "", stderr: "Could not start the local application" });
  });
});
