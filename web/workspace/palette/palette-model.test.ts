import { describe, expect, it, vi } from 'vitest';
import { commandMatches, paletteResults, parseQuery, pointerMoved, stepSelection, type PaletteItem } from './palette-model';
import { tableFixture } from '../commands/fixture';
import { paletteCommands } from '../commands/surfaces';

const noop = () => undefined;
const { table } = tableFixture();
const commands = paletteCommands(table, table.run.bind(table));

const entries: PaletteItem[] = Array.from({ length: 50 }, (_, i) => ({
  key: `timeentry:${i}`,
  label: `entry ${i}`,
  icon: 'timer',
  group: 'Entries',
  run: noop,
}));

function results(text: string, chosen: 'all' | 'commands' | 'create' = 'all', create: ((q: string) => void) | null = noop) {
  const search = vi.fn((query: string) => entries.filter((entry) => entry.label.includes(query)));
  const query = parseQuery(text, chosen, create !== null);
  return { query, items: paletteResults(query, { search, commands, create: create ?? undefined, createLabel: 'Log time' }), search };
}

const labels = (items: PaletteItem[]) => items.map((item) => item.label);

describe('palette', () => {
  it.each([
    ['  > foc', 'all', true, { scope: 'commands', query: 'foc' }],
    ['+call', 'all', true, { scope: 'create', query: 'call' }],
    ['+call', 'all', false, { scope: 'all', query: '+call' }],
    [' report ', 'commands', true, { scope: 'commands', query: 'report' }],
    ['x', 'create', false, { scope: 'all', query: 'x' }],
  ] as const)('reads %j in scope %s (create %s)', (text, chosen, canCreate, expected) => {
    expect(parseQuery(text, chosen, canCreate)).toEqual(expected);
  });

  it('finds commands by every word, accents and case aside', () => {
    expect(labels(results('> foc').items)).toEqual(['Enter focus mode']);
    expect(labels(results('> nëw').items)).toEqual(['Log time', 'New project', 'New tab']);
    expect(labels(results('> NEW creaté').items)).toEqual(['Log time', 'New project']);
    // Keywords match without being shown; the root's commands are there too.
    expect(labels(results('> preferences').items)).toEqual(['Settings']);
    expect(labels(results('>lock').items)).toEqual(['Lock']);
    expect(commandMatches(commands[0]!, '')).toBe(true);
  });

  it('offers the create item alone in the create scope', () => {
    const bare = results('+').items;
    expect(bare).toHaveLength(1);
    expect(bare[0]).toMatchObject({ key: 'create', label: 'Log time', group: 'Create', hint: undefined });
    expect(results('+call').items[0]).toMatchObject({ label: 'Log time: “call”', hint: 'Ctrl/⌘ Enter' });
  });

  it('runs the create handler with the query', () => {
    const create = vi.fn();
    results('+ call mum', 'all', create).items[0]!.run();
    expect(create).toHaveBeenCalledWith('call mum');
  });

  it('lists up to 40 entries, then matching commands, then the create item for a typed text', () => {
    const { items } = results('entry');
    expect(items).toHaveLength(42);
    expect(items.slice(0, 40).every((item) => item.group === 'Entries')).toBe(true);
    expect(items.slice(40).map((item) => item.key)).toEqual(['capture', 'create']);
    expect(labels(results('new').items)).toEqual(['Log time', 'New project', 'New tab', 'Log time: “new”']);
  });

  it.each([
    ['the first report, where the pointer rests', null, { x: 5, y: 5 }, false],
    ['a report at the same spot (the list scrolled or changed)', { x: 5, y: 5 }, { x: 5, y: 5 }, false],
    ['a move across', { x: 5, y: 5 }, { x: 6, y: 5 }, true],
    ['a move down', { x: 5, y: 5 }, { x: 5, y: 40 }, true],
  ])('lets the pointer take the highlight only on a real move: %s', (_, last, next, moved) => {
    expect(pointerMoved(last, next)).toBe(moved);
  });

  it('suggests the create item and 8 entries for the empty text, and no commands', () => {
    const { items, search } = results('');
    expect(items[0]).toMatchObject({ key: 'create', group: 'Suggested' });
    expect(items.slice(1).map((item) => item.key)).toEqual(entries.slice(0, 8).map((entry) => entry.key));
    expect(search).toHaveBeenCalledWith('');
    expect(results('', 'all', null).items).toHaveLength(8);
  });

  it('wraps the selection, and stays at 0 with nothing listed', () => {
    expect(stepSelection(2, 3, 1)).toBe(0);
    expect(stepSelection(0, 3, -1)).toBe(2);
    expect(stepSelection(0, 0, 1)).toBe(0);
  });

  it('hints the sidebar command with the key that runs the same command', () => {
    expect(commands.find((command) => command.key === 'navigation')).toMatchObject({ label: 'Show projects', hint: 'Ctrl/⌘ \\' });
  });
});
