// The keyboard in the real sarn-time window: Ctrl+K finds an entry by part of
// its description and Enter opens it; a pinned tab is back after a restart.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { delay, startDesktop, startSession, waitFor } from "./support/desktop.mjs";

const TIMEOUT = 20000;
const CONTROL = "\uE009";
const ENTER = "\uE007";

describe("palette and tabs in the desktop window", () => {
  let desktop;
  let session;

  before(async () => {
    desktop = await startDesktop();
  });

  after(async () => {
    await session?.end().catch(() => {});
    await desktop?.close();
  });

  const until = (body, what, args = []) =>
    waitFor(async () => session.execute(body, args), { timeout: TIMEOUT, what });

  const workspace = () =>
    until(
      `return document.querySelector('.app-shell[data-product="time"] .time-page') !== null
         && document.querySelector('[data-tab-id] [role="tab"]') !== null;`,
      "the workspace with its tabs",
    );

  const tabTitles = () =>
    session.execute(`return [...document.querySelectorAll('[data-tab-id] [role="tab"]')].map((tab) => tab.textContent.trim())`);

  test("Ctrl+K finds an entry and Enter opens it; a pinned tab comes back after a restart", async () => {
    session = await startSession(desktop);
    await workspace();

    // One logged entry to find.
    await session.execute(`[...document.querySelectorAll('main button')].find((b) => b.textContent.trim() === 'Log time').click()`);
    await until(`return document.querySelector('[aria-label="Entry description"]') !== null`, "the entry editor");
    await session.execute(`
      const set = (label, value) => {
        const field = document.querySelector('[aria-label="' + label + '"]');
        field.focus();
        field.value = value;
        field.dispatchEvent(new Event('input', { bubbles: true }));
      };
      set('Entry description', 'Quarterly invoice review');
      set('Entry duration', '40m');
      [...document.querySelectorAll('button')].find((b) => b.textContent.trim() === 'Save entry').click();`);
    await until(`return document.querySelector('[aria-label="Entry description"]') === null`, "the saved entry");
    await session.execute(`document.querySelector('main').focus()`);

    await session.keys([CONTROL, "k"]);
    await until(
      `return document.activeElement?.getAttribute('role') === 'combobox'
         && document.querySelector('dialog[aria-label="Search time and commands"]') !== null`,
      "the palette with its field focused",
    );
    await session.keys(..."invoice");
    const first = await until(
      `const option = document.querySelector('#palette-result-0 .result-label');
       return option && option.textContent === 'Quarterly invoice review' ? option.textContent : null;`,
      "the entry found by part of its description",
    );
    assert.equal(first, "Quarterly invoice review");
    await session.keys(ENTER);
    const opened = await until(
      `const field = document.querySelector('[aria-label="Entry description"]');
       return document.querySelector('dialog[aria-label="Search time and commands"]') === null && field ? field.value : null;`,
      "the entry's editor",
    );
    assert.equal(opened, "Quarterly invoice review");
    await session.execute(`[...document.querySelectorAll('button')].find((b) => b.textContent.trim() === 'Cancel')?.click()`);

    // A second tab on the reports, pinned.
    await session.keys([CONTROL, "t"]);
    await until(`return document.querySelectorAll('[data-tab-id]').length === 2`, "a second tab");
    await session.execute(`location.hash = '#/time?view=reports'`);
    await until(
      `return [...document.querySelectorAll('[data-tab-id] [role="tab"]')].map((t) => t.textContent.trim()).join() === 'Timer,Reports'`,
      "the Reports tab",
    );
    await session.execute(`document.querySelector('button[aria-label="Pin tab Reports"]').click()`);
    await until(`return document.querySelector('button[aria-label="Unpin tab Reports"]') !== null`, "the pinned tab");
    // The pin is saved with the vault: let the shell settle its saves.
    await delay(1500);

    await session.end();
    session = await startSession(desktop);
    await workspace();
    await until(`return document.querySelector('button[aria-label="Unpin tab Reports"]') !== null`, "the pinned tab after a restart");
    assert.deepEqual(await tabTitles(), ["Reports", "Timer"]);
  });
});
