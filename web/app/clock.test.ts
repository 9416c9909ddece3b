import { describe, expect, it } from 'vitest';
import { createAppClock, fromWallClock, localNowWithOffset, offsetText, wallClockOf } from './clock';

const utc = (text: string) => Date.parse(`${text}Z`);
const zone = 'Europe/Ljubljana';

describe('wall clock conversions', () => {
  it.each([
    // instant (UTC), wall clock in Ljubljana
    ['2026-01-15T12:00:00.250', '2026-01-15T13:00:00.250'],
    ['2026-07-15T12:00:00.000', '2026-07-15T14:00:00.000'],
    ['2026-03-29T00:59:59.999', '2026-03-29T01:59:59.999'],
    ['2026-03-29T01:00:00.000', '2026-03-29T03:00:00.000'],
    ['1969-12-31T23:59:59.500', '1970-01-01T00:59:59.500'],
  ])('%s reads %s', (instant, wall) => {
    expect(wallClockOf(utc(instant), zone)).toBe(utc(wall));
    expect(fromWallClock(utc(wall), zone)).toBe(utc(instant));
  });

  it('midnight is hour 0, never 24', () => {
    expect(new Date(wallClockOf(utc('2026-05-01T22:00:00'), zone)).toISOString()).toBe(
      '2026-05-02T00:00:00.000Z',
    );
  });

  it('lands near the reading inside the spring-forward gap', () => {
    const gap = utc('2026-03-29T02:30:00');
    const instant = fromWallClock(gap, zone);
    expect(Math.abs(instant - utc('2026-03-29T01:00:00'))).toBeLessThanOrEqual(3_600_000);
  });
});

describe('appClock', () => {
  const fakeReal = (start: number) => {
    let t = start;
    return { now: () => t, add: (ms: number) => (t += ms) };
  };

  it('reads the zone wall clock in live mode and has no control', () => {
    const real = fakeReal(utc('2026-10-19T07:30:05'));
    const clock = createAppClock('live', { realNow: real.now, timeZone: zone, now: '2030-01-01T00:00' });
    expect(clock.iso()).toBe('2026-10-19T09:30:05');
    expect(clock.today()).toBe('2026-10-19');
    expect(clock.control).toBeUndefined();
  });

  it('runs on from an override, freezes, advances and unfreezes', () => {
    const real = fakeReal(utc('2026-10-19T07:30:00'));
    const clock = createAppClock('test', { realNow: real.now, timeZone: zone, now: '2026-12-31T23:59' });
    expect(clock.iso()).toBe('2026-12-31T23:59:00');
    real.add(61_000);
    expect(clock.iso()).toBe('2027-01-01T00:00:01');
    clock.control!.freeze(true);
    real.add(3_600_000);
    expect(clock.iso()).toBe('2027-01-01T00:00:01');
    expect(clock.frozen).toBe(true);
    clock.control!.advance(59_000);
    expect(clock.iso()).toBe('2027-01-01T00:01:00');
    clock.control!.freeze(false);
    real.add(5_000);
    expect(clock.iso()).toBe('2027-01-01T00:01:05');
  });

  it('freezing without an override pins the current wall clock', () => {
    const real = fakeReal(utc('2026-10-19T07:30:00'));
    const clock = createAppClock('test', { realNow: real.now, timeZone: zone, freeze: true });
    real.add(10_000);
    expect(clock.iso()).toBe('2026-10-19T09:30:00');
  });

  it('ignores an unreadable startup value and refuses one in set', () => {
    const real = fakeReal(utc('2026-10-19T07:30:00'));
    const clock = createAppClock('test', { realNow: real.now, timeZone: zone, now: 'soon' });
    expect(clock.iso()).toBe('2026-10-19T09:30:00');
    expect(() => clock.control!.set('2026-10-19')).toThrow('bad clock value 2026-10-19');
    clock.control!.set('2026-02-03 04:05:06');
    expect(clock.iso()).toBe('2026-02-03T04:05:06');
  });
});

describe('local instants', () => {
  it.each([
    [-120, '+02:00'],
    [0, '+00:00'],
    [300, '-05:00'],
    [-345, '+05:45'],
    [570, '-09:30'],
  ])('offset of %i minutes is %s', (minutes, text) => {
    expect(offsetText(minutes)).toBe(text);
  });

  it('writes the local date-time with seconds and the offset', () => {
    const at = new Date(2026, 9, 19, 9, 5, 7);
    expect(localNowWithOffset(at)).toMatch(/^2026-10-19T09:05:07[+-]\d{2}:\d{2}$/);
  });
});

describe('the current instant across a clock change', () => {
  // 2026-10-25 in Ljubljana: 03:00 summer time goes back to 02:00, so 02:30 happens twice.
  const zone = 'Europe/Ljubljana';
  it.each([
    ['2026-10-25T00:30:00Z', '2026-10-25T02:30:00+02:00'],
    ['2026-10-25T01:30:00Z', '2026-10-25T02:30:00+01:00'],
    ['2026-10-25T02:15:00Z', '2026-10-25T03:15:00+01:00'],
    ['2026-03-29T01:30:00Z', '2026-03-29T03:30:00+02:00'],
  ])('live at %s reads %s', (real, text) => {
    const clock = createAppClock('live', { realNow: () => Date.parse(real), timeZone: zone });
    expect(clock.instant()).toBe(text);
    expect(clock.epoch()).toBe(Date.parse(real));
  });

  it('an override reading is turned into an instant in the clock zone', () => {
    const clock = createAppClock('test', { now: '2026-07-01T10:00', freeze: true, timeZone: zone });
    expect(clock.instant()).toBe('2026-07-01T10:00:00+02:00');
    expect(clock.epoch()).toBe(Date.parse('2026-07-01T08:00:00Z'));
  });
});
