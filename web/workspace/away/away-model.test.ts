import { describe, expect, it } from 'vitest';
import { awayMinutes, awayQuestion, detectionText, leftText, NO_DETECTION, type AwayInterval } from './away-model';

const ms = (instant: string) => {
  const value = Date.parse(instant);
  return Number.isNaN(value) ? null : value;
};
const interval = (from: string, to: string, reason: AwayInterval['reason'] = 'idle'): AwayInterval => ({
  id: 1,
  from,
  to,
  reason,
});
const running = { id: 'timeentry:a', start: '2026-10-19T09:00:00+02:00' };

describe('awayQuestion', () => {
  it.each([
    ['inside the timer', '2026-10-19T10:00:00+02:00', '2026-10-19T10:15:00+02:00', '2026-10-19T10:00:00+02:00', 15],
    ['begins before the timer: only the part inside', '2026-10-19T08:30:00+02:00', '2026-10-19T09:20:00+02:00', running.start, 20],
    ['other offsets compare as moments', '2026-10-19T08:10:00+01:00', '2026-10-19T08:40:00+01:00', '2026-10-19T08:10:00+01:00', 30],
    ['seconds left over round down', '2026-10-19T10:00:00+02:00', '2026-10-19T10:12:59+02:00', '2026-10-19T10:00:00+02:00', 12],
  ])('%s', (_, from, to, gapFrom, minutes) => {
    expect(awayQuestion(interval(from, to), running, ms)).toMatchObject({
      entryId: 'timeentry:a',
      gapFrom,
      gapTo: to,
      minutes,
    });
  });

  it.each([
    ['no timer running', interval('2026-10-19T10:00:00+02:00', '2026-10-19T10:30:00+02:00'), null],
    ['ended before the timer started', interval('2026-10-19T08:00:00+02:00', '2026-10-19T08:50:00+02:00'), running],
    ['less than a minute inside the timer', interval('2026-10-19T08:00:00+02:00', '2026-10-19T09:00:40+02:00'), running],
    ['an unreadable instant', interval('yesterday', '2026-10-19T10:30:00+02:00'), running],
  ])('asks nothing: %s', (_, absence, timer) => {
    expect(awayQuestion(absence, timer, ms)).toBeNull();
  });
});

describe('texts', () => {
  it('says when and how the person left, at the start of the part asked about', () => {
    const asked = awayQuestion(interval('2026-10-19T08:30:00+02:00', '2026-10-19T10:00:00+02:00', 'asleep'), running, ms)!;
    expect(leftText(asked)).toBe('The computer went to sleep at 09:00 while the timer was running.');
    const locked = awayQuestion(interval('2026-10-19T11:02:00+02:00', '2026-10-19T11:40:00+02:00', 'locked'), running, ms)!;
    expect(leftText(locked)).toBe('You locked the screen at 11:02 while the timer was running.');
  });

  it.each([
    [{ detection: 'gnome', session: true }, 'Detected through GNOME’s idle monitor, with screen locks and sleep from the session.'],
    [{ detection: 'x11', session: false }, 'Detected through the X11 screen saver extension.'],
    [{ detection: 'none', session: true }, 'Screen locks and sleep are detected; idle time is not.'],
    [{ detection: 'none', session: false }, NO_DETECTION],
    [null, NO_DETECTION],
  ])('detection %j', (status, text) => {
    expect(detectionText(status)).toBe(text);
  });
});

describe('awayMinutes', () => {
  it.each([
    [undefined, 10],
    [0, 0],
    [5, 5],
    [30, 30],
    [7, 10],
    ['15', 10],
  ])('%j is %i', (pref, minutes) => {
    expect(awayMinutes(pref)).toBe(minutes);
  });
});
