// The store, the keeper and the submission pipeline over the real WebAssembly
// core (build/wasm/out, or SARN_CORE_MODULE): ops dispatched until stored,
// undone and redone, a legacy vault migrated by the core.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { startStoreHarness } from './harness.mjs';

const needed = ['sessionOpen', 'sessionPrepare', 'sessionAdopt', 'sessionDiscard', 'checkDocument', 'openVault', 'seedVault', 'opDef'];

let harness;
let missing = [];
before(async () => {
  harness = await startStoreHarness('tests/browser/store/harness/core-entry.ts');
  const { open, context } = await harness.profile();
  const page = await open();
  const names = await page.evaluate(() => window.sarnCore.functions());
  missing = needed.filter((name) => !names.includes(name));
  await context.close();
});
after(async () => {
  await harness?.close();
});

describe('store over the core', () => {
  it('dispatches an op until stored, undoes and redoes it', async (t) => {
    if (missing.length) return t.skip(`the core lacks ${missing.join(', ')}`);
    const { open, context } = await harness.profile();
    const page = await open();
    const result = await page.evaluate(async () => {
      const { openWorkspace, current, storedDocument } = window.sarnCore;
      const opened = await openWorkspace();
      const { pipeline, app, stack, toasts } = current();
      const added = await pipeline.dispatch('time.add', { fields: { date: '2026-10-19', minutes: 45, desc: 'Review', tags: [], billable: false } });
      const id = added?.changes[0]?.id;
      const stored = await storedDocument();
      const afterAdd = { has: stored.recs.some((r) => r.id === id), writes: stored.meta.writes, version: app.version, top: stack.top() === added?.txId };
      // A preference save between the op and its undo.
      await current().local.savePrefs({ theme: 'dark' });
      await pipeline.undo();
      const undoneDoc = await storedDocument();
      const afterUndo = undoneDoc.recs.some((r) => r.id === id) || undoneDoc.prefs.theme !== 'dark';
      await pipeline.redo();
      const afterRedo = (await storedDocument()).recs.some((r) => r.id === id);
      return { opened, idPrefix: id?.split(':')[0], afterAdd, afterUndo, afterRedo, toasts: toasts.toasts.map((x) => x.text) };
    });
    assert.equal(result.idPrefix, 'timeentry');
    assert.deepEqual(result.afterAdd, { has: true, writes: 1, version: 2, top: true });
    assert.equal(result.afterUndo, false);
    assert.equal(result.afterRedo, true);
    await context.close();
  });

  it('hands out the held document frozen: no reader changes it, and a later change comes as a new one', async (t) => {
    if (missing.length) return t.skip(`the core lacks ${missing.join(', ')}`);
    const { open, context } = await harness.profile();
    const page = await open();
    const result = await page.evaluate(async () => {
      const { openWorkspace, current, currentStorageProvider } = window.sarnCore;
      await openWorkspace();
      const { pipeline, local } = current();
      const add = (desc) => pipeline.dispatch('time.add', { fields: { date: '2026-10-19', minutes: 45, desc, tags: [], billable: false } });
      await add('Review');
      const facade = currentStorageProvider().storage();
      const loaded = await facade.load();
      const snapshot = local.snapshot();
      const activity = await facade.allActivity();
      const meta = await facade.getMeta();
      const held = JSON.stringify(local.snapshot());
      const attempts = {
        addRecord: () => loaded.recs.push({ id: 'item:x' }),
        renameRecord: () => {
          'use strict';
          snapshot.recs.at(-1).desc = 'Changed';
        },
        dropActivity: () => activity.pop(),
        editActivity: () => {
          'use strict';
          activity[0].verb = 'x';
        },
        rewindMeta: () => {
          'use strict';
          meta.writes = 0;
        },
      };
      const refused = Object.fromEntries(
        Object.entries(attempts).map(([name, attempt]) => {
          try {
            attempt();
            return [name, 'changed'];
          } catch (error) {
            return [name, error instanceof TypeError && /read only|not extensible|Cannot delete/.test(error.message) ? 'refused' : String(error)];
          }
        }),
      );
      const unchanged = JSON.stringify(local.snapshot()) === held;
      await add('Later');
      const later = local.snapshot();
      return {
        refused,
        unchanged,
        counts: [snapshot.recs.length, later.recs.length],
        laterFrozen: Object.isFrozen(later) && Object.isFrozen(later.recs.at(-1)),
        earlierKept: JSON.stringify(snapshot) === held,
      };
    });
    assert.deepEqual(result, {
      refused: { addRecord: 'refused', renameRecord: 'refused', dropActivity: 'refused', editActivity: 'refused', rewindMeta: 'refused' },
      unchanged: true,
      counts: [result.counts[0], result.counts[0] + 1],
      laterFrozen: true,
      earlierKept: true,
    });
    await context.close();
  });

  it('opens a legacy vault through the core and keeps its sealed text once', async (t) => {
    if (missing.length) return t.skip(`the core lacks ${missing.join(', ')}`);
    const { open, context } = await harness.profile();
    const page = await open();
    const result = await page.evaluate(async () => {
      const { openWorkspace, current, db, envelope } = window.sarnCore;
      const d = await db.openVaultDb('time');
      const k = await envelope.newPassphraseKey('legacy device passphrase');
      const legacy = { version: 1, items: [{ id: 'a1', done: false, title: 'Old', body: '', date: '', end: '', folder: '', updated: '2020-01-01T00:00:00.000Z' }] };
      const text = envelope.envelopeText(await envelope.sealText(JSON.stringify(legacy), k.key, k.salt, 'time'));
      await db.writeCurrent(d, null, text, null, k);
      const opened = await openWorkspace();
      const { pipeline } = current();
      await pipeline.dispatch('time.add', { fields: { date: '2026-10-19', minutes: 5, desc: 'a', tags: [], billable: false } });
      await pipeline.dispatch('time.add', { fields: { date: '2026-10-19', minutes: 6, desc: 'b', tags: [], billable: false } });
      const read = (key) => new Promise((resolve) => {
        const r = d.transaction('vault').objectStore('vault').get(key);
        r.onsuccess = () => resolve(r.result ?? null);
      });
      return { opened, kept: (await read('before-orra-extraction')) === text };
    });
    assert.deepEqual(result, { opened: { version: 2, recs: 17 }, kept: true });
    await context.close();
  });
});
