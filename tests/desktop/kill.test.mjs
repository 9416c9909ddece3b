// Killed while saving: the real host runs a stream of ops (timer starts and
// stops, logged time) and its whole process group (host, web view processes,
// WebKitWebDriver) is killed with SIGKILL at a random moment, again and again.
// After every kill the host starts again on the same data folder; the vault
// must open, pass validation (the app only opens a valid document), and hold
// exactly the first k ops of the stream, k at least the number of ops the
// page had reported stored before the kill. Every fourth round starts from
// the vault rewritten as the envelope's text (as earlier versions stored it),
// so kills also land in the save that stores such a vault as bytes again.
//
//   SARN_KILLS=40 node --test tests/desktop/kill.test.mjs   a longer run (scripts/fuzz --kills)
//   SARN_KILL_SEED=… repeats a run's kill moments
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { delay, startDesktop, startSession, waitFor } from "./support/desktop.mjs";

const KILLS = Number(process.env.SARN_KILLS ?? 12);
const SEED = Number(process.env.SARN_KILL_SEED ?? Date.now() % 1_000_000);

/** A small seeded generator, so a failing run can be repeated. */
function random(seed) {
  let s = seed >>> 0 || 1;
  return () => {
    s ^= s << 13;
    s ^= s >>> 17;
    s ^= s << 5;
    return (s >>> 0) / 2 ** 32;
  };
}

// Op n of the stream: n % 3 == 0 starts a timer "op-n", 1 stops it, 2 logs
// 15 minutes as "op-n". Runs in the page, from op `from`, until killed;
// `window.__stored` counts the ops the page has shown as done, which it
// does only once they are stored.
const STREAM = `
  const from = arguments[0];
  window.__stored = from;
  const timer = () => document.querySelector('section[aria-label="Timer"]');
  const button = (root, label) => root && [...root.querySelectorAll("button")]
    .find((b) => b.textContent.trim() === label && !b.disabled);
  const type = (field, text) => {
    field.focus();
    field.value = text;
    field.dispatchEvent(new Event("input", { bubbles: true }));
  };
  const until = async (check) => {
    for (;;) {
      const value = check();
      if (value) return value;
      await new Promise((r) => setTimeout(r, 10));
    }
  };
  const titles = () => [...document.querySelectorAll(".entries .entry .title")].map((t) => t.textContent.trim());
  (async () => {
    for (let n = from; ; n += 1) {
      if (n % 3 === 0) {
        type(await until(() => document.querySelector('input[aria-label="What are you working on?"]')), "op-" + n);
        (await until(() => button(timer(), "Start timer"))).click();
        await until(() => button(timer(), "Stop timer") && timer().querySelector("h2")?.textContent.trim() === "op-" + n);
      } else if (n % 3 === 1) {
        (await until(() => button(timer(), "Stop timer"))).click();
        await until(() => button(timer(), "Start timer") && titles().includes("op-" + (n - 1)));
      } else {
        (await until(() => button(document.querySelector("main"), "Log time"))).click();
        const editor = await until(() => document.querySelector('section[aria-label="Entry editor"]'));
        type(editor.querySelector('[aria-label="Entry description"]'), "op-" + n);
        type(editor.querySelector('[aria-label="Entry duration"]'), "15m");
        button(editor, "Save entry").click();
        await until(() => !document.querySelector('section[aria-label="Entry editor"]') && titles().includes("op-" + n));
      }
      window.__stored = n + 1;
    }
  })();
  return true;`;

