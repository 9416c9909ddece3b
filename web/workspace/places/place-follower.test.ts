import { describe, expect, it } from 'vitest';
import { HOME } from '../navigation/locations';
import { pagePlace, PlaceFollower } from './place-follower';
import { resolvePlace } from './place-table';

function follower() {
  const moves: string[] = [];
  const place = new PlaceFollower({
    go: (href, options) => void moves.push(`${options?.replace ? 'replace' : 'go'} ${href}`),
    showSettings: () => void moves.push('settings'),
    followTab: (hash) => void moves.push(`tab ${hash}`),
  });
  return { place, moves };
}

describe('following the location', () => {
  it.each([
    ['#/time?view=reports', ['tab #/time?view=reports']],
    ['#/invoices/draft/2026-001', ['tab #/invoices/draft/2026-001']],
    ['#/notes', [`replace ${HOME}`]],
    ['#/settings', [`replace ${HOME}`, 'settings']],
  ])('follows %j with %j', (hash, moves) => {
    const followed = follower();
    followed.place.follow(hash);
    expect(followed.moves).toEqual(moves);
  });

  it('returns the settings panel’s address to the last page place, not to a redirect', () => {
    const { place, moves } = follower();
    place.follow('#/time?view=timesheet');
    place.follow('#/unknown');
    place.follow('#/settings');
    expect(moves).toEqual(['tab #/time?view=timesheet', `replace ${HOME}`, 'replace #/time?view=timesheet', 'settings']);
    expect(place.lastPage).toBe('#/time?view=timesheet');
  });

  it.each([
    ['', true, false],
    ['#/', true, false],
    ['#/inbox', true, false],
    ['#/time?new=entry', true, true],
    ['#/time?view=reports', false, false],
    ['#/settings', false, false],
  ])('starts at %j: back to the start %s, a new entry %s', (hash, replaced, newEntry) => {
    const { place, moves } = follower();
    expect(place.start(hash)).toBe(newEntry);
    expect(moves).toEqual(replaced ? [`replace ${HOME}`] : []);
  });

  it('shows a page place in the work area, and neither the settings panel nor a redirect', () => {
    expect(pagePlace(resolvePlace('#/time?view=reports'))?.place.id).toBe('time');
    expect(pagePlace(resolvePlace('#/invoices/2026-001'))?.location.path).toBe('/invoices/2026-001');
    expect([pagePlace(resolvePlace('#/settings')), pagePlace(resolvePlace('#/notes'))]).toEqual([null, null]);
  });
});
