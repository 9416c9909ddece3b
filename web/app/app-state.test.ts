import { afterEach, describe, expect, it, vi } from 'vitest';
import { AppState } from './app-state.svelte';
import { createAppClock } from './clock';

describe('AppState', () => {
  afterEach(() => vi.useRealTimers());

  it('counts a published state only when it is a different object', () => {
    const app = new AppState();
    const state = { rev: 3 };
    app.publish(state);
    app.publish(state);
    expect(app.version).toBe(1);
    app.publish({ rev: 3 });
    expect(app.version).toBe(2);
  });

  it.each([
    [760, true, false],
    [761, false, true],
    [999, false, true],
    [1000, false, false],
  ])('width %i: phone %s, rail %s', (width, phone, rail) => {
    const app = new AppState();
    app.width = width;
    expect([app.phone, app.rail]).toEqual([phone, rail]);
  });

  it('follows the clock every 15 seconds, with today derived', () => {
    vi.useFakeTimers();
    const app = new AppState();
    expect([app.now, app.today]).toEqual(['2026-01-01T00:00:00', '2026-01-01']);
    let real = Date.UTC(2026, 9, 19, 23, 59, 50);
    const clock = createAppClock('live', { realNow: () => real, timeZone: 'UTC' });
    const stop = app.followClock(clock);
    expect(app.now).toBe('2026-10-19T23:59:50');
    real += 15_000;
    vi.advanceTimersByTime(14_999);
    expect(app.today).toBe('2026-10-19');
    vi.advanceTimersByTime(1);
    expect([app.now, app.today]).toEqual(['2026-10-20T00:00:05', '2026-10-20']);
    stop();
  });
});
