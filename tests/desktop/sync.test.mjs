// Two computers syncing through Syncthing: two Syncthing instances on
// loopback (each with its own home, discovery, relays and NAT traversal off,
// each knowing the other's id and address) share one folder; two sarn-time
// windows with their own data folders each sync through one side. Shown: what
// one makes appears in the other, a timer started in one runs in the other,
// work done while apart merges into one vault with one running timer and the
// notice, and a window killed while its timer starts and stops loses nothing
// it had stored, with no change applied twice.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { spawn, execFile } from "node:child_process";
import { mkdir, mkdtemp, readdir, rm, writeFile, access } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { promisify } from "node:util";
import { clockAt, delay, freePort, ownClock, startDesktop, startSession, waitFor } from "./support/desktop.mjs";

const run = promisify(execFile);
const PASSPHRASE = "one sync passphrase for both";
const ENTER = "\uE007";
const SYNC_TIMEOUT = 90000;
const KILLS = Number(process.env.SARN_SYNC_KILLS ?? 3);
const SEED = Number(process.env.SARN_KILL_SEED ?? Date.now() % 1_000_000);

function random(seed) {
  let s = seed >>> 0 || 1;
  return () => {
    s ^= s << 13;
    s ^= s >>> 17;
    s ^= s << 5;
    return (s >>> 0) / 2 ** 32;
  };
}

// --- Syncthing --------------------------------------------------------------

async function syncthingHome(root, name) {
  const home = join(root, `syncthing-${name}`);
  // Syncthing keeps the real clock, whatever clock the suite runs on.
  const env = { ...ownClock(process.env), HOME: root, STNODEFAULTFOLDER: "1" };
  await run("syncthing", ["generate", `--home=${home}`], { env });
  const { stdout } = await run("syncthing", [`--home=${home}`, "--device-id"], { env });
  return { name, home, env, id: stdout.trim(), port: await freePort(), gui: await freePort(), key: `key-${name}-${Date.now()}` };
}

function syncthingConfig(self, other, folder) {
  const device = (d) => `
    <device id="${d.id}" name="${d.name}" compression="metadata" introducer="false">
        <address>tcp://127.0.0.1:${d.port}</address>
        <paused>false</paused>
        <autoAcceptFolders>false</autoAcceptFolders>
    </device>`;
  return `<configuration version="36">
    <folder id="sarn" label="sarn" path="${folder}" type="sendreceive" rescanIntervalS="3600" fsWatcherEnabled="true" fsWatcherDelayS="1" ignorePerms="false" autoNormalize="true">
        <filesystemType>basic</filesystemType>
        <device id="${self.id}"></device>
        <device id="${other.id}"></device>
        <minDiskFree unit="%">0</minDiskFree>
        <paused>false</paused>
        <markerName>.stfolder</markerName>
    </folder>${device(self)}${device(other)}
    <gui enabled="true" tls="false" debugging="false">
        <address>127.0.0.1:${self.gui}</address>
        <apikey>${self.key}</apikey>
    </gui>
    <options>
        <listenAddress>tcp://127.0.0.1:${self.port}</listenAddress>
        <globalAnnounceEnabled>false</globalAnnounceEnabled>
        <localAnnounceEnabled>false</localAnnounceEnabled>
        <relaysEnabled>false</relaysEnabled>
        <natEnabled>false</natEnabled>
        <urAccepted>-1</urAccepted>
        <crashReportingEnabled>false</crashReportingEnabled>
        <startBrowser>false</startBrowser>
        <autoUpgradeIntervalH>0</autoUpgradeIntervalH>
        <reconnectionIntervalS>1</reconnectionIntervalS>
        <minHomeDiskFree unit="%">0</minHomeDiskFree>
    </options>
</configuration>
`;
}

