// Typing into Log time in the real WebKitGTK window: every key a person
// presses arrives in the description, in order, however fast they type. (How
// long each key takes to paint is measured by the window benchmark.)
import { describe, test } from "node:test";
import assert from "node:assert/strict";
import { waitFor, windowForSuite } from "./support/desktop.mjs";

const TYPED = "Draft the quarterly review for Acme, v2.";

describe("typing into Log time", () => {
  const held = windowForSuite({ args: ["--new-entry"] });

  test("the description holds all 40 typed characters when typing ends", async (t) => {
    assert.equal(TYPED.length, 40);
    await waitFor(
      async () => held.session.execute(`return document.activeElement?.getAttribute('aria-label') === 'Entry description'`),
      { timeout: 60000, what: "the editor's focus" },
    );
    const started = Date.now();
    await held.session.keys(...TYPED);
    const sent = Date.now() - started;
    // Read at once, as a person reads the field when they stop typing.
    const value = await held.session.execute(`return document.activeElement?.value ?? ''`);
    t.diagnostic(`40 keys sent in ${sent} ms`);
    assert.equal(value, TYPED);
  });
});
