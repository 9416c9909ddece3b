// What the reminders need to know, read from the open vault by the core:
// the schedule and today's working window, whether today is a working day
// (scheduled minutes not wholly credited by an absence or a holiday), the
// running entry and when the last entry ended.
import type { AppClock } from '../app/clock';
import { callCore } from '../engine/core';
import type { VaultDocument } from '../engine/types';
import type { ReminderFacts } from './reminder-model';

interface Schedule {
  from: string;
  minutes: number[];
  window: ({ start: string; end: string } | null)[];
}

interface Entry {
  id?: string;
  desc?: string;
  start?: string;
  end?: string;
}

const MINUTE = 60_000;
const DAY = 1440 * MINUTE;

/** The schedule in force on `date`: the latest that starts on or before it. */
export function scheduleOn(schedules: readonly Schedule[], date: string): Schedule | null {
  let found: Schedule | null = null;
  for (const schedule of schedules) {
    if (schedule.from <= date && (!found || schedule.from > found.from)) found = schedule;
  }
  return found;
}

export function reminderFacts(document: VaultDocument, clock: Pick<AppClock, 'epoch' | 'now' | 'today'>): ReminderFacts {
  const now = clock.epoch();
  const today = clock.today();
  const setup = callCore<{ schedules: Schedule[] }>('workSetup', document);
  const schedule = scheduleOn(setup.schedules, today);
  let window: ReminderFacts['window'] = null;
  if (schedule) {
    // Monday first in the schedule; the core's weekday counts from Sunday.
    const weekday = (callCore<number>('weekday', today) + 6) % 7;
    const hours = schedule.window[weekday];
    const day = callCore<{ days: { target: number; absence: number }[] }>('workBalance', document, today, today, today).days[0];
    const start = hours ? callCore<number | null>('clockMinutes', hours.start) : null;
    const end = hours ? callCore<number | null>('clockMinutes', hours.end) : null;
    if (day && day.target > 0 && day.absence < day.target && start !== null && end !== null) {
      // The window's instants from the offset in force now (whole minutes:
      // the two readings of the clock lie a moment apart).
      const naive = clock.now();
      const offset = Math.round((naive - now) / MINUTE) * MINUTE;
      const midnight = Math.floor(naive / DAY) * DAY - offset;
      window = { start: midnight + start * MINUTE, end: midnight + end * MINUTE };
    }
  }
  const running = callCore<Entry | null>('runningEntry', document);
  const runningStart = running?.start ? callCore<number | null>('instantMs', running.start) : null;
  const last = callCore<Entry | null>('resumeEntry', document, now, today);
  const lastEnd = last?.end ? callCore<number | null>('instantMs', last.end) : null;
  return {
    now,
    today,
    scheduled: setup.schedules.length > 0,
    window,
    running: running?.id && runningStart !== null ? { id: running.id, description: running.desc ?? '', start: runningStart } : null,
    lastEnd,
  };
}
