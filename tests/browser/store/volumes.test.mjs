// Closed years in sealed volumes, over the real WebAssembly core: a save
// past the share at which years move, one past a bound, a move failing at
// each step of its write, a second window, a damaged volume, and a re-key.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { startStoreHarness } from './harness.mjs';

const SAVE_FAILED = 'Save failed. Check free space and export a backup.';
const CONFLICT = 'Another window changed this vault. Reload to go on with its changes.';

let harness;
before(async () => {
  harness = await startStoreHarness('tests/browser/store/harness/core-entry.ts');
});
after(async () => {
  await harness?.close();
});

/** A fresh profile whose stored vault holds `perYear` entries in each of `years`. */
async function seeded(years, perYear, descLength) {
  const { open, context } = await harness.profile();
  const page = await open();
  await page.evaluate(async ([y, n, d]) => window.sarnCore.seedStored(await window.sarnCore.vaultWith(y, n, d)), [years, perYear, descLength]);
  return { page, context, open };
}

// Through the pipeline, as a view dispatches; a refusal comes back as the error it showed.
const add = async (desc, date = '2026-10-19') => {
  const { pipeline, toasts } = window.sarnCore.current();
  for (const toast of [...toasts.toasts]) toasts.dismiss(toast.id);
  const result = await pipeline.dispatch('time.add', { fields: { date, minutes: 45, desc, tags: [], billable: false } });
  if (!result) throw new Error(toasts.toasts.map((toast) => toast.text).join(' | ') || 'refused');
  return result;
};

describe('volumes', () => {
  it('a save past the share moves the oldest closed years right after it', async () => {
    const { page, context } = await seeded([2022, 2023, 2024, 2026], 3100);
    const result = await page.evaluate(async (addText) => {
      const { openWorkspace, current, storedDocument, storedVolumes } = window.sarnCore;
      await openWorkspace();
      const added = await eval(addText)('After');
      await current().local.idle();
      const live = await storedDocument();
      const years = [...new Set(live.recs.filter((r) => r.type === 'timeentry').map((r) => r.date.slice(0, 4)))].sort();
      return {
        added: added?.changes.length,
        years,
        index: (live.volumes ?? []).map((v) => [v.key, v.count]),
        stored: await storedVolumes(),
        held: current().local.snapshot().meta.rev === live.meta.rev,
      };
    }, `(${add})`);
    assert.deepEqual(result, {
      added: 1,
      years: ['2024', '2026'],
      index: [['2022', 3100], ['2023', 3100]],
      stored: { 2022: { count: 3100, years: ['2022'] }, 2023: { count: 3100, years: ['2023'] } },
      held: true,
    });
    await context.close();
  });
});

/** Pads the seeded vault's last entry so that its JSON text is `bytes` long. */
const seedNear = async (page, bytes) =>
  page.evaluate(async (target) => {
    const { vaultWith, seedStored } = window.sarnCore;
    const live = await vaultWith([2023, 2026], 3000, 480);
    live.prefs = { note: '' };
    live.prefs.note = 'y'.repeat(target - new TextEncoder().encode(JSON.stringify(live)).length);
    await seedStored(live);
    return new TextEncoder().encode(JSON.stringify(live)).length;
  }, bytes);

