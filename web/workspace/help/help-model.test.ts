import { describe, expect, it } from 'vitest';
import { tableFixture } from '../commands/fixture';
import { helpShortcuts } from '../commands/surfaces';
import { helpRows, helpSections, TIME_HELP_GROUPS } from './help-model';

const shortcuts = helpShortcuts(tableFixture().table);
const rows = helpRows(shortcuts, [], false);

describe('keyboard help', () => {
  it('lists every section in order, the general keys last', () => {
    const sections = helpSections(rows, '', TIME_HELP_GROUPS);
    expect(sections.map((section) => section.group)).toEqual(['Workspace', 'Tabs', 'Navigation', 'Editing', 'Lists & menus']);
    expect(sections[1]!.rows.map((row) => row.keys)).toEqual(['Ctrl + T', 'Ctrl + W', 'Ctrl + Tab', 'Ctrl + Shift + Tab']);
    expect(sections[4]!.rows[0]).toEqual({ label: 'Lock protected vault', keys: 'Ctrl + Shift + L', group: 'Lists & menus' });
  });

  it('shows ⌘ on Apple platforms', () => {
    expect(helpRows(shortcuts, [], true).find((row) => row.label === 'Lock protected vault')?.keys).toBe('⌘ + Shift + L');
  });

  it('filters by label, group and keys', () => {
    const found = helpSections(rows, '  TAB ', TIME_HELP_GROUPS);
    expect(found.map((section) => section.group)).toEqual(['Tabs', 'Lists & menus']);
    expect(found[1]!.rows.map((row) => row.label)).toEqual(['Move focus / move back', 'Reorder tab']);
    expect(helpSections(rows, 'zzz', TIME_HELP_GROUPS)).toEqual([]);
  });
});
