// The reminders' rules as pure functions: what the person chose in Settings,
// and, from what the vault and the clock say now, whether a reminder is due.
// "Not tracking": inside the working window of a working day, no timer has
// run for a while. "Still running": a timer still runs a while after the
// window ended, or longer than a number of hours. Each stretch (a time
// without a timer, one running entry) reminds at most once.

export const REMINDERS_PREF = 'sarn.reminders';

/** How long after the working window ends a running timer is asked about. */
export const AFTER_WINDOW_MINUTES = 30;

export const IDLE_MINUTES = [5, 10, 15, 30, 45, 60] as const;
export const RUNNING_HOURS = [2, 4, 6, 8, 10, 12] as const;

export interface ReminderSettings {
  idle: { on: boolean; minutes: number };
  running: { on: boolean; hours: number };
}

export const DEFAULT_REMINDERS: ReminderSettings = {
  idle: { on: true, minutes: 15 },
  running: { on: true, hours: 10 },
};

function pick<T extends number>(value: unknown, allowed: readonly T[], fallback: T): T {
  return allowed.includes(value as T) ? (value as T) : fallback;
}

/** The stored preference, with anything unknown or out of range read as the default. */
export function reminderSettings(stored: unknown): ReminderSettings {
  const value = (stored && typeof stored === 'object' ? stored : {}) as Record<string, unknown>;
  const idle = (value.idle && typeof value.idle === 'object' ? value.idle : {}) as Record<string, unknown>;
  const running = (value.running && typeof value.running === 'object' ? value.running : {}) as Record<string, unknown>;
  return {
    idle: {
      on: typeof idle.on === 'boolean' ? idle.on : DEFAULT_REMINDERS.idle.on,
      minutes: pick(idle.minutes, IDLE_MINUTES, 15),
    },
    running: {
      on: typeof running.on === 'boolean' ? running.on : DEFAULT_REMINDERS.running.on,
      hours: pick(running.hours, RUNNING_HOURS, 10),
    },
  };
}

/** What the vault and the clock say now, read by `reminderFacts`. */
export interface ReminderFacts {
  /** Epoch milliseconds now. */
  now: number;
  today: string;
  /** Some schedule exists (before one does, nothing reminds). */
  scheduled: boolean;
  /**
   * Today's working window as epoch milliseconds, when today is a working
   * day (scheduled minutes, not wholly covered by an absence or a holiday)
   * with a window.
   */
  window: { start: number; end: number } | null;
  running: { id: string; description: string; start: number } | null;
  /** When the last completed entry ended (epoch ms), if one did. */
  lastEnd: number | null;
}

/** What has been reminded already, kept while the workspace is open. */
export interface ReminderMemory {
  /** The stretches already reminded of. */
  done: readonly string[];
  /** "Not now": no "not tracking" reminder until the working window of a later day. */
  quietOn: string | null;
}

export const EMPTY_MEMORY: ReminderMemory = { done: [], quietOn: null };

export type ReminderKind = 'idle' | 'running';

export interface ReminderAction {
  id: 'start' | 'later' | 'stop' | 'keep';
  label: string;
  /** The command-table command the action runs. */
  command?: string;
}

export interface Reminder {
  kind: ReminderKind;
  /** The stretch it is about: never reminded twice. */
  key: string;
  title: string;
  body: string;
  actions: ReminderAction[];
}

const MINUTE = 60_000;

function clockText(epochMs: number, now: number, nowNaive: number): string {
  // The wall-clock time of an instant, from the offset in force now.
  const naive = new Date(epochMs + (nowNaive - now));
  return `${naive.getUTCHours()}:${String(naive.getUTCMinutes()).padStart(2, '0')}`;
}

/**
 * The "not tracking" reminder, when due: a working day's window is open, no
 * timer runs, and none has run for `minutes` (counted from the window's start
 * when the last entry ended before it).
 */
export function idleReminder(
  settings: ReminderSettings,
  facts: ReminderFacts,
  memory: ReminderMemory,
  nowNaive: number,
): Reminder | null {
  const window = facts.window;
  if (!settings.idle.on || !facts.scheduled || !window || facts.running) return null;
  if (memory.quietOn === facts.today) return null;
  if (facts.now < window.start || facts.now >= window.end) return null;
  const endedInWindow = facts.lastEnd !== null && facts.lastEnd >= window.start;
  const since = endedInWindow && facts.lastEnd !== null ? facts.lastEnd : window.start;
  if (facts.now - since < settings.idle.minutes * MINUTE) return null;
  // The stretch: since the last entry ended today, or since the day's window opened.
  const key = `idle|${facts.today}|${endedInWindow ? since : 'window'}`;
  if (memory.done.includes(key)) return null;
  const body = endedInWindow
      ? `No timer has run since ${clockText(since, facts.now, nowNaive)}.`
      : 'No timer has run in your working hours today.';
  return {
    kind: 'idle',
    key,
    title: 'You\u2019re not tracking time',
    body,
    actions: [
      { id: 'start', label: 'Start timer', command: 'timer-start' },
      { id: 'later', label: 'Not now' },
    ],
  };
}

/**
 * The "still running" reminder, when due: the running timer was still running
 * 30 minutes after today's working window ended, or it has run `hours`.
 */
export function runningReminder(settings: ReminderSettings, facts: ReminderFacts, memory: ReminderMemory): Reminder | null {
  const running = facts.running;
  if (!settings.running.on || !facts.scheduled || !running) return null;
  const key = `running|${running.id}`;
  if (memory.done.includes(key)) return null;
  const afterWindow = facts.window ? facts.window.end + AFTER_WINDOW_MINUTES * MINUTE : null;
  const pastWindow = afterWindow !== null && running.start <= afterWindow && facts.now >= afterWindow;
  const tooLong = facts.now - running.start >= settings.running.hours * 60 * MINUTE;
  if (!pastWindow && !tooLong) return null;
  const description = running.description.trim();
  return {
    kind: 'running',
    key,
    title: description ? `Still working on ${description}?` : 'Still working?',
    body: 'The timer is still running.',
    actions: [
      { id: 'stop', label: 'Stop timer', command: 'timer-stop' },
      { id: 'keep', label: 'Keep running' },
    ],
  };
}

/** The reminder due now, if any: a running timer's first. */
export function dueReminder(
  settings: ReminderSettings,
  facts: ReminderFacts,
  memory: ReminderMemory,
  nowNaive: number,
): Reminder | null {
  return runningReminder(settings, facts, memory) ?? idleReminder(settings, facts, memory, nowNaive);
}

/** The memory after a reminder was given and answered with `action` (null: not yet, or dismissed). */
export function remember(memory: ReminderMemory, reminder: Reminder, today: string, action: string | null = null): ReminderMemory {
  const done = memory.done.includes(reminder.key) ? memory.done : [...memory.done.slice(-49), reminder.key];
  return { done, quietOn: action === 'later' ? today : memory.quietOn };
}