describe('a save past a bound', () => {
  it('moves the year in the same write, and fails whole at any step of that write', async () => {
    const { page, context } = await harness.profile().then(async (p) => ({ ...p, page: await p.open() }));
    assert.equal(await seedNear(page, 5242880 - 300), 5242880 - 300);
    const result = await page.evaluate(async (addText) => {
      const { openWorkspace, current, storedDocument, storedVolumes, db } = window.sarnCore;
      const addOne = eval(addText);
      await openWorkspace();
      const database = await db.openVaultDb('time');
      const before = await db.readMark(database);
      const realPut = IDBObjectStore.prototype.put;
      const faults = {
        throw: () => {
          throw new Error('disk gone');
        },
        abort: (store) => store.transaction.abort(),
        quota: () => {
          throw new DOMException('The quota has been exceeded.', 'QuotaExceededError');
        },
      };
      const outcomes = {};
      for (const step of ['volume:2023', 'volume-mark:2023', 'current', 'current-mark']) {
        for (const [mode, fault] of Object.entries(faults)) {
          IDBObjectStore.prototype.put = function (value, key) {
            if (key === step) fault(this);
            return realPut.call(this, value, key);
          };
          let message = 'resolved';
          try {
            await addOne('x'.repeat(490));
          } catch (error) {
            message = error.message;
          }
          IDBObjectStore.prototype.put = realPut;
          const kept = (await db.readMark(database)) === before && (await db.readVolumeKeys(database)).length === 0;
          outcomes[`${step} ${mode}`] = `${message}${kept ? '' : ' (changed)'}`;
        }
      }
      const rev = current().local.state.rev;
      const added = await addOne('x'.repeat(490));
      const live = await storedDocument();
      database.close();
      return {
        outcomes,
        revBeforeRetry: rev,
        added: added?.changes.length,
        liveYears: [...new Set(live.recs.filter((r) => r.type === 'timeentry').map((r) => r.date.slice(0, 4)))].sort(),
        volumes: await storedVolumes(),
      };
    }, `(${add})`);
    const every = Object.fromEntries(Object.keys(result.outcomes).map((k) => [k, SAVE_FAILED]));
    assert.deepEqual(result.outcomes, every);
    assert.equal(result.added, 1);
    assert.deepEqual(result.liveYears, ['2026']);
    assert.deepEqual(result.volumes, { 2023: { count: 3000, years: ['2023'] } });
    await context.close();
  });
});

