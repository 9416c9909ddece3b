// A vault made by the command-line driver's ops, sealed as a backup file, and
// restored into the window as a person would (Settings → Restore backup).
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { webcrypto } from "node:crypto";
import { mkdir, readFile } from "node:fs/promises";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { waitFor } from "./desktop.mjs";

const DRIVER = resolve(dirname(fileURLToPath(import.meta.url)), "../../../build/bin/sarn-engine");
export const BACKUP_PASS = "a separate backup phrase";

/**
 * A backup file of a fresh vault after `ops` ([op, args] each, run in order
 * by the driver at `at`), sealed with BACKUP_PASS.
 */
export async function driverBackup(desktop, ops, at = "2027-01-01T08:00:00") {
  const folder = join(desktop.home, `vault-${Date.now()}`);
  await mkdir(folder, { recursive: true });
  const input = ops
    .map(([op, args], i) => JSON.stringify({ opId: `op-${i}`, op, args, at, actor: { who: "me", device: "test" } }))
    .join("\n");
  const out = execFileSync(DRIVER, ["exec", "--vault", folder, "--write"], { input: `${input}\n` }).toString();
  const lines = out.trim().split("\n");
  assert.equal(lines.length, ops.length);
  for (const [i, line] of lines.entries()) assert.match(line, /"status":"applied"/, `${ops[i][0]}: ${line}`);
  const document = await readFile(join(folder, "live.json"));

  const { subtle } = webcrypto;
  const salt = Buffer.from(webcrypto.getRandomValues(new Uint8Array(16))).toString("base64");
  const iv = webcrypto.getRandomValues(new Uint8Array(12));
  const material = await subtle.importKey("raw", new TextEncoder().encode(BACKUP_PASS), "PBKDF2", false, ["deriveKey"]);
  const key = await subtle.deriveKey(
    { name: "PBKDF2", salt: Buffer.from(salt, "base64"), iterations: 600000, hash: "SHA-256" },
    material,
    { name: "AES-GCM", length: 256 },
    false,
    ["encrypt"],
  );
  const additionalData = new TextEncoder().encode(`velto-vault-envelope-v1:time:PBKDF2-SHA256:600000:${salt}`);
  const sealed = await subtle.encrypt({ name: "AES-GCM", iv, additionalData }, key, document);
  return JSON.stringify({
    version: 1,
    app: "time",
    kdf: "PBKDF2-SHA256",
    iterations: 600000,
    salt,
    iv: Buffer.from(iv).toString("base64"),
    ciphertext: Buffer.from(sealed).toString("base64"),
  });
}

/** Steps in the window of `held.session`. */
export function windowSteps(held, timeout = 30000) {
  const until = (body, what, args = []) => waitFor(async () => held.session.execute(body, args), { timeout, what });

  /** Clicks the enabled button named `label` inside `scope` (a selector). */
  const press = (label, scope = "body") =>
    until(
      `const root = document.querySelector(arguments[1]);
       const button = root && [...root.querySelectorAll("button")]
         .find((b) => (b.getAttribute("aria-label") ?? b.textContent.trim()) === arguments[0] && !b.disabled);
       if (!button) return false;
       button.click();
       return true;`,
      `the "${label}" button`,
      [label, scope],
    );

  const typeInto = (dialog, label, text) =>
    until(
      `const box = [...document.querySelectorAll('[role="dialog"], dialog[open]')]
         .find((d) => d.querySelector("h2")?.textContent.trim() === arguments[0]);
       const field = box && [...box.querySelectorAll("label")]
         .find((l) => l.textContent.trim().startsWith(arguments[1]))?.querySelector("input");
       if (!field) return false;
       field.value = arguments[2];
       field.dispatchEvent(new Event("input", { bubbles: true }));
       return true;`,
      `the field "${label}"`,
      [dialog, label, text],
    );

  /** Opens the window's workspace and restores `backup` into it. */
  async function restore(backup) {
    await until(`return document.querySelector('.app-shell[data-product="time"] .time-page') !== null`, "the workspace");
    await press("Settings");
    await press("Restore backup", ".settings");
    // The file chooser is the system's own; the test hands the file to the field directly.
    await until(
      `const input = document.querySelector('[role="dialog"] input[type="file"], dialog[open] input[type="file"]');
       if (!input) return false;
       const data = new DataTransfer();
       data.items.add(new File([arguments[0]], "made.velto", { type: "application/json" }));
       input.files = data.files;
       input.dispatchEvent(new Event("change", { bubbles: true }));
       return input.files.length === 1;`,
      "the backup file field",
      [backup],
    );
    await until(
      `const box = document.querySelector('[role="dialog"], dialog[open]');
       const pass = box?.querySelector('input[type="password"]');
       const check = box?.querySelector('input[type="checkbox"]');
       if (!pass || !check) return false;
       pass.value = arguments[0];
       pass.dispatchEvent(new Event("input", { bubbles: true }));
       if (!check.checked) check.click();
       return check.checked;`,
      "the restore fields",
      [BACKUP_PASS],
    );
    await press("Restore backup", '[role="dialog"], dialog[open]');
    // The vault it replaces is backed up first.
    await typeInto("Choose a backup passphrase", "New passphrase", BACKUP_PASS);
    await typeInto("Choose a backup passphrase", "Repeat passphrase", BACKUP_PASS);
    await press("Continue", '[role="dialog"], dialog[open]');
    await until(
      `return document.querySelector('.app-shell[data-product="time"] .time-page') !== null
         && document.querySelector(".settings") === null`,
      "the restored workspace",
    );
  }

  return { until, press, restore };
}

/** The local offset ("+01:00") of a wall time on a date, as entries store it. */
export function offsetOf(date, clock) {
  const minutes = -new Date(`${date}T${clock}:00`).getTimezoneOffset();
  const sign = minutes < 0 ? "-" : "+";
  const abs = Math.abs(minutes);
  return `${sign}${String(Math.floor(abs / 60)).padStart(2, "0")}:${String(abs % 60).padStart(2, "0")}`;
}
