import { afterEach, describe, expect, it, vi } from 'vitest';
import { IDLE_LOCK_MS, IdleClock } from './idle-clock';

afterEach(() => {
  vi.restoreAllMocks();
});

describe('idle clock', () => {
  it('is due five minutes after the last press', () => {
    let now = 1000;
    const idle = new IdleClock(() => now);
    now += IDLE_LOCK_MS - 1;
    expect(idle.due()).toBe(false);
    idle.touch();
    now += IDLE_LOCK_MS - 1;
    expect(idle.due()).toBe(false);
    now += 1;
    expect(idle.due()).toBe(true);
  });

  it('is due on time when the wall clock is set back an hour meanwhile', () => {
    let wall = Date.UTC(2026, 9, 25, 3, 0);
    let mono = 50_000;
    vi.spyOn(Date, 'now').mockImplementation(() => wall);
    vi.spyOn(performance, 'now').mockImplementation(() => mono);
    const idle = new IdleClock();
    wall -= 3_600_000;
    wall += IDLE_LOCK_MS;
    mono += IDLE_LOCK_MS;
    expect(idle.idleFor()).toBe(IDLE_LOCK_MS);
    expect(idle.due()).toBe(true);
  });
});