describe('volumes in storage', () => {
  it('writes each volume only after its own compare-and-swap, all with the vault or nothing', async () => {
    const { open, context } = await harness.profile();
    const page = await open();
    const result = await page.evaluate(async () => {
      const { db } = window.sarnCore;
      const database = await db.openVaultDb('time');
      const attempt = async (expected, sealed, parts) => {
        try {
          await db.writeCurrent(database, expected, sealed, null, undefined, parts);
          return 'stored';
        } catch (error) {
          return error.message;
        }
      };
      const volume = async (key) => (await db.readVolume(database, key))?.sealed ?? null;
      const mark = db.markOf;
      const out = {
        first: await attempt(null, 'A', { puts: [{ key: '2019', expected: null, sealed: 'V1' }] }),
        staleNew: await attempt('A', 'B', { puts: [{ key: '2019', expected: null, sealed: 'V2' }] }),
        staleOther: await attempt('A', 'B', { puts: [{ key: '2019', expected: mark('V0'), sealed: 'V2' }] }),
        staleRemoval: await attempt('A', 'B', { removed: [{ key: '2019', expected: mark('V0') }] }),
        afterStale: [await db.readMark(database), await volume('2019')],
        replaced: await attempt('A', 'B', { puts: [{ key: '2019', expected: mark('V1'), sealed: 'V2' }, { key: '2020', expected: null, sealed: 'W1' }] }),
        removed: await attempt('B', 'C', { removed: [{ key: '2019', expected: mark('V2') }] }),
        after: [await db.readMark(database), await volume('2019'), await volume('2020'), [...(await db.readVolumeMarks(database)).keys()]],
      };
      database.close();
      return out;
    });
    assert.deepEqual(result, {
      first: 'stored',
      staleNew: CONFLICT,
      staleOther: CONFLICT,
      staleRemoval: CONFLICT,
      afterStale: [`1:A`, 'V1'],
      replaced: 'stored',
      removed: 'stored',
      after: ['1:C', null, 'W1', ['2020']],
    });
    await context.close();
  });

  it('a second window that saves after another moved a year is refused, and the move stays', async () => {
    const { page, context, open } = await seeded([2022, 2023, 2024, 2026], 3100);
    const second = await open();
    await second.evaluate(() => window.sarnCore.openWorkspace());
    await page.evaluate(async (addText) => {
      await window.sarnCore.openWorkspace();
      await eval(addText)('First');
      await window.sarnCore.current().local.idle();
    }, `(${add})`);
    const refused = await second.evaluate(async (addText) => {
      try {
        await eval(addText)('Second');
        return 'resolved';
      } catch (error) {
        return error.message;
      }
    }, `(${add})`);
    const kept = await page.evaluate(async () => Object.keys(await window.sarnCore.storedVolumes()));
    assert.equal(refused, CONFLICT);
    assert.deepEqual(kept, ['2022', '2023']);
    await context.close();
  });

  it('a damaged volume is refused with its name, and the rest of the vault goes on', async () => {
    const { page, context } = await seeded([2022, 2023, 2024, 2026], 3100);
    const result = await page.evaluate(async (addText) => {
      const { openWorkspace, current, db, storedDocument } = window.sarnCore;
      const addOne = eval(addText);
      await openWorkspace();
      await addOne('Moves');
      await current().local.idle();
      const database = await db.openVaultDb('time');
      const { sealed } = await db.readVolume(database, '2022');
      const message = async (work) => {
        try {
          await work();
          return 'opened';
        } catch (error) {
          return error.message;
        }
      };
      const sound = await message(() => current().local.openVolume('2023'));
      // Flipped bits in the sealed bytes, the mark left as it was.
      const broken = { ...sealed, ciphertext: sealed.ciphertext.slice() };
      broken.ciphertext[100] ^= 0xff;
      await new Promise((resolve, reject) => {
        const tx = database.transaction('vault', 'readwrite');
        tx.objectStore('vault').put(broken, 'volume:2022');
        tx.oncomplete = resolve;
        tx.onerror = reject;
      });
      database.close();
      const damaged = await message(() => current().local.openVolume('2022'));
      const later = await addOne('Later');
      const live = await storedDocument();
      return { sound, damaged, later: later?.changes.length, kept: live.recs.some((r) => r.desc === 'Later'), index: live.volumes.map((v) => v.key) };
    }, `(${add})`);
    assert.deepEqual(result, {
      sound: 'opened',
      damaged: 'Volume 2022 cannot be read. Restore a backup that holds it.',
      later: 1,
      kept: true,
      index: ['2022', '2023'],
    });
    await context.close();
  });

  it('turning protection on seals every volume again under the new passphrase', async () => {
    const { page, context } = await seeded([2022, 2023, 2024, 2026], 3100);
    const result = await page.evaluate(async (addText) => {
      const { openWorkspace, current, answers, storedVolumes, db, envelope } = window.sarnCore;
      await openWorkspace();
      await eval(addText)('Moves');
      await current().local.idle();
      answers.push('a new and long passphrase');
      const on = await current().keeper.protectionOn();
      const database = await db.openVaultDb('time');
      const sealed = await db.readCurrent(database);
      database.close();
      const key = await envelope.deriveVaultKey('a new and long passphrase', envelope.readStoredEnvelope(sealed, 'time').salt);
      return { on, volumes: await storedVolumes(key) };
    }, `(${add})`);
    assert.deepEqual(result, {
      on: true,
      volumes: { 2022: { count: 3100, years: ['2022'] }, 2023: { count: 3100, years: ['2023'] } },
    });
    await context.close();
  });
});

