import { describe, expect, it } from 'vitest';
import { PLACES, placeTitle, resolvePlace, START } from './place-table';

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
    for (const hash of ['#/invoices', '#/invoices/2026-001', '#/invoices/draft/2026-001?tab=lines']) {
      expect(resolvePlace(hash)).toMatchObject({ kind: 'place', place: { id: 'invoice' } });
    }
    expect(resolvePlace('#/invoicesx')).toEqual({ kind: 'redirect', to: START });
  });

  it.each([
    ['#/time', 'Timer'],
    ['#/time?view=timesheet', 'Timesheet'],
    ['#/time?view=reports', 'Reports'],
    ['#/time?view=projects&project=project%3Ax', 'Projects'],
    ['#/time?view=unknown', 'Time'],
    ['#/invoices/draft/n1', 'Draft invoice'],
    ['#/invoices/n1', 'Invoice'],
  ])('%s is titled %s', (hash, title) => {
    expect(placeTitle(hash)).toBe(title);
  });

  it('lets only page places be tabs', () => {
    expect(PLACES.filter((place) => place.tab).map((place) => place.id)).toEqual(['time', 'invoice', 'worktime']);
  });
});
