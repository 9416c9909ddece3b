import { describe, expect, it } from 'vitest';
import { paletteItem, type PaletteHit } from './time-palette';

describe('time palette items', () => {
  it.each([
    [{ kind: 'project', id: 'project:acme', label: 'Acme website', detail: '' }, 'Projects', 'folder', 'project project:acme'],
    [
      { kind: 'invoice', id: 'invoice:a1', label: 'Invoice 1/2027', detail: 'Acme website', route: '#/invoices/a1' },
      'Invoices',
      'receipt',
      'invoice #/invoices/a1',
    ],
    [{ kind: 'entry', id: 'timeentry:e1', label: 'Acme website · design', detail: '2027-01-04' }, 'Entries', 'timer', 'entry timeentry:e1'],
  ] satisfies [PaletteHit, string, string, string][])('%o opens through its kind', (hit, group, icon, opened) => {
    const log: string[] = [];
    const item = paletteItem(hit, {
      entry: (id) => log.push(`entry ${id}`),
      project: (id) => log.push(`project ${id}`),
      invoice: (route) => log.push(`invoice ${route}`),
    });
    expect(item).toMatchObject({ key: hit.id, label: hit.label, group, icon, detail: hit.detail || undefined });
    item.run();
    expect(log).toEqual([opened]);
  });
});
