// A long history in the real window: a Timewarrior export of 30000 realistic
// sessions over seven years is imported through Settings in one go (its
// closed years go straight to their volumes), then the timer starts and
// stops, the vault is locked under a new passphrase and unlocked again, and a
// report over every imported year counts all 30000 sessions.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { repoRoot } from "../browser/support/browser.mjs";
import { startDesktop, startSession, waitFor } from "./support/desktop.mjs";

const TIMEOUT = 120000;
const PASSPHRASE = "a long and careful passphrase";

/** The generator's Timewarrior export of `count` sessions ending on 31 December 2025. */
function realisticExport(count) {
  const work = mkdtempSync(join(tmpdir(), "sarn-history-"));
  try {
    const file = join(work, "timew.json");
    execFileSync("node", [join(repoRoot, "bench/realistic-entries.mjs"), String(count), "--end", "2025-12-31", "--timewarrior", file]);
    return readFileSync(file, "utf8");
  } finally {
    rmSync(work, { recursive: true, force: true });
  }
}

// The stored vault's index of volumes and the years still live, read with the stored device access.
const STORED = `
  const db = await new Promise((ok, fail) => {
    const r = indexedDB.open("velto-time-v1");
    r.onsuccess = () => ok(r.result);
    r.onerror = () => fail(r.error);
  });
  const ask = (key) => new Promise((ok, fail) => {
    const r = db.transaction("vault").objectStore("vault").get(key);
    r.onsuccess = () => ok(r.result ?? null);
    r.onerror = () => fail(r.error);
  });
  const sealed = await ask("current");
  const access = await ask("device-access");
  db.close();
  const aad = new TextEncoder().encode("velto-vault-envelope-v1:" + sealed.app + ":PBKDF2-SHA256:600000:" + sealed.salt);
  const iv = Uint8Array.from(atob(sealed.iv), (c) => c.charCodeAt(0));
  const plain = await crypto.subtle.decrypt({ name: "AES-GCM", iv, additionalData: aad }, access.key, sealed.ciphertext);
  const live = JSON.parse(new TextDecoder().decode(plain));
  const years = {};
  for (const r of live.recs) if (r.type === "timeentry") years[r.date.slice(0, 4)] = (years[r.date.slice(0, 4)] ?? 0) + 1;
  return { volumes: (live.volumes ?? []).map((v) => [v.key, v.count]), years };`;

