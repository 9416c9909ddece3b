// Every place the shell can show. The router, the tabs and the shell ask
// this table where a location leads. A feature adds a place with a file of
// its own (its `Place`), one line here and its view in `place-views.ts`.
import { HOME, parseLocation, type Location } from '../navigation/locations';
import type { Place } from './place';
import { invoicePlace } from '../../invoices/invoice-place';
import { timePlace } from './time-place';
import { workTimePlace } from '../../worktime/worktime-place';

const settingsPlace: Place = {
  id: 'settings',
  path: '/settings',
  shows: 'panel',
  tab: false,
  title: () => 'Settings',
};

export const PLACES: readonly Place[] = [timePlace, invoicePlace, workTimePlace, settingsPlace];

/** The start place, where an empty address, the inbox and an unknown place lead. */
export const START = HOME;

export type Resolved = { kind: 'place'; place: Place; location: Location } | { kind: 'redirect'; to: string };

function matches(place: Place, path: string): boolean {
  return path === place.path || (place.nested === true && path.startsWith(`${place.path}/`));
}

/** Where a location hash leads: exactly one place, or the start place instead. */
export function resolvePlace(hash: string, places: readonly Place[] = PLACES): Resolved {
  const location = parseLocation(hash);
  const found = places.filter((place) => matches(place, location.path));
  if (found.length === 1) return { kind: 'place', place: found[0]!, location };
  return { kind: 'redirect', to: START };
}

/** The place a hash shows, or null when it leads elsewhere. */
export function placeOf(hash: string): Place | null {
  const resolved = resolvePlace(hash);
  return resolved.kind === 'place' ? resolved.place : null;
}

/** Whether a tab can hold the place of a hash. */
export function isTabPlace(hash: string): boolean {
  return placeOf(hash)?.tab === true;
}

/** The title of a place as tabs and the page navigation show it ("Time" for a place that is none). */
export function placeTitle(hash: string): string {
  const resolved = resolvePlace(hash);
  return resolved.kind === 'place' ? resolved.place.title(resolved.location) : 'Time';
}
