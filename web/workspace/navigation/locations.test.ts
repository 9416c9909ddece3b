import { describe, expect, it } from 'vitest';
import { parseLocation, projectOf, timeHref, viewOf } from './locations';

describe('locations', () => {
  it.each([
    ['', { kind: 'redirect', to: '#/inbox' }],
    ['#/', { kind: 'redirect', to: '#/inbox' }],
    ['#/inbox', { kind: 'page', page: 'inbox' }],
    ['#/time', { kind: 'page', page: 'time' }],
    ['#/time?view=reports', { kind: 'page', page: 'time' }],
    ['#/settings', { kind: 'settings' }],
    ['#/time/extra', { kind: 'not-found' }],
    ['#/settings/privacy', { kind: 'not-found' }],
    ['#/notes', { kind: 'other' }],
  ])('%s routes to %o', (hash, route) => {
    expect(parseLocation(hash).route).toEqual(route);
  });

  it('reads the view and the project, decoding what was encoded', () => {
    const href = timeHref('projects', 'project:a b/ü');
    expect(href).toBe('#/time?view=projects&project=project%3Aa%20b%2F%C3%BC');
    const location = parseLocation(href);
    expect(viewOf(location)).toBe('projects');
    expect(projectOf(location)).toBe('project:a b/ü');
    expect(viewOf(parseLocation('#/time'))).toBe('timer');
    expect(viewOf(parseLocation('#/time?view=unknown'))).toBe('unknown');
    // A segment that does not decode stays as written.
    expect(parseLocation('#/time%E0%A4%A').path).toBe('/time%E0%A4%A');
  });
});
