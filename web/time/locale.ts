// Dates written in the web view's own locale. Calendar dates are plain
// `YYYY-MM-DD` texts; they are written as UTC midnights so no zone can move
// them to another day.

const dayWriter = new Intl.DateTimeFormat(undefined, {
  weekday: 'long',
  month: 'short',
  day: 'numeric',
  timeZone: 'UTC',
});
const yearDayWriter = new Intl.DateTimeFormat(undefined, {
  weekday: 'long',
  month: 'short',
  day: 'numeric',
  year: 'numeric',
  timeZone: 'UTC',
});
const monthDayWriter = new Intl.DateTimeFormat(undefined, { month: 'short', day: 'numeric', timeZone: 'UTC' });
const weekdayWriter = new Intl.DateTimeFormat(undefined, { weekday: 'short', timeZone: 'UTC' });

function utcOf(date: string): number {
  const [y, m, d] = date.split('-').map(Number);
  return Date.UTC(y ?? 1970, (m ?? 1) - 1, d ?? 1);
}

/** "Monday, Oct 19" or the locale's own form; with `withYear`, "Monday, Oct 19, 2026". */
export function dayHeading(date: string, withYear = false): string {
  return (withYear ? yearDayWriter : dayWriter).format(utcOf(date));
}

/** "Oct 19" or the locale's own form. */
export function monthDay(date: string): string {
  return monthDayWriter.format(utcOf(date));
}

/** "Mon" or the locale's own form. */
export function shortWeekday(date: string): string {
  return weekdayWriter.format(utcOf(date));
}
