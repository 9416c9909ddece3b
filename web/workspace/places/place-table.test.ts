import { describe, expect, it } from 'vitest';
import { PLACES, placeTitle, resolvePlace, START } from './place-table';
import type { Place } from './place';

const where = (hash: string) => {
  const resolved = resolvePlace(hash);
  return resolved.kind === 'place' ? resolved.place.id : `→ ${resolved.to}`;
};

describe('the place table', () => {
  it.each([
    ['#/time', 'time'],
    ['#/time?view=timesheet', 'time'],
    ['#/time?view=projects&project=project%3Ax', 'time'],
    ['#/time?view=unknown', 'time'],
    ['#/time?new=entry', 'time'],
    ['#/settings', 'settings'],
    ['', `→ ${START}`],
    ['#', `→ ${START}`],
    ['#/', `→ ${START}`],
    ['#/inbox', `→ ${START}`],
    ['#/time/extra', `→ ${START}`],
    ['#/settings/privacy', `→ ${START}`],
    ['#/notes', `→ ${START}`],
  ])('leads %j to %s', (hash, expected) => {
    expect(where(hash)).toBe(expected);
  });

  it('has one place per path, and takes a nested place’s paths below it', () => {
    expect(new Set(PLACES.map((place) => place.path)).size).toBe(PLACES.length);
    const invoices: Place = { id: 'invoices', path: '/invoices', nested: true, shows: 'page', tab: true, title: () => 'Invoices', key: () => 'i' };
    const places = [...PLACES, invoices];
    for (const hash of ['#/invoices', '#/invoices/2026-001', '#/invoices/2026-001?tab=lines']) {
      expect(resolvePlace(hash, places)).toMatchObject({ kind: 'place', place: { id: 'invoices' } });
    }
    expect(resolvePlace('#/invoicesx', places)).toEqual({ kind: 'redirect', to: START });
  });

  it.each([
    ['#/time', 'Timer'],
    ['#/time?view=timesheet', 'Timesheet'],
    ['#/time?view=reports', 'Reports'],
    ['#/time?view=projects&project=project%3Ax', 'Projects'],
    ['#/time?view=unknown', 'Time'],
  ])('%s is titled %s', (hash, title) => {
    expect(placeTitle(hash)).toBe(title);
  });

  it('gives each time view and project a view instance of its own, and only page places a tab', () => {
    const keyOf = (hash: string) => {
      const resolved = resolvePlace(hash);
      return resolved.kind === 'place' ? resolved.place.key(resolved.location) : null;
    };
    expect([keyOf('#/time'), keyOf('#/time?view=reports'), keyOf('#/time?view=projects&project=p1')]).toEqual([
      'time:timer:',
      'time:reports:',
      'time:projects:p1',
    ]);
    expect(PLACES.filter((place) => place.tab).map((place) => place.id)).toEqual(['time']);
  });
});