describe('an entry of a closed year', () => {
  it('is edited in its volume, and the edit is undone and redone there', async () => {
    const { page, context } = await seeded([2022, 2023, 2024, 2026], 3100);
    const result = await page.evaluate(async (addText) => {
      const { openWorkspace, current, storedDocument, db, envelope } = window.sarnCore;
      await openWorkspace();
      await eval(addText)('Moves');
      const { local, pipeline } = current();
      await local.idle();
      const volumeDesc = async (key, id) => {
        const database = await db.openVaultDb('time');
        const { sealed } = await db.readVolume(database, key);
        const access = await db.readDeviceAccess(database);
        database.close();
        const { document } = await envelope.decryptVault(envelope.readStoredEnvelope(sealed, 'time'), access.key);
        return document.recs.find((r) => r.id === id)?.desc ?? null;
      };
      const volume = await local.openVolume('2022');
      const entry = volume.recs[5];
      const original = entry.desc;
      const edited = await pipeline.dispatch('time.edit', { id: entry.id, fields: { desc: 'Edited in 2022' } });
      const afterEdit = await volumeDesc('2022', entry.id);
      const live = await storedDocument();
      await pipeline.undo();
      const afterUndo = await volumeDesc('2022', entry.id);
      await pipeline.redo();
      const afterRedo = await volumeDesc('2022', entry.id);
      const index = (await storedDocument()).volumes.find((v) => v.key === '2022');
      return {
        edited: edited?.changes.map((c) => c.id) ?? null,
        afterEdit,
        liveHasIt: live.recs.some((r) => r.id === entry.id),
        revRaised: index.rev > volume.meta.rev,
        undone: afterUndo === original,
        afterRedo,
        count: index.count,
      };
    }, `(${add})`);
    assert.equal(result.edited?.length, 1);
    assert.deepEqual({ ...result, edited: undefined }, {
      edited: undefined,
      afterEdit: 'Edited in 2022',
      liveHasIt: false,
      revRaised: true,
      undone: true,
      afterRedo: 'Edited in 2022',
      count: 3100,
    });
    await context.close();
  });
});

const RESTORE_FAILED = 'Restore failed. Check the app, passphrase and backup. Your current vault was kept.';
const DAMAGED = `${RESTORE_FAILED}\nThe file is damaged or incomplete.`;

/** The backup text of a vault whose years 2022 and 2023 moved, sealed under `passphrase`. */
async function backupWithVolumes(passphrase) {
  const { page, context } = await seeded([2022, 2023, 2024, 2026], 3100);
  const text = await page.evaluate(
    async ([addText, p]) => {
      const { openWorkspace, current, answers, downloads } = window.sarnCore;
      await openWorkspace();
      await eval(addText)('Moves');
      await current().local.idle();
      answers.push(p);
      await current().keeper.exportBackup();
      return downloads.at(-1).text;
    },
    [`(${add})`, passphrase],
  );
  await context.close();
  return text;
}

/** A fresh profile with its own small vault open; answers its page. */
async function otherVault() {
  const { open, context } = await harness.profile();
  const page = await open();
  await page.evaluate(async (addText) => {
    await window.sarnCore.openWorkspace();
    await eval(addText)('Other vault');
  }, `(${add})`);
  return { page, context };
}

const restoreText = (page, text, passphrase) =>
  page.evaluate(
    async ([t, p]) => {
      const { current, db, answers } = window.sarnCore;
      // The copy of the open vault downloaded before it is replaced.
      answers.splice(0, answers.length, 'a passphrase for the kept copy');
      let outcome = 'restored';
      try {
        await current().keeper.restore({ file: new File([t], 'b.velto'), passphrase: p, confirmed: true });
      } catch (error) {
        outcome = error.message;
      }
      const database = await db.openVaultDb('time');
      const mark = await db.readMark(database);
      const keys = await db.readVolumeKeys(database);
      database.close();
      return { outcome, mark, keys };
    },
    [text, passphrase],
  );

