// The real sarn-time window started as the desktop entry's "New entry" action
// does: it opens at Log time, ready to type. Then, in the same WebKitGTK
// window, the 20000 sessions of the benchmark data set are checked for import
// a slice at a time: the progress moves and the page keeps painting.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { benchmarkExport } from "../../bench/timewarrior-export.mjs";
import { startDesktop, startSession, waitFor } from "./support/desktop.mjs";

const TIMEOUT = 60000;

describe("the desktop window's New entry action and a long import", () => {
  let desktop;
  let session;

  before(async () => {
    desktop = await startDesktop();
    session = await startSession(desktop, { args: ["--new-entry"] });
  });

  after(async () => {
    await session?.end().catch(() => {});
    await desktop?.close();
  });

  const until = (body, what, args = [], timeout = TIMEOUT) =>
    waitFor(async () => session.execute(body, args), { timeout, what });

  test("--new-entry opens Log time with the description focused, and the address is the timer's", async () => {
    await until(`return document.activeElement?.getAttribute('aria-label') === 'Entry description'`, "the editor's focus");
    assert.equal(await session.execute(`return location.hash`), "#/time");
    assert.equal(await session.execute(`return document.querySelector('.time-page')?.dataset.view`), "timer");
  });

  test("20000 intervals are checked with moving progress while the window paints", async () => {
    const text = benchmarkExport();
    await session.execute(`[...document.querySelectorAll('button')].find((b) => b.getAttribute('aria-label') === 'Settings' || b.textContent.trim() === 'Settings').click()`);
    await until(`return document.querySelector('input[aria-label="Time entries file"]') !== null`, "the settings");
    await session.execute(`
      window.__progress = [];
      window.__frames = 0;
      new MutationObserver(() => {
        const text = document.querySelector('[data-progress]')?.textContent;
        if (text && text !== window.__progress.at(-1)) window.__progress.push(text);
      }).observe(document.body, { subtree: true, childList: true, characterData: true });
      const frame = () => { window.__frames++; requestAnimationFrame(frame); };
      requestAnimationFrame(frame);
      const input = document.querySelector('input[aria-label="Time entries file"]');
      const files = new DataTransfer();
      files.items.add(new File([arguments[0]], 'timew.json', { type: 'application/json' }));
      input.files = files.files;
      input.dispatchEvent(new Event('change', { bubbles: true }));`, [text]);
    const framesAtStart = await until(
      `return document.querySelector('progress[aria-label="Checking the file"]') ? window.__frames + 1 : false`,
      "the progress",
    ) - 1;
    const summary = await until(`return document.querySelector('[data-summary]')?.textContent ?? false`, "the preview");
    assert.equal(summary, "20000 entries, 0 new projects, 0 already here (skipped), 0 with errors");
    const { texts, frames } = await session.execute(`return { texts: window.__progress, frames: window.__frames }`);
    const checked = texts.map((t) => /^Checking… (\d+) of 20000$/.exec(t)).filter(Boolean).map((m) => Number(m[1]));
    assert.ok(checked.length >= 3, texts.join(" | "));
    assert.deepEqual(checked, [...checked].sort((a, b) => a - b));
    assert.ok(frames - framesAtStart >= 3, `frames painted during the check: ${frames - framesAtStart}`);
  });
});
