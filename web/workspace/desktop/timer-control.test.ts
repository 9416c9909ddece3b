import { describe, expect, it } from 'vitest';
import { waitPastStart } from './timer-control';

// Which entry a plain start takes up again is the core's rule (its tests).

describe('waitPastStart (a start or stop falls after the running entry starts)', () => {
  const start = Date.UTC(2027, 0, 4, 9, 0, 0, 0);
  it.each([
    ['in the same second: until the next one', start + 300, 700],
    ['at the very start', start, 1000],
    ['a later second: at once', start + 1000, 0],
    ['long after: at once', start + 3_600_000, 0],
    ['a start in the future (a clock set back): not waited for', start - 5000, 0],
  ])('%s', (_, now, wait) => {
    expect(waitPastStart(start, now)).toBe(wait);
  });

  it('a start with a fraction of a second waits for the second after it', () => {
    expect(waitPastStart(start + 400, start + 900)).toBe(100);
  });

  it('no running start: at once', () => {
    expect(waitPastStart(null, start)).toBe(0);
  });
});