describe('undo across a move', () => {
  it('undoes an entry added before its year moved, in the volume it moved to', async () => {
    const { page, context } = await seeded([2022, 2023, 2024, 2026], 3100);
    const result = await page.evaluate(async (addText) => {
      const { openWorkspace, current, storedVolumes } = window.sarnCore;
      await openWorkspace();
      const added = await eval(addText)('Added before the move', '2022-05-05');
      const { local, pipeline } = current();
      await local.idle();
      const moved = await storedVolumes();
      await pipeline.undo();
      const undone = await storedVolumes();
      const held = local.snapshot();
      return {
        id: added.changes[0].id.startsWith('timeentry:'),
        moved: moved['2022'].count,
        undone: undone['2022'].count,
        index: held.volumes.find((v) => v.key === '2022').count,
      };
    }, `(${add})`);
    assert.deepEqual(result, { id: true, moved: 3101, undone: 3100, index: 3100 });
    await context.close();
  });
});

describe('backups of a vault with volumes', () => {
  const passphrase = 'the backup passphrase';
  let text;
  before(async () => {
    text = await backupWithVolumes(passphrase);
  });

  it('list their parts and sizes, and restore the whole vault', async () => {
    const header = JSON.parse(text.slice(0, text.indexOf('\n')));
    const lines = text.split('\n').slice(1);
    assert.deepEqual(
      { ...header, parts: header.parts.map((p) => p.name) },
      { form: 'sarn-vault-backup', version: 2, app: 'time', parts: ['current', 'volume:2022', 'volume:2023'] },
    );
    assert.deepEqual(header.parts.map((p) => p.chars), lines.map((l) => l.length));
    for (const line of lines) assert.ok(line.length <= 8388608);

    const { page, context } = await otherVault();
    const restored = await restoreText(page, text, passphrase);
    assert.equal(restored.outcome, 'restored');
    assert.deepEqual(restored.keys, ['2022', '2023']);
    const reopened = await page.evaluate(async (p) => {
      const { openWorkspace, current } = window.sarnCore;
      await openWorkspace({ passphrase: p });
      const live = current().local.snapshot();
      const volume = await current().local.openVolume('2023');
      return {
        index: live.volumes.map((v) => [v.key, v.count]),
        other: live.recs.some((r) => r.desc === 'Other vault'),
        sealed: volume.recs.length,
      };
    }, passphrase);
    assert.deepEqual(reopened, { index: [['2022', 3100], ['2023', 3100]], other: false, sealed: 3100 });
    await context.close();
  });

  it('a damaged or missing part refuses the whole restore and changes nothing', async () => {
    const lines = text.split('\n');
    const flip = (line, at) => line.slice(0, at) + (line[at] === 'A' ? 'B' : 'A') + line.slice(at + 1);
    const header = JSON.parse(lines[0]);
    const cases = {
      // A changed character in the sealed bytes of the 2023 volume.
      flipped: [lines[0], lines[1], lines[2], flip(lines[3], lines[3].length - 40)].join('\n'),
      cutShort: text.slice(0, -100),
      partMissing: [JSON.stringify({ ...header, parts: header.parts.slice(0, 2) }), lines[1], lines[2]].join('\n'),
      sizeWrong: [JSON.stringify({ ...header, parts: header.parts.map((p, i) => (i === 2 ? { ...p, chars: p.chars + 1 } : p)) }), ...lines.slice(1)].join('\n'),
    };
    const { page, context } = await otherVault();
    const before = await restoreText(page, '', passphrase);
    const outcomes = {};
    for (const [name, changed] of Object.entries(cases)) {
      const after = await restoreText(page, changed, passphrase);
      outcomes[name] = [after.outcome, after.mark === before.mark && after.keys.length === 0];
    }
    assert.deepEqual(outcomes, Object.fromEntries(Object.keys(cases).map((name) => [name, [DAMAGED, true]])));
    await context.close();
  });

  it('an earlier one-envelope backup restores over a vault with volumes, which then has none', async () => {
    const single = await (async () => {
      const { page, context } = await otherVault();
      const made = await page.evaluate(async (p) => {
        const { current, answers, downloads } = window.sarnCore;
        answers.push(p);
        await current().keeper.exportBackup();
        return downloads.at(-1).text;
      }, passphrase);
      await context.close();
      return made;
    })();
    assert.equal(single.includes('\n'), false);
    const { page, context } = await otherVault();
    assert.equal((await restoreText(page, text, passphrase)).outcome, 'restored');
    await page.evaluate((p) => window.sarnCore.openWorkspace({ passphrase: p }), passphrase);
    const restored = await restoreText(page, single, passphrase);
    assert.deepEqual([restored.outcome, restored.keys], ['restored', []]);
    await context.close();
  });
});

