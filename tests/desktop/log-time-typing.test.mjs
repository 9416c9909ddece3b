// Typing into Log time in the real WebKitGTK window: every key a person
// presses arrives in the description, in order, however fast they type. (How
// long each key takes to paint is measured by the window benchmark.)
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { startDesktop, startSession, waitFor } from "./support/desktop.mjs";

const TYPED = "Draft the quarterly review for Acme, v2.";

describe("typing into Log time", () => {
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

  test("the description holds all 40 typed characters when typing ends", async (t) => {
    assert.equal(TYPED.length, 40);
    await waitFor(
      async () => session.execute(`return document.activeElement?.getAttribute('aria-label') === 'Entry description'`),
      { timeout: 60000, what: "the editor's focus" },
    );
    const started = Date.now();
    await session.keys(...TYPED);
    const sent = Date.now() - started;
    // Read at once, as a person reads the field when they stop typing.
    const value = await session.execute(`return document.activeElement?.value ?? ''`);
    t.diagnostic(`40 keys sent in ${sent} ms`);
    assert.equal(value, TYPED);
  });
});
