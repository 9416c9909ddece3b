// The real sarn-time window keeps its size and place between starts, and a
// remembered place that is off every screen is not used.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { readFile, writeFile } from "node:fs/promises";
import { join } from "node:path";
import { startDesktop, startSession, waitFor } from "./support/desktop.mjs";

describe("sarn-time window memory", () => {
  let desktop;
  let memoryFile;

  // Ends a session and waits until its window is gone, so the next start is a new process.
  const closed = async (session) => {
    await session.end().catch(() => {});
    await waitFor(async () => (await desktop.windows()).every((w) => w.title !== "Sarn Time"), {
      what: "the window to close",
    });
  };

  const opened = async (session) => {
    await waitFor(async () => (await session.execute("return document.readyState")) === "complete", {
      what: "the start page",
    });
    return session;
  };

  before(async () => {
    desktop = await startDesktop();
    memoryFile = join(desktop.env.XDG_DATA_HOME, "com.velto.time", "window.json");
  });

  after(async () => {
    await desktop?.close();
  });

  test("opens at the size and place it was left at", async () => {
    const first = await opened(await startSession(desktop));
    let place;
    try {
      await first.setWindowRect({ x: 120, y: 90, width: 900, height: 640 });
      const moved = await waitFor(async () => {
        const r = await first.windowRect();
        return r.width === 900 && r.height === 640 ? r : null;
      }, { what: "the resize" });
      // Written a moment after the window last moved.
      await waitFor(async () => {
        try {
          const kept = JSON.parse(await readFile(memoryFile, "utf8"));
          return kept.width === 900 && kept.height === 640 && kept.x === moved.x && kept.y === moved.y;
        } catch {
          return false;
        }
      }, { what: "the remembered size" });
      place = { x: moved.x, y: moved.y };
    } finally {
      await closed(first);
    }

    const second = await opened(await startSession(desktop));
    try {
      const rect = await second.windowRect();
      assert.deepEqual(rect, { ...place, width: 900, height: 640 });
    } finally {
      await closed(second);
    }
  });

  test("ignores a place off every screen, and a damaged file", async () => {
    await writeFile(memoryFile, JSON.stringify({ x: 6000, y: 4000, width: 800, height: 600, maximized: false }));
    const session = await opened(await startSession(desktop));
    try {
      const rect = await session.windowRect();
      assert.deepEqual([rect.width, rect.height], [800, 600]);
      // The test screen is 1400 × 900: the window opens on it.
      assert.ok(rect.x >= 0 && rect.x < 1400 && rect.y >= 0 && rect.y < 900, JSON.stringify(rect));
    } finally {
      await closed(session);
    }

    await writeFile(memoryFile, '{"x": 10, "width": ');
    const again = await opened(await startSession(desktop));
    try {
      const rect = await again.windowRect();
      assert.deepEqual([rect.width, rect.height], [1100, 760]);
    } finally {
      await closed(again);
    }
  });
});