async function rest(side, method, path, body) {
  const res = await fetch(`http://127.0.0.1:${side.gui}${path}`, {
    method,
    headers: { "X-API-Key": side.key, "content-type": "application/json" },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  if (!res.ok) throw new Error(`${method} ${path}: ${res.status} ${await res.text()}`);
  const text = await res.text();
  return text ? JSON.parse(text) : null;
}

// --- the windows --------------------------------------------------------------

// Sets a field as typing does (the page listens for input events).
const FILL = `
  const fill = (field, text) => {
    field.focus();
    field.value = text;
    field.dispatchEvent(new Event("input", { bubbles: true }));
  };`;

const READ_VAULT = `
  const db = await new Promise((ok, fail) => {
    const r = indexedDB.open("velto-time-v1");
    r.onsuccess = () => ok(r.result);
    r.onerror = () => fail(r.error);
  });
  const read = (key) => new Promise((ok, fail) => {
    const r = db.transaction("vault").objectStore("vault").get(key);
    r.onsuccess = () => ok(r.result ?? null);
    r.onerror = () => fail(r.error);
  });
  const stored = await read("current");
  const access = await read("device-access");
  db.close();
  const env = typeof stored === "string" ? JSON.parse(stored) : stored;
  const bytes = (b64) => (typeof b64 === "string" ? Uint8Array.from(atob(b64), (c) => c.charCodeAt(0)) : b64);
  const aad = new TextEncoder().encode("velto-vault-envelope-v1:" + env.app + ":PBKDF2-SHA256:600000:" + env.salt);
  const plain = await crypto.subtle.decrypt({ name: "AES-GCM", iv: bytes(env.iv), additionalData: aad }, access.key, bytes(env.ciphertext));
  const doc = JSON.parse(new TextDecoder().decode(plain));
  const sorted = (value) => Array.isArray(value) ? value.map(sorted)
    : value && typeof value === "object" ? Object.fromEntries(Object.keys(value).sort().map((k) => [k, sorted(value[k])])) : value;
  return JSON.stringify([...doc.recs].sort((a, b) => (a.id < b.id ? -1 : 1)).map(sorted));`;

function windowSteps(session) {
  const until = (body, what, args = [], timeout = SYNC_TIMEOUT) =>
    waitFor(async () => session.execute(body, args), { timeout, what });
  return {
    session,
    until,
    async openSettings() {
      await session.execute(`document.querySelector('[data-rail-id="settings"]').click()`);
      await until(`return !!document.querySelector('section[aria-labelledby="settings-sync"]')`, "the sync settings");
    },
    async backToTime() {
      await session.execute(`document.querySelector('.back-button').click()`);
      await until(`return !!document.querySelector('.time-page')`, "the time page");
    },
    async startSyncing(folder, name) {
      await this.openSettings();
      const result = await session.execute(`${FILL}
        const section = document.querySelector('section[aria-labelledby="settings-sync"]');
        const field = (label) => [...section.querySelectorAll("label.field")].find((l) => l.textContent.trim().startsWith(label)).querySelector("input");
        fill(field("Folder"), arguments[0]);
        fill(field("Sync passphrase"), arguments[1]);
        fill(field("This computer"), arguments[2]);
        [...section.querySelectorAll("button")].find((b) => b.textContent.trim() === "Start syncing").click();
        return true;`, [folder, PASSPHRASE, name]);
      assert.equal(result, true);
      await this.state("Up to date");
      await this.backToTime();
    },
    /** Waits until Settings shows the sync state `text`. */
    async state(text) {
      await until(`return document.querySelector('[data-sync-state]')?.textContent.trim() === arguments[0]`, `the state "${text}"`, [text]);
    },
    async newProject(name) {
      await session.execute(`location.hash = "#/time?view=projects"`);
      await until(`return !!document.querySelector('input[data-project-name]')`, "the projects view");
      await session.execute(`document.querySelector('input[data-project-name]').focus()`);
      await session.keys(...name, ENTER);
      await this.hasProject(name);
      await session.execute(`location.hash = "#/time"`);
      await until(`return document.querySelector('.time-page')?.dataset.view === "timer"`, "the timer view");
    },
    hasProject(name, timeout) {
      return until(
        `return [...document.querySelectorAll('.projects .row .title')].some((t) => t.textContent.trim() === arguments[0])
          || [...document.querySelectorAll('select[aria-label="Timer project"] option')].some((o) => o.textContent.trim() === arguments[0])`,
        `the project ${name}`,
        [name],
        timeout,
      );
    },
    async startTimer(desc) {
      await session.execute(`${FILL}
        fill(document.querySelector('input[aria-label="What are you working on?"]'), arguments[0]);
        [...document.querySelector('section[aria-label="Timer"]').querySelectorAll("button")].find((b) => b.textContent.trim() === "Start timer").click();
        return true;`, [desc]);
      await this.running(desc, 15000);
    },
    async stopTimer() {
      // A timer stops a second or more after it started.
      await delay(1100);
      await session.execute(`
        [...document.querySelector('section[aria-label="Timer"]').querySelectorAll("button")].find((b) => b.textContent.trim() === "Stop timer").click();
        return true;`);
      await until(`return [...document.querySelector('section[aria-label="Timer"]').querySelectorAll("button")].some((b) => b.textContent.trim() === "Start timer")`, "the stopped timer", [], 15000);
    },
    /** Waits until the timer runs `desc`. */
    running(desc, timeout) {
      return until(`
        const timer = document.querySelector('section[aria-label="Timer"]');
        return timer?.querySelector("h2")?.textContent.trim() === arguments[0]
          && [...timer.querySelectorAll("button")].some((b) => b.textContent.trim() === "Stop timer");`, `the timer running ${desc}`, [desc], timeout);
    },
    entries() {
      return session.execute(`return [...document.querySelectorAll(".entries .entry .title")].map((t) => t.textContent.trim())`);
    },
    async editDescription(from, to) {
      await session.execute(`[...document.querySelectorAll(".entries .entry .open")].find((o) => o.textContent.includes(arguments[0])).click()`, [from]);
      await until(`return !!document.querySelector('section[aria-label="Entry editor"] [aria-label="Entry description"]')`, "the editor", [], 15000);
      await session.execute(`${FILL}
        const field = document.querySelector('section[aria-label="Entry editor"] [aria-label="Entry description"]');
        fill(field, arguments[0]);
        [...field.closest('section[aria-label="Entry editor"]').querySelectorAll("button")].find((b) => b.textContent.trim() === "Save entry").click();
        return true;`, [to]);
      await until(`return !document.querySelector('section[aria-label="Entry editor"]')`, "the editor to close", [], 15000);
    },
    /** Keeps every notice the page shows from now on (they go after a few seconds). */
    async watchNotices() {
      await session.execute(`
        window.__notices = [];
        const seen = new WeakSet();
        const take = () => {
          for (const t of document.querySelectorAll("[data-toast]")) {
            if (seen.has(t)) continue;
            seen.add(t);
            window.__notices.push(t.textContent.trim());
          }
        };
        new MutationObserver(take).observe(document.body, { childList: true, subtree: true, characterData: true });
        return true;`);
    },
    notices() {
      return session.execute(`return window.__notices ?? []`);
    },
    async vault() {
      const answer = await session.executeAsync(READ_VAULT);
      if (answer && answer.thrown) throw new Error(answer.thrown);
      return answer;
    },
  };
}

describe("sync across devices through Syncthing", () => {
  let root;
  let desktop;
  const syncthings = [];
  let sides;
  const windows = {};

  // One clock for both computers (set once, running on), so what happens later here is later there too.
  let clock;

  async function openWindow(side, { group = false } = {}) {
    const env = {
      ...clock,
      XDG_DATA_HOME: join(side.data, "data"),
      XDG_CACHE_HOME: join(side.data, "cache"),
      XDG_CONFIG_HOME: join(side.data, "config"),
    };
    const session = await startSession(desktop, { env, group });
    await session.setTimeouts({ script: 120000 });
    const steps = windowSteps(session);
    await steps.until(`return !!document.querySelector('.time-page')`, "the time page", [], 60000);
    return steps;
  }

  before(async () => {
    root = await mkdtemp(join(tmpdir(), "sarn-sync-desktop-"));
    desktop = await startDesktop();
    clock = await clockAt(desktop.env, "2027-01-04 10:00:00");
    const a = await syncthingHome(root, "a");
    const b = await syncthingHome(root, "b");
    sides = [a, b];
    for (const [self, other] of [[a, b], [b, a]]) {
      self.folder = join(root, `folder-${self.name}`);
      self.data = join(root, `window-${self.name}`);
      await mkdir(self.folder, { recursive: true });
      await mkdir(self.data, { recursive: true });
      await writeFile(join(self.home, "config.xml"), syncthingConfig(self, other, self.folder));
      const child = spawn("syncthing", ["serve", `--home=${self.home}`, "--no-browser", "--no-restart", "--no-upgrade"], {
        env: { ...self.env, STNOUPGRADE: "1" },
        stdio: "ignore",
      });
      syncthings.push(child);
    }
    await waitFor(async () => {
      try {
        const connections = await rest(a, "GET", "/rest/system/connections");
        return connections.connections[b.id]?.connected === true;
      } catch {
        return false;
      }
    }, { timeout: 60000, what: "the two Syncthing instances to connect" });
  });

  after(async () => {
    for (const steps of Object.values(windows)) await steps.session.end().catch(() => {});
    for (const child of syncthings) child.kill("SIGTERM");
    await delay(500);
    await desktop?.close();
    if (root) await rm(root, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
  });

  const exists = (path) => access(path).then(() => true, () => false);

  test("a project and an entry made on one computer appear on the other, and a timer started there runs here", async () => {
    const [a, b] = sides;
    windows.a = await openWindow(a);
    await windows.a.startSyncing(a.folder, "Laptop");
    await windows.a.newProject("Garden");
    await windows.a.startTimer("Garden work");
    await windows.a.stopTimer();

    // Syncthing carries the laptop's files to the other folder.
    await waitFor(async () => exists(join(b.folder, "sarn-sync.json")), { timeout: SYNC_TIMEOUT, what: "the key file on the other side" });
    const laptop = (await readdir(a.folder)).find((n) => /^[a-z0-9]{1,40}$/.test(n));
    await waitFor(async () => exists(join(b.folder, laptop, "log-1")), { timeout: SYNC_TIMEOUT, what: "the laptop's log on the other side" });

    windows.b = await openWindow(b);
    await windows.b.startSyncing(b.folder, "Desktop");
    await windows.b.until(`return [...document.querySelectorAll(".entries .entry .title")].some((t) => t.textContent.trim() === "Garden work")`, "the laptop's entry");
    await windows.b.hasProject("Garden");

    await windows.b.startTimer("Call with Ana");
    await windows.a.running("Call with Ana");
  });

  test("work done apart merges into one vault with one running timer, and each window says what it merged", async () => {
    const [a] = sides;
    // The laptop's Syncthing pauses the folder: the two computers are apart.
    await rest(a, "PATCH", "/rest/config/folders/sarn", { paused: true });
    await windows.a.watchNotices();
    await windows.b.watchNotices();
    try {
      await delay(1000);
      await windows.a.editDescription("Garden work", "Garden work, laptop");
      // Both stop the call (each at its own moment) and start a timer of their own.
      await windows.a.stopTimer();
      await windows.a.startTimer("Alpha");
      await delay(50);
      await windows.b.editDescription("Garden work", "Garden work, desktop");
      await windows.b.stopTimer();
      await windows.b.startTimer("Beta");
    } finally {
      await rest(a, "PATCH", "/rest/config/folders/sarn", { paused: false });
    }
    // Both vaults settle to the same records: the later start keeps running, the later edit of the same entry wins.
    await waitFor(async () => (await windows.a.vault()) === (await windows.b.vault()), { timeout: SYNC_TIMEOUT, what: "the same vault on both" });
    const records = JSON.parse(await windows.a.vault());
    const entries = records.filter((r) => typeof r.desc === "string");
    const running = entries.filter((r) => r.start && !r.end && r.minutes == null);
    assert.deepEqual(running.map((r) => r.desc), ["Beta"]);
    const alpha = entries.find((r) => r.desc === "Alpha");
    assert.equal(alpha.end, running[0].start, "the earlier timer ends where the later one starts");
    assert.ok(entries.some((r) => r.desc === "Garden work, desktop") && !entries.some((r) => r.desc === "Garden work, laptop"));
    for (const steps of [windows.a, windows.b]) {
      await steps.running("Beta");
      await steps.until(`return [...document.querySelectorAll(".entries .entry .title")].some((t) => t.textContent.trim() === "Garden work, desktop")`, "the later edit");
    }
    // Each window said what it merged; the one that found two running timers said how it repaired them.
    const notices = { a: await windows.a.notices(), b: await windows.b.notices() };
    for (const [name, list] of Object.entries(notices)) {
      assert.ok(list.some((t) => /^Merged \d+ changes? from another device/.test(t)), `${name}: ${list.join(" / ")}`);
    }
    assert.ok([...notices.a, ...notices.b].some((t) => /from another device · /.test(t)), JSON.stringify(notices));
  });

  test(`a window killed while its timer starts and stops loses nothing it stored, and nothing is applied twice (seed ${SEED})`, async () => {
    const [a] = sides;
    const next = random(SEED);
    await windows.a.session.end().catch(() => {});
    delete windows.a;
    for (let round = 0; round < KILLS; round += 1) {
      const steps = await openWindow(a, { group: true });
      // Starts and stops timers until killed; __stored counts those the page showed as done.
      await steps.session.execute(`
        const from = arguments[0];
        window.__stored = 0;
        const timer = () => document.querySelector('section[aria-label="Timer"]');
        const button = (label) => timer() && [...timer().querySelectorAll("button")].find((b) => b.textContent.trim() === label && !b.disabled);
        const until = async (check) => { for (;;) { const v = check(); if (v) return v; await new Promise((r) => setTimeout(r, 10)); } };
        const field = () => document.querySelector('input[aria-label="What are you working on?"]');
        (async () => {
          for (let n = 0; ; n += 1) {
            if (button("Stop timer")) {
              await new Promise((r) => setTimeout(r, 1000));
              button("Stop timer").click();
              await until(() => button("Start timer"));
            } else {
              const f = await until(field);
              f.focus(); f.value = "kill-" + from + "-" + n; f.dispatchEvent(new Event("input", { bubbles: true }));
              (await until(() => button("Start timer"))).click();
              await until(() => button("Stop timer"));
            }
            window.__stored += 1;
          }
        })();
        return true;`, [round]);
      await delay(300 + Math.floor(next() * 1500));
      process.kill(-steps.session.pgid, "SIGKILL");
      await delay(500);
      await steps.session.end().catch(() => {});
    }
    // Opened again, the laptop writes what it had stored and not yet written.
    windows.a = await openWindow(a);
    await windows.a.openSettings();
    await windows.a.state("Up to date");
    await windows.a.backToTime();
    await waitFor(async () => (await windows.a.vault()) === (await windows.b.vault()), { timeout: SYNC_TIMEOUT, what: "the same vault on both after the kills" });
    const records = JSON.parse(await windows.b.vault());
    const descs = records.filter((r) => typeof r.desc === "string" && !r.deleted).map((r) => r.desc);
    assert.equal(new Set(descs).size, descs.length, `no entry twice: ${descs.join(", ")}`);
    const running = records.filter((r) => typeof r.desc === "string" && r.start && !r.end && r.minutes == null && !r.deleted);
    assert.ok(running.length <= 1, `at most one running timer: ${running.map((r) => r.desc).join(", ")}`);
  });
});
