// Locations: the URL hash reduced to a path, query parameters and a route.
// The Time product's places are "#/time" (timer), "#/time?view={view}",
// "#/time?view=projects&project={id}" and "#/settings".

export type Route =
  | { kind: 'redirect'; to: string }
  | { kind: 'page'; page: 'inbox' | 'time' }
  | { kind: 'settings' }
  | { kind: 'not-found' }
  | { kind: 'other' };

export interface Location {
  path: string;
  query: Record<string, string>;
  route: Route;
}

export const TIME_VIEWS = ['timer', 'timesheet', 'reports', 'projects'] as const;
export type TimeView = (typeof TIME_VIEWS)[number];

export const HOME = '#/time';
export const INBOX = '#/inbox';
export const SETTINGS = '#/settings';

function decodeSegment(segment: string): string {
  try {
    return decodeURIComponent(segment);
  } catch {
    return segment;
  }
}

function decodeParam(text: string): string {
  return decodeSegment(text.replace(/\+/g, ' '));
}

function routeOf(path: string): Route {
  if (path === '' || path === '/') return { kind: 'redirect', to: INBOX };
  if (path === '/inbox') return { kind: 'page', page: 'inbox' };
  if (path === '/time') return { kind: 'page', page: 'time' };
  if (path === '/settings') return { kind: 'settings' };
  if (/^\/(time|settings|inbox)\//.test(path)) return { kind: 'not-found' };
  return { kind: 'other' };
}

/** Parses a hash ("#/time?view=reports") into path, query and route. */
export function parseLocation(hash: string): Location {
  const text = hash.startsWith('#') ? hash.slice(1) : hash;
  const mark = text.indexOf('?');
  const rawPath = mark < 0 ? text : text.slice(0, mark);
  const rawQuery = mark < 0 ? '' : text.slice(mark + 1);
  const path = rawPath.split('/').map(decodeSegment).join('/');
  const query: Record<string, string> = {};
  for (const pair of rawQuery.split('&')) {
    if (pair === '') continue;
    const eq = pair.indexOf('=');
    const name = decodeParam(eq < 0 ? pair : pair.slice(0, eq));
    if (!Object.hasOwn(query, name)) query[name] = decodeParam(eq < 0 ? '' : pair.slice(eq + 1));
  }
  return { path, query, route: routeOf(path) };
}

/** The time view a location shows (`timer` when absent), whatever its path. */
export function viewOf(location: Location): string {
  return location.query.view ?? 'timer';
}

/** The selected project of a location ('' when none). */
export function projectOf(location: Location): string {
  return location.query.project ?? '';
}

/** The place of a time view, with an optional project. */
export function timeHref(view: string, project?: string): string {
  const base = `#/time?view=${encodeURIComponent(view)}`;
  return project ? `${base}&project=${encodeURIComponent(project)}` : base;
}
