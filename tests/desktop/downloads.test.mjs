// Files the app saves in the real sarn-time window: two backups of the same
// day both survive, and restoring from a backup in the download folder
// leaves that file as it was, although the restore first saves a backup of
// the vault it replaces under the same day's name.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { readdir, readFile } from "node:fs/promises";
import { join } from "node:path";
import { startDesktop, startSession, waitFor } from "./support/desktop.mjs";

const TIMEOUT = 20000;
const BACKUP_PASS = "a separate backup phrase";

describe("downloads from the desktop window", () => {
  let desktop;
  let session;
  let folder;

  before(async () => {
    desktop = await startDesktop();
    session = await startSession(desktop);
    folder = join(desktop.home, "Downloads");
  });

  after(async () => {
    await session?.end().catch(() => {});
    await desktop?.close();
  });

  const until = (body, what, args = []) => waitFor(async () => session.execute(body, args), { timeout: TIMEOUT, what });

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

  /** Types into the field whose label text is `label` inside the dialog named `dialog`. */
  const type = (dialog, label, text) =>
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

  const files = async () => ((await readdir(folder).catch(() => [])).filter((name) => name.endsWith(".velto"))).sort();

  async function backUp() {
    const before = (await files()).length;
    const savedBefore = await session.execute(
      `return [...document.querySelectorAll('[role="status"] .notice-text')]
         .filter((n) => n.textContent.trim().startsWith("Saved as ")).length`,
      [],
    );
    await press("Export backup", ".settings");
    await type("Choose a backup passphrase", "New passphrase", BACKUP_PASS);
    await type("Choose a backup passphrase", "Repeat passphrase", BACKUP_PASS);
    await press("Continue", '[role="dialog"], dialog[open]');
    await waitFor(async () => (await files()).length === before + 1, { timeout: TIMEOUT, what: "the saved backup" });
    // Each save gets a notice of its own; the newest names this file.
    return until(
      `const notices = [...document.querySelectorAll('[role="status"] .notice-text')]
         .map((n) => n.textContent.trim()).filter((t) => t.startsWith("Saved as "));
       return notices.length > arguments[0] ? notices.at(-1) : false;`,
      "the notice saying where the file was saved",
      [savedBefore],
    );
  }

  test("two backups of one day are both kept, and the page says where each went", async () => {
    await until(`return document.querySelector('.app-shell[data-product="time"] .time-page') !== null`, "the workspace");
    await press("Settings");
    await until(`return document.querySelector(".settings") !== null`, "the settings panel");
    const first = await backUp();
    const second = await backUp();
    const names = await files();
    assert.equal(names.length, 2);
    assert.match(names[0], /^sarn-time-\d{4}-\d{2}-\d{2} \(1\)\.velto$/);
    assert.match(names[1], /^sarn-time-\d{4}-\d{2}-\d{2}\.velto$/);
    assert.equal(first, `Saved as ${join(folder, names[1])}`);
    assert.equal(second, `Saved as ${join(folder, names[0])}`);
  });

  test("restoring a backup from the download folder leaves that file byte-identical", async () => {
    const [, chosen] = await files();
    const path = join(folder, chosen);
    const bytes = await readFile(path);
    await press("Restore backup", ".settings");
    // The file chooser is the system's own; the test hands the file to the field directly.
    await until(
      `const input = document.querySelector('[role="dialog"] input[type="file"], dialog[open] input[type="file"]');
       if (!input) return false;
       const data = new DataTransfer();
       data.items.add(new File([arguments[0]], arguments[1], { type: "application/json" }));
       input.files = data.files;
       input.dispatchEvent(new Event("change", { bubbles: true }));
       return input.files.length === 1;`,
      "the backup file field",
      [bytes.toString("utf8"), chosen],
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
    // The vault it replaces is backed up first, under the same day's name.
    await type("Choose a backup passphrase", "New passphrase", BACKUP_PASS);
    await type("Choose a backup passphrase", "Repeat passphrase", BACKUP_PASS);
    await press("Continue", '[role="dialog"], dialog[open]');
    await waitFor(async () => (await files()).length === 3, { timeout: TIMEOUT, what: "the pre-restore backup" });
    await until(`return document.querySelector('.app-shell[data-product="time"] .time-page') !== null`, "the restored workspace");
    assert.deepEqual(await readFile(path), bytes);
  });
});
