// The command palette as data: the scope a typed text selects, accent-free
// command matching, the create item, and the result list in its order.
import type { IconName } from '../icons/icons';

export interface PaletteItem {
  /** Unique; `create` is the create item's. */
  key: string;
  label: string;
  icon: IconName;
  group: string;
  /** Short text at the right end, such as a key hint. */
  hint?: string;
  /** Words that match but are not shown. */
  keywords?: string;
  /** A second line. */
  detail?: string;
  run: () => unknown;
}

export type Scope = 'all' | 'commands' | 'create';

export interface PaletteQuery {
  scope: Scope;
  query: string;
}

/** The most search results shown for a typed text, and for the empty text. */
export const SEARCH_LIMIT = 40;
export const SUGGESTED_LIMIT = 8;

/** The scope and the query of a typed text; ">" picks commands, "+" creating (when there is a create handler). */
export function parseQuery(text: string, chosen: Scope, canCreate: boolean): PaletteQuery {
  const typed = text.replace(/^\s+/, '');
  if (typed.startsWith('>')) return { scope: 'commands', query: typed.slice(1).trim() };
  if (typed.startsWith('+') && canCreate) return { scope: 'create', query: typed.slice(1).trim() };
  return { scope: chosen === 'create' && !canCreate ? 'all' : chosen, query: typed.trim() };
}

/** Compatibility-decomposed, without combining marks, lower-cased: "Nëw" → "new". */
export function foldText(text: string): string {
  return text.normalize('NFKD').replace(/\p{M}/gu, '').toLowerCase();
}

/** Every word of the query occurs in the command's label, keywords or detail (accents ignored). */
export function commandMatches(item: PaletteItem, query: string): boolean {
  const words = foldText(query).split(/\s+/).filter((word) => word !== '');
  if (words.length === 0) return true;
  const text = foldText([item.label, item.keywords ?? '', item.detail ?? ''].join(' '));
  return words.every((word) => text.includes(word));
}

/** The create item for a query. */
export function createItem(query: string, createLabel: string, create: (query: string) => unknown): PaletteItem {
  return {
    key: 'create',
    label: query === '' ? createLabel : `${createLabel}: “${query}”`,
    icon: 'plus',
    group: 'Create',
    hint: query === '' ? undefined : 'Ctrl/⌘ Enter',
    run: () => create(query),
  };
}

export interface PaletteSources {
  search: (query: string) => readonly PaletteItem[];
  commands: readonly PaletteItem[];
  create?: (query: string) => unknown;
  createLabel: string;
}

/** The results for a scope and query, in the order they are listed. */
export function paletteResults({ scope, query }: PaletteQuery, sources: PaletteSources): PaletteItem[] {
  const { search, commands, create, createLabel } = sources;
  const made = create ? createItem(query, createLabel, create) : null;
  const matching = () => commands.filter((command) => commandMatches(command, query));
  if (scope === 'commands') return matching();
  if (scope === 'create') return made ? [made] : [];
  if (query !== '') return [...search(query).slice(0, SEARCH_LIMIT), ...matching(), ...(made ? [made] : [])];
  return [
    ...(made ? [{ ...made, group: 'Suggested' }] : []),
    ...search('').slice(0, SUGGESTED_LIMIT),
    ...commands.filter((command) => command.group === 'Go to'),
  ];
}

/** The next selection for ArrowDown (+1) / ArrowUp (−1), wrapping; 0 with no results. */
export function stepSelection(selected: number, count: number, step: 1 | -1): number {
  if (count === 0) return 0;
  return (((selected + step) % count) + count) % count;
}

export interface PointerSpot {
  x: number;
  y: number;
}

/**
 * Whether a pointer move over the list is the person's own: the browser also
 * reports a move when the list scrolls or changes under a resting pointer, at
 * the spot it was already known at. The first report only tells where the
 * pointer rests.
 */
export function pointerMoved(last: PointerSpot | null, next: PointerSpot): boolean {
  return last !== null && (last.x !== next.x || last.y !== next.y);
}

/** What the empty list says. */
export function emptyText(canCreate: boolean): string {
  return `No matches. Try another word${canCreate ? ', or press + to create' : ''}.`;
}

/** The help line at the bottom of the palette. */
export function helpLine(createLabel: string | null): string {
  return ['↑ ↓ Navigate', 'Enter Open', ...(createLabel ? [`Ctrl/⌘ Enter ${createLabel}`] : []), 'Esc Close'].join(' · ');
}
