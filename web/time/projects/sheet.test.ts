// The settings sheet's data over the real core's money functions: the
// archived split, the form's errors in the vault's words, and which ops a
// saved form sends.
import { existsSync } from 'node:fs';
import { createRequire } from 'node:module';
import { resolve } from 'node:path';
import { beforeAll, describe, expect, it } from 'vitest';
import { loadCore, type CoreModule } from '../../engine/core';
import type { OpResult, VaultDocument } from '../../engine/types';
import { coreMoney } from './apply';
import { checkForm, formOf, isDirty, noticeOf, projectsOf, stepsOf, type ProjectInfo } from './sheet';

const candidates = [process.env.SARN_CORE_NODE, 'build/wasm/out/sarn-core-node.cjs']
  .filter((path): path is string => Boolean(path))
  .map((path) => resolve(__dirname, '../../..', path));
const nodeModule = candidates.find((path) => existsSync(path));
const require = createRequire(import.meta.url);

const acme: ProjectInfo = { id: 'project:acme', title: 'Acme', color: 'blue', rate: 8000, archived: false };

describe('projectsOf', () => {
  it('keeps vault order and puts archived projects apart, ignoring other records', () => {
    const doc = {
      version: 2,
      recs: [
        { id: 'project:b', type: 'project', title: 'B', archived: '2026-10-20T09:00:00', rate: 5000 },
        { id: 'timeentry:x', type: 'timeentry', title: null },
        { id: 'project:a', type: 'project', title: 'A', archived: null, color: 'teal' },
        { id: 'project:c', type: 'project', title: 'C' },
      ],
    } as VaultDocument;
    const { active, archived } = projectsOf(doc);
    expect(active.map((p) => p.id)).toEqual(['project:a', 'project:c']);
    expect(archived).toEqual([{ id: 'project:b', title: 'B', color: '', rate: 5000, archived: true }]);
    expect(active[0]).toMatchObject({ color: 'teal', rate: null });
  });
});

describe.skipIf(!nodeModule)('the sheet over the core', () => {
  beforeAll(async () => {
    const createSarnCore = require(nodeModule!) as () => Promise<CoreModule>;
    await loadCore(() => createSarnCore());
  });

  it('opens with the stored rate as money text and an empty field without one', () => {
    expect(formOf(acme, coreMoney)).toEqual({ title: 'Acme', color: 'blue', rate: '80,00' });
    expect(formOf({ ...acme, rate: 123456 }, coreMoney).rate).toBe('1.234,56');
    expect(formOf({ ...acme, rate: null }, coreMoney).rate).toBe('');
  });

  it('refuses a blank or long name and a rate the money parser refuses', () => {
    const cases: [string, string, string, { title?: string; rate?: string }][] = [
      ['fine', 'Acme', '80,00', {}],
      ['rate cleared', 'Acme', '  ', {}],
      ['thousands and cents', 'Acme', '1.234,56 €', {}],
      ['blank name', '   ', '80', { title: "Name can't be empty" }],
      ['name over 200', 'x'.repeat(201), '80', { title: 'Name is too long' }],
      ['200 after folding', ` ${'x'.repeat(200)}  `, '', {}],
      ['ambiguous decimal', 'Acme', '0.234', { rate: 'Enter an amount like 1.234,56' }],
      ['words', 'Acme', 'eighty', { rate: 'Enter an amount like 1.234,56' }],
      ['negative', 'Acme', '-80', { rate: "A rate can't be negative" }],
      ['both wrong', '', '1,2,3', { title: "Name can't be empty", rate: 'Enter an amount like 1.234,56' }],
    ];
    for (const [name, title, rate, errors] of cases) {
      expect(checkForm({ title, color: 'blue', rate }, coreMoney), name).toEqual(errors);
    }
  });

  it('sends one op per changed field, and none for a field that means what is stored', () => {
    const cases: [string, { title: string; color: string; rate: string }, { op: string; args: object }[]][] = [
      ['unchanged', { title: 'Acme', color: 'blue', rate: '80,00' }, []],
      ['same name, other spacing; same rate, other writing', { title: '  Acme ', color: 'blue', rate: '80' }, []],
      ['renamed, folded', { title: ' Acme   Co ', color: 'blue', rate: '80,00' }, [
        { op: 'page.rename', args: { id: 'project:acme', title: 'Acme Co' } },
      ]],
      ['recoloured', { title: 'Acme', color: 'teal', rate: '80,00' }, [
        { op: 'prop.set', args: { id: 'project:acme', key: 'color', value: 'teal' } },
      ]],
      ['rate as typed', { title: 'Acme', color: 'blue', rate: ' 95,5 ' }, [
        { op: 'prop.set', args: { id: 'project:acme', key: 'rate', value: '95,5' } },
      ]],
      ['rate cleared', { title: 'Acme', color: 'blue', rate: '' }, [
        { op: 'prop.set', args: { id: 'project:acme', key: 'rate', value: '' } },
      ]],
      ['everything, in field order', { title: 'Acme Co', color: 'plum', rate: '1.000' }, [
        { op: 'page.rename', args: { id: 'project:acme', title: 'Acme Co' } },
        { op: 'prop.set', args: { id: 'project:acme', key: 'color', value: 'plum' } },
        { op: 'prop.set', args: { id: 'project:acme', key: 'rate', value: '1.000' } },
      ]],
    ];
    for (const [name, form, steps] of cases) expect(stepsOf(acme, form, coreMoney), name).toEqual(steps);
    // No rate stored and none typed: nothing to clear.
    expect(stepsOf({ ...acme, rate: null }, { title: 'Acme', color: 'blue', rate: '' }, coreMoney)).toEqual([]);
  });
});

describe('dirty forms and notices', () => {
  it('counts any typed difference as dirty, even one that saves nothing', () => {
    const opened = { title: 'Acme', color: 'blue', rate: '80,00' };
    expect(isDirty(opened, { ...opened })).toBe(false);
    expect(isDirty(opened, { ...opened, rate: '80' })).toBe(true);
    expect(isDirty(opened, { ...opened, color: 'teal' })).toBe(true);
  });

  it("announces a change with the op's toast, else its activity line", () => {
    const base = { txId: 't', op: 'prop.set', actor: { who: 'ollen' }, at: '', changes: [], undoable: true };
    const line = (text: string) => ({ verb: 'edited', subject: 'project:acme', text, tx: 't', at: '', actor: 'ollen' });
    expect(noticeOf({ ...base, activity: [line('Changed hourly rate')] } as OpResult)).toBe('Changed hourly rate');
    expect(noticeOf({ ...base, activity: [line('Renamed A to B')], toast: { text: 'Renamed to B', undo: true } } as OpResult)).toBeNull();
    expect(noticeOf({ ...base, activity: [] } as OpResult)).toBeNull();
  });
});