describe('an import of closed years', () => {
  it('takes 30000 entries over five years in one go, then the timer starts; a report spans them all', async () => {
    const { open, context } = await harness.profile();
    const page = await open();
    const result = await page.evaluate(async () => {
      const { openWorkspace, current, storedDocument, storedVolumes, callCore } = window.sarnCore;
      await openWorkspace();
      const { pipeline, local } = current();
      const pad = (n) => String(n).padStart(2, '0');
      const entries = [];
      for (const year of [2021, 2022, 2023, 2024, 2025]) {
        for (let i = 0; i < 6000; i++) {
          const date = `${year}-${pad(1 + (i % 12))}-${pad(1 + (Math.floor(i / 12) % 28))}`;
          const slot = Math.floor(i / 336);
          const month = 1 + (i % 12);
          const offset = month >= 4 && month <= 10 ? '+02:00' : '+01:00';
          const start = `${date}T${pad(6 + slot)}:00:00${offset}`;
          const end = `${date}T${pad(6 + slot)}:30:00${offset}`;
          entries.push({ date, start, end, desc: `imported ${year} ${i}`, tags: [], newProject: i % 2 });
        }
      }
      let refusal = '';
      const imported = await pipeline.dispatch('time.import', { projects: [{ title: 'Acme' }, { title: 'Globex' }], entries }, { onError: (e) => (refusal = e.message) });
      if (!imported) return refusal;
      await local.idle();
      // The same sessions again: those the volumes hold are left out.
      const again = await pipeline.dispatch('time.import', { projects: [], entries: entries.slice(0, 6000).map(({ newProject, ...e }) => e) }, { onError: (e) => (refusal = e.message) });
      await local.idle();
      const started = await pipeline.dispatch('time.start', { at: '2026-10-19T09:00:00+02:00', desc: 'Tracking', tags: [] }, { onError: (e) => (refusal = e.message) });
      if (!started) return refusal;
      const live = await storedDocument();
      const report = callCore('projectTotals', live, '2021-01-01', '2025-12-31', Date.parse('2026-10-19T08:00:00Z'));
      return {
        imported: imported?.toast?.text ?? null,
        again: again?.toast?.text ?? refusal,
        started: Boolean(started),
        running: live.recs.some((r) => r.type === 'timeentry' && r.end === null),
        index: (live.volumes ?? []).map((v) => [v.key, v.count]),
        liveYears: [...new Set(live.recs.filter((r) => r.type === 'timeentry').map((r) => r.date.slice(0, 4)))].sort(),
        stored: Object.fromEntries(Object.entries(await storedVolumes()).map(([k, v]) => [k, v.count])),
        report: { total: report.total, count: report.count, projects: report.projects.map((p) => [p.name, p.count]) },
      };
    });
    assert.deepEqual(result, {
      imported: 'Imported 30000 entries',
      again: 'Imported 0 entries',
      started: true,
      running: true,
      index: [['2021', 6000], ['2022', 6000], ['2023', 6000], ['2024', 6000]],
      liveYears: ['2025', '2026'],
      stored: { 2021: 6000, 2022: 6000, 2023: 6000, 2024: 6000 },
      report: { total: 30000 * 30, count: 30000, projects: [['Acme', 15000], ['Globex', 15000]] },
    });
    await context.close();
  });
});