// Opens the stored vault with the stored device access and answers its time
// entries as {desc: ended (stopped, or logged time)}.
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
  const entries = {};
  for (const rec of doc.recs) if (typeof rec.desc === "string") entries[rec.desc] = Boolean(rec.end) || rec.minutes != null;
  return entries;`;

// Rewrites the stored vault as the envelope's text with no mark beside it.
const STORE_AS_TEXT = `
  const db = await new Promise((ok, fail) => {
    const r = indexedDB.open("velto-time-v1");
    r.onsuccess = () => ok(r.result);
    r.onerror = () => fail(r.error);
  });
  await new Promise((ok, fail) => {
    const tx = db.transaction("vault", "readwrite");
    const store = tx.objectStore("vault");
    const r = store.get("current");
    r.onsuccess = () => {
      const { version, app, kdf, iterations, salt, iv, ciphertext } = r.result;
      if (typeof ciphertext === "string") return;
      let binary = "";
      for (let at = 0; at < ciphertext.length; at += 0x8000) binary += String.fromCharCode(...ciphertext.subarray(at, at + 0x8000));
      store.put(JSON.stringify({ version, app, kdf, iterations, salt, iv, ciphertext: btoa(binary) }), "current");
      store.delete("current-mark");
    };
    tx.oncomplete = ok;
    tx.onerror = () => fail(tx.error);
  });
  db.close();
  return true;`;

/**
 * The number of ops whose effects the stored entries hold, checking that
 * they are exactly the first k of the stream and nothing else.
 */
function storedPrefix(entries) {
  const done = (n) => {
    if (n % 3 === 1) return entries[`op-${n - 1}`] === true;
    return `op-${n}` in entries;
  };
  let k = 0;
  while (done(k)) k += 1;
  const expected = {};
  for (let n = 0; n < k; n += 1) {
    if (n % 3 === 0) expected[`op-${n}`] = k > n + 1;
    if (n % 3 === 2) expected[`op-${n}`] = true;
  }
  assert.deepEqual(entries, expected, `the stored entries are the first ${k} ops and nothing else`);
  return k;
}

describe("killed while saving", () => {
  let desktop;
  let session;

  before(async () => {
    desktop = await startDesktop();
  });
  after(async () => {
    await session?.end().catch(() => {});
    await desktop?.close();
  });

  const workspace = () =>
    waitFor(
      async () => {
        const shown = await session.execute(
          `if (document.querySelector(".lock-card")) return "lock";
           return document.querySelector('.app-shell[data-product="time"] .time-page') ? "workspace" : false;`,
        );
        return shown;
      },
      { timeout: 30000, what: "the workspace or the lock screen" },
    );

  test(`${KILLS} kills at random moments leave the vault opening with a prefix of the ops (seed ${SEED})`, async (t) => {
    const next = random(SEED);
    let reported = 0;
    let stored = 0;
    const kills = [];
    for (let round = 0; round <= KILLS; round += 1) {
      session = await startSession(desktop, { group: true });
      assert.equal(await workspace(), "workspace", `the vault opens after kill ${round}`);
      const entries = await session.executeAsync(READ_VAULT);
      assert.equal(entries.thrown, undefined, `the stored vault opens after kill ${round}`);
      stored = storedPrefix(entries);
      assert.ok(stored >= reported, `after kill ${round}: ${stored} ops stored, ${reported} reported stored`);
      if (round === KILLS) break;
      if (round % 4 === 0) {
        await session.executeAsync(STORE_AS_TEXT);
        await session.execute("window.__old = true; location.reload(); return true;");
        await waitFor(async () => (await session.execute("return window.__old !== true;").catch(() => false)) === true, {
          what: "the page to load again",
        });
        assert.equal(await workspace(), "workspace", `the vault stored as text opens in round ${round}`);
      }

      await session.execute(STREAM, [stored]);
      // A random moment: mostly within the first saves, sometimes later.
      const end = Date.now() + 50 + Math.floor(next() * 1500);
      while (Date.now() < end) {
        const count = await session.execute("return window.__stored").catch(() => null);
        if (typeof count === "number") reported = Math.max(reported, count);
        await delay(Math.min(40, Math.max(0, end - Date.now())));
      }
      // Half the kills land the moment the page reports its next op stored:
      // a report that came before the write had finished would be caught there.
      if (next() < 0.5) {
        const count = await session
          .executeAsync(
            `const seen = window.__stored;
             while (window.__stored === seen) await new Promise((r) => setTimeout(r, 1));
             return window.__stored;`,
          )
          .catch(() => null);
        if (typeof count === "number") reported = Math.max(reported, count);
      }
      process.kill(-session.pgid, "SIGKILL");
      kills.push(`${stored}..${reported}`);
      await waitFor(
        async () => {
          try {
            process.kill(-session.pgid, 0);
            return false;
          } catch {
            return true;
          }
        },
        { what: "the killed process group to be gone" },
      );
      session = null;
    }
    t.diagnostic(`ops stored..reported before each kill: ${kills.join(", ")}; ${stored} stored at the end`);
    // The stream moved on between kills (it was not killed before every first save).
    assert.ok(stored > 0, `ops were stored (kills at ${kills.join(", ")})`);
  });
});

// A vault with three closed years of 3100 entries each, stored over the one
// the app made (same key and salt, no volumes): the first save after it opens
// moves its oldest years into their volumes.
const STORE_HISTORY = `
  const db = await new Promise((ok, fail) => {
    const r = indexedDB.open("velto-time-v1");
    r.onsuccess = () => ok(r.result);
    r.onerror = () => fail(r.error);
  });
  const store = (mode) => db.transaction("vault", mode).objectStore("vault");
  const read = (key) => new Promise((ok, fail) => {
    const r = store("readonly").get(key);
    r.onsuccess = () => ok(r.result ?? null);
    r.onerror = () => fail(r.error);
  });
  const stored = await read("current");
  const access = await read("device-access");
  const aad = new TextEncoder().encode("velto-vault-envelope-v1:" + stored.app + ":PBKDF2-SHA256:600000:" + stored.salt);
  const ivOf = (b64) => Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));
  const plain = await crypto.subtle.decrypt({ name: "AES-GCM", iv: ivOf(stored.iv), additionalData: aad }, access.key, stored.ciphertext);
  const doc = JSON.parse(new TextDecoder().decode(plain));
  const stamp = { aliases: [], archived: null, created: "2015-01-01T00:00:00", createdBy: "import", updated: "2015-01-01T00:00:00", updatedBy: "import" };
  doc.recs = doc.recs.filter((r) => r.type !== "timeentry");
  if (!doc.recs.some((r) => r.id === "project:acme"))
    doc.recs.push({ id: "project:acme", type: "project", slug: "acme", title: "Acme", folder: "folder:wiki-projects", tag: "acme", status: "Active", color: "blue", ...stamp });
  delete doc.volumes;
  const pad = (n) => String(n).padStart(2, "0");
  let n = 0;
  for (const year of [2018, 2019, 2020]) {
    for (let i = 0; i < 3100; i++) {
      const month = 1 + (i % 12);
      const date = year + "-" + pad(month) + "-" + pad(1 + (Math.floor(i / 12) % 28));
      const hour = 8 + (Math.floor(i / 336) % 10);
      const offset = month >= 4 && month <= 10 ? "+02:00" : "+01:00";
      const key = "h" + n++;
      doc.recs.push({ id: "timeentry:" + key, type: "timeentry", slug: key, title: null, desc: ("entry " + key + " ").padEnd(40, "x"), date,
        start: date + "T" + pad(hour) + ":00:00" + offset, end: date + "T" + pad(hour) + ":04:00" + offset,
        tags: [], billable: false, project: "project:acme", ...stamp });
    }
  }
  doc.meta.rev += 1;
  const iv = crypto.getRandomValues(new Uint8Array(12));
  const ciphertext = new Uint8Array(await crypto.subtle.encrypt({ name: "AES-GCM", iv, additionalData: aad }, access.key,
    new TextEncoder().encode(JSON.stringify(doc))));
  let binary = "";
  for (const b of iv) binary += String.fromCharCode(b);
  const sealed = { ...stored, iv: btoa(binary), ciphertext };
  await new Promise((ok, fail) => {
    const tx = db.transaction("vault", "readwrite");
    const s = tx.objectStore("vault");
    s.put(sealed, "current");
    s.delete("current-mark");
    s.delete(IDBKeyRange.bound("volume", "volume\\uffff"));
    tx.oncomplete = ok;
    tx.onerror = () => fail(tx.error);
  });
  db.close();
  return true;`;

// Per year of the history: its entries in the live document and in its volumes,
// and whether the live index names exactly the stored volumes.
const READ_YEARS = `
  const db = await new Promise((ok, fail) => {
    const r = indexedDB.open("velto-time-v1");
    r.onsuccess = () => ok(r.result);
    r.onerror = () => fail(r.error);
  });
  const store = () => db.transaction("vault").objectStore("vault");
  const ask = (request) => new Promise((ok, fail) => {
    request.onsuccess = () => ok(request.result ?? null);
    request.onerror = () => fail(request.error);
  });
  const access = await ask(store().get("device-access"));
  const open = async (sealed) => {
    const aad = new TextEncoder().encode("velto-vault-envelope-v1:" + sealed.app + ":PBKDF2-SHA256:600000:" + sealed.salt);
    const iv = Uint8Array.from(atob(sealed.iv), (c) => c.charCodeAt(0));
    const plain = await crypto.subtle.decrypt({ name: "AES-GCM", iv, additionalData: aad }, access.key, sealed.ciphertext);
    return JSON.parse(new TextDecoder().decode(plain));
  };
  const live = await open(await ask(store().get("current")));
  const keys = (await ask(store().getAllKeys(IDBKeyRange.bound("volume:", "volume:\\uffff")))).map((k) => k.slice(7)).sort();
  const years = { 2018: [0, 0], 2019: [0, 0], 2020: [0, 0] };
  const count = (recs, at) => {
    for (const r of recs) if (r.type === "timeentry" && years[r.date.slice(0, 4)]) years[r.date.slice(0, 4)][at] += 1;
  };
  count(live.recs, 0);
  for (const key of keys) count((await open(await ask(store().get("volume:" + key)))).recs, 1);
  db.close();
  const named = (live.volumes ?? []).map((v) => v.key).sort();
  return { years, indexMatches: JSON.stringify(named) === JSON.stringify(keys) };`;

describe("killed while moving a closed year", () => {
  let desktop;
  let session;

  before(async () => {
    desktop = await startDesktop();
  });
  after(async () => {
    await session?.end().catch(() => {});
    await desktop?.close();
  });

  const workspace = () =>
    waitFor(
      async () =>
        (await session.execute(
          `return document.querySelector('.app-shell[data-product="time"] .time-page') ? "workspace" : false;`,
        )) || false,
      { timeout: 30000, what: "the workspace" },
    );

  const MOVE_KILLS = Math.max(4, Math.round(KILLS / 2));
  test(`${MOVE_KILLS} kills during a move leave every year either live or in its volume (seed ${SEED})`, async (t) => {
    const next = random(SEED + 1);
    const outcomes = [];
    for (let round = 0; round <= MOVE_KILLS; round += 1) {
      session = await startSession(desktop, { group: true });
      assert.equal(await workspace(), "workspace", `the vault opens after kill ${round}`);
      const seen = await session.executeAsync(READ_YEARS);
      if (round > 0) {
        assert.equal(seen.indexMatches, true, `after kill ${round} the index names exactly the stored volumes`);
        for (const [year, [live, sealed]] of Object.entries(seen.years)) {
          assert.ok(
            (live === 3100 && sealed === 0) || (live === 0 && sealed === 3100),
            `after kill ${round}, ${year} is either live or in its volume (live ${live}, sealed ${sealed})`,
          );
        }
        outcomes.push(Object.values(seen.years).map(([live]) => (live ? "L" : "V")).join(""));
      }
      if (round === MOVE_KILLS) break;
      await session.executeAsync(STORE_HISTORY);
      await session.execute("window.__old = true; location.reload(); return true;");
      await waitFor(async () => (await session.execute("return window.__old !== true;").catch(() => false)) === true, {
        what: "the page to load again",
      });
      assert.equal(await workspace(), "workspace", `the history opens in round ${round}`);
      // One op: its save is followed by the move.
      await session.execute(`
        const field = document.querySelector('input[aria-label="What are you working on?"]');
        field.focus();
        field.value = "moving";
        field.dispatchEvent(new Event("input", { bubbles: true }));
        [...document.querySelector('section[aria-label="Timer"]').querySelectorAll("button")]
          .find((b) => b.textContent.trim() === "Start timer").click();
        return true;`);
      await delay(Math.floor(next() * 2500));
      process.kill(-session.pgid, "SIGKILL");
      await waitFor(
        async () => {
          try {
            process.kill(-session.pgid, 0);
            return false;
          } catch {
            return true;
          }
        },
        { what: "the killed process group to be gone" },
      );
      session = null;
    }
    // Per kill, 2018, 2019 and 2020: L still live, V in its volume.
    t.diagnostic(`years after each kill: ${outcomes.join(" ")}`);
  });
});