describe("a long history in the real window", () => {
  let desktop;
  let session;

  before(async () => {
    desktop = await startDesktop();
    session = await startSession(desktop);
  });
  after(async () => {
    await session?.end().catch(() => {});
    await desktop?.close();
  });

  const until = (body, what, args = [], timeout = TIMEOUT) => waitFor(async () => session.execute(body, args), { timeout, what });
  const press = (label, scope = "body") =>
    until(
      `const root = document.querySelector(arguments[1]);
       const button = root && [...root.querySelectorAll("button")]
         .find((b) => (b.textContent.trim() === arguments[0] || b.getAttribute("aria-label") === arguments[0]) && !b.disabled);
       if (!button) return false;
       button.click();
       return true;`,
      `the "${label}" button`,
      [label, scope],
    );

  test("30000 sessions import in one go, then the timer starts and stops, and the vault locks and unlocks", async () => {
    await until(`return document.querySelector('.time-page') !== null`, "the workspace");
    const text = realisticExport(30000);

    await press("Settings");
    await until(`return document.querySelector('input[aria-label="Time entries file"]') !== null`, "the settings");
    await session.execute(
      `const input = document.querySelector('input[aria-label="Time entries file"]');
       const files = new DataTransfer();
       files.items.add(new File([arguments[0]], 'timew.json', { type: 'application/json' }));
       input.files = files.files;
       input.dispatchEvent(new Event('change', { bubbles: true }));
       return true;`,
      [text],
    );
    const summary = await until(`return document.querySelector('[data-summary]')?.textContent ?? false`, "the preview");
    assert.match(summary, /^30000 entries, \d+ new projects, 0 already here \(skipped\), 0 with errors$/);
    await press("Import", ".settings");
    const message = await until(
      `const line = [...document.querySelectorAll('.settings [role="status"]')].map((p) => p.textContent.trim()).find((t) => /Imported|refused|full|failed/i.test(t));
       return line ?? false;`,
      "the import's answer",
    );
    assert.match(message, /Imported 30000 entries/);
    const imported = await session.executeAsync(STORED);
    const sealedCount = imported.volumes.reduce((sum, [, count]) => sum + count, 0);
    const liveCount = Object.values(imported.years).reduce((sum, count) => sum + count, 0);
    assert.equal(sealedCount + liveCount, 30000, JSON.stringify(imported));
    assert.ok(imported.volumes.length >= 4, JSON.stringify(imported.volumes));

    await press("Back to time");
    await until(
      `const field = document.querySelector('input[aria-label="What are you working on?"]');
       if (!field) return false;
       field.focus();
       field.value = "After the import";
       field.dispatchEvent(new Event("input", { bubbles: true }));
       return true;`,
      "the timer's field",
    );
    await press("Start timer", 'section[aria-label="Timer"]');
    await until(`return document.querySelector('section[aria-label="Timer"] h2')?.textContent.trim() === "After the import"`, "the running timer");
    // A session stopped within the second it started is refused: let it run a little.
    await until(`return /0:00:0[2-9]|0:00:[1-5]\\d/.test(document.querySelector('section[aria-label="Timer"]')?.textContent ?? "")`, "two seconds of the timer");
    await press("Stop timer", 'section[aria-label="Timer"]');
    await until(
      `return [...document.querySelectorAll(".entries .entry .title")].some((t) => t.textContent.trim() === "After the import")`,
      "the stopped entry",
      [],
      30000,
    ).catch(async (error) => {
      const page = await session.execute(`return [...document.querySelectorAll('[role="alert"], [role="status"], .toast')].map((e) => e.textContent.trim()).join(" | ") + " || " + (document.querySelector('.time-page')?.innerText ?? '').slice(0, 1500)`);
      throw new Error(`${error.message}: ${page}`);
    });

    // Protection on re-seals the live document and every volume, then locks.
    await press("Settings");
    await until(
      `const toggle = document.querySelector('.settings [role="switch"]');
       if (!toggle || toggle.disabled) return false;
       toggle.click();
       return true;`,
      "the protection switch",
    );
    await until(
      `const box = document.querySelector('[role="dialog"], dialog[open]');
       const fields = box ? [...box.querySelectorAll('input[type="password"]')] : [];
       if (fields.length < 2) return false;
       for (const field of fields) {
         field.value = arguments[0];
         field.dispatchEvent(new Event("input", { bubbles: true }));
       }
       const go = [...box.querySelectorAll("button")].find((b) => b.type === "submit" && !b.disabled);
       if (!go) return false;
       go.click();
       return true;`,
      "the passphrase prompt",
      [PASSPHRASE],
    );
    await until(`return document.querySelector(".lock-card") !== null`, "the lock screen");
    await until(
      `const field = document.querySelector('.lock-card input[type="password"]');
       const go = document.querySelector('.lock-card button[type="submit"]');
       if (!field || !go || go.disabled) return false;
       field.value = arguments[0];
       field.dispatchEvent(new Event("input", { bubbles: true }));
       go.click();
       return true;`,
      "the unlock form",
      [PASSPHRASE],
    );
    await until(`return document.querySelector('.time-page') !== null`, "the workspace after unlocking");

    // A report over every imported year reads them from their volumes, under the new passphrase.
    await session.execute(`location.hash = "#/time?view=reports"; return true;`);
    await until(`return document.querySelector('input[aria-label="Report from"]') !== null`, "the reports");
    await session.execute(
      `for (const [label, value] of [["Report from", "2018-01-01"], ["Report to", "2025-12-31"]]) {
         const field = document.querySelector('input[aria-label="' + label + '"]');
         field.focus();
         field.value = value;
         field.dispatchEvent(new Event("input", { bubbles: true }));
         field.dispatchEvent(new Event("change", { bubbles: true }));
         field.blur();
       }
       return true;`,
    );
    const counted = await until(
      `const figures = [...document.querySelectorAll(".time-page dd.t-num")].map((d) => d.textContent.trim());
       return figures.includes("30000") ? figures : false;`,
      "the report over every imported year",
    ).catch(async (error) => {
      const page = await session.execute(`return (document.querySelector('.time-page')?.innerText ?? '').slice(0, 800)`);
      throw new Error(`${error.message}: ${page}`);
    });
    assert.ok(counted.includes("30000"));
  });
});