describe('the undo of an import that reached volumes', () => {
  it('takes out of every volume what the import put there, in one write, and redo puts it back', async () => {
    const { page, context } = await seeded([2022, 2023, 2024, 2026], 3100);
    const result = await page.evaluate(async (addText) => {
      const { openWorkspace, current, storedDocument, storedVolumes } = window.sarnCore;
      await openWorkspace();
      await eval(addText)('Moves');
      const { pipeline, local } = current();
      await local.idle();
      // 2021 has no volume yet, 2022 has one, 2026 is live.
      const entries = [2021, 2022, 2026].flatMap((year) =>
        [1, 2, 3].map((day) => ({
          date: `${year}-03-0${day}`,
          start: `${year}-03-0${day}T20:00:00+01:00`,
          end: `${year}-03-0${day}T21:00:00+01:00`,
          desc: `imported ${year}-${day}`,
          tags: [],
          newProject: 0,
        })),
      );
      let refusal = '';
      const onError = (e) => (refusal = e.message);
      const picture = async () => {
        const live = await storedDocument();
        return {
          index: (live.volumes ?? []).map((v) => [v.key, v.count]),
          stored: Object.fromEntries(Object.entries(await storedVolumes()).map(([k, v]) => [k, v.count])),
          imported: live.recs.filter((r) => r.type === 'timeentry' && r.desc?.startsWith('imported')).length,
          project: live.recs.some((r) => r.type === 'project' && r.title === 'Imported Co'),
          held: local.snapshot().meta.rev === live.meta.rev,
        };
      };
      const before = await picture();
      const imported = await pipeline.dispatch('time.import', { projects: [{ title: 'Imported Co' }], entries }, { onError });
      await local.idle();
      const afterImport = await picture();
      await pipeline.undo();
      await local.idle();
      const afterUndo = await picture();
      await pipeline.redo();
      await local.idle();
      const afterRedo = await picture();
      return { imported: imported?.toast?.text ?? refusal, refusal, before, afterImport, afterUndo, afterRedo };
    }, `(${add})`);
    const base = { index: [['2022', 3100], ['2023', 3100]], stored: { 2022: 3100, 2023: 3100 }, imported: 0, project: false, held: true };
    const withImport = { index: [['2021', 3], ['2022', 3103], ['2023', 3100]], stored: { 2021: 3, 2022: 3103, 2023: 3100 }, imported: 3, project: true, held: true };
    assert.deepEqual(result, { imported: 'Imported 9 entries', refusal: '', before: base, afterImport: withImport, afterUndo: base, afterRedo: withImport });
    await context.close();
  });
});

describe('an invoice over closed years', () => {
  it('drafts from the entries of every volume of its range, locks them there, and undo frees them', async () => {
    const { page, context } = await seeded([2022, 2023, 2024, 2026], 3100);
    const result = await page.evaluate(async (addText) => {
      const { openWorkspace, current, storedDocument, callCore, db, envelope } = window.sarnCore;
      await openWorkspace();
      await eval(addText)('Moves');
      const { pipeline, local } = current();
      await local.idle();
      const invoicedIn = async (key) => {
        const database = await db.openVaultDb('time');
        const { sealed } = await db.readVolume(database, key);
        const access = await db.readDeviceAccess(database);
        database.close();
        const { document } = await envelope.decryptVault(envelope.readStoredEnvelope(sealed, 'time'), access.key);
        return document.recs.filter((r) => r.invoice).length;
      };
      const params = { project: 'project:acme', from: '2022-12-01', to: '2023-01-31', group: 'entry', round: 0 };
      const closedShut = callCore('sessionInvoicePreview', params).ids.length;
      for (const key of local.volumesFor(params.from, params.to)) await local.openVolume(key);
      const preview = callCore('sessionInvoicePreview', params);
      let refusal = '';
      const drafted = await pipeline.dispatch('time.invoice', { project: params.project, ids: preview.ids, group: 'entry', round: 0 }, { onError: (e) => (refusal = e.message) });
      await local.idle();
      const live = await storedDocument();
      const invoice = live.recs.find((r) => r.type === 'invoice');
      const afterDraft = {
        2022: await invoicedIn('2022'),
        2023: await invoicedIn('2023'),
        index: live.volumes.map((v) => Object.values(v.invoices ?? {})[0] ?? 0),
        again: callCore('sessionInvoicePreview', params).ids.length,
      };
      await pipeline.undo();
      await local.idle();
      const afterUndo = { 2022: await invoicedIn('2022'), 2023: await invoicedIn('2023'), invoice: (await storedDocument()).recs.some((r) => r.id === invoice?.id) };
      // Drafted again and then removed: the draft frees its sealed entries, whether their volumes are open or not.
      await pipeline.redo();
      await local.idle();
      const redone = (await invoicedIn('2022')) + (await invoicedIn('2023'));
      const removed = await pipeline.dispatch('invoice.remove', { id: invoice.id }, { onError: (e) => (refusal = e.message) });
      await local.idle();
      const afterRemove = { redone, removed: Boolean(removed), 2022: await invoicedIn('2022'), 2023: await invoicedIn('2023'), index: (await storedDocument()).volumes.map((v) => v.invoices ?? {}) };
      return { refusal, drafted: Boolean(drafted), closedShut, ids: preview.ids.length, afterDraft, afterUndo, afterRemove };
    }, `(${add})`);
    // 3100 entries a year: 258 in December and 259 in January.
    assert.deepEqual(result, {
      refusal: '',
      drafted: true,
      closedShut: 0,
      ids: 517,
      afterDraft: { 2022: 258, 2023: 259, index: [258, 259], again: 0 },
      afterUndo: { 2022: 0, 2023: 0, invoice: false },
      afterRemove: { redone: 517, removed: true, 2022: 0, 2023: 0, index: [{}, {}] },
    });
    await context.close();
  });
});

describe('views over closed years', () => {
  it('open the volumes of the days they show, and then show those days as any other', async () => {
    const { page, context } = await seeded([2022, 2023, 2024, 2026], 3100);
    const result = await page.evaluate(async (addText) => {
      const { openWorkspace, current, callCore, VolumeReader } = window.sarnCore;
      await openWorkspace();
      await eval(addText)('Moves');
      const { local } = current();
      await local.idle();
      const now = Date.parse('2026-10-19T08:00:00Z');
      const params = (view, extra) => ({ view, selectedProject: '', projectFilter: '', query: '', week: '2026-10-19', from: '2026-10-01', to: '2026-10-31', today: '2026-10-19', ...extra });
      const week = () => callCore('sessionTimePage', params('timer', { week: '2022-03-07' }), now).week.total;
      const report = () => callCore('sessionTimePage', params('reports', { from: '2021-01-01', to: '2025-12-31' }), now).report.count;
      const fromIndex = callCore('weekSheetAcross', local.snapshot(), '2022-03-07', now).total;
      const reader = new VolumeReader(() => local);
      const settled = async () => {
        const seen = reader.revision;
        while (reader.revision === seen) await new Promise((resolve) => setTimeout(resolve, 20));
      };
      const before = { week: week(), report: report() };
      const ready = reader.need('2022-03-07', '2022-03-13');
      await settled();
      const afterWeek = { week: week(), ready, again: reader.need('2022-03-07', '2022-03-13') };
      reader.need('2021-01-01', '2025-12-31');
      await settled();
      return { fromIndex, before, afterWeek, report: report(), opening: reader.opening, failure: reader.failure };
    }, `(${add})`);
    assert.ok(result.fromIndex > 0);
    assert.deepEqual(result, {
      fromIndex: result.fromIndex,
      before: { week: 0, report: 3100 },
      afterWeek: { week: result.fromIndex, ready: false, again: true },
      report: 9300,
      opening: '',
      failure: '',
    });
    await context.close();
  });
});
