// Away time: what the host noticed, what the dialog asks and what each answer
// does. Plain functions; the controller and the views use them.

/** The workspace preference holding the threshold in minutes (0: off). */
export const AWAY_PREF = 'velto.awayMinutes';
export const AWAY_THRESHOLDS = [5, 10, 15, 30] as const;
export const DEFAULT_AWAY_MINUTES = 10;
/** The host command that holds the away intervals, and its news event. */
export const AWAY_COMMAND = 'sarn_away';
export const AWAY_EVENT = 'sarn-away';

export type AwayReason = 'idle' | 'locked' | 'asleep';
export type AwayChoice = 'keep' | 'discard' | 'discard-stop' | 'split';

/** An absence as the host reports it, instants with their offsets. */
export interface AwayInterval {
  id: number;
  from: string;
  to: string;
  reason: AwayReason;
}

export interface AwayPending {
  /** The idle mechanism in use: gnome, screensaver, wayland, x11 or none. */
  detection: string;
  /** Whether the session's lock and sleep are followed too. */
  session: boolean;
  intervals: AwayInterval[];
}

/** The running entry as far as away time needs it. */
export interface RunningTimer {
  id: string;
  start: string;
}

/** What the dialog asks about: the part of an absence inside the running timer. */
export interface AwayQuestion {
  interval: AwayInterval;
  entryId: string;
  gapFrom: string;
  gapTo: string;
  minutes: number;
}

export const AWAY_CHOICES: readonly { choice: AwayChoice; label: string }[] = [
  { choice: 'keep', label: 'Keep the time' },
  { choice: 'discard', label: 'Discard it and keep the timer running' },
  { choice: 'discard-stop', label: 'Discard it and stop the timer' },
  { choice: 'split', label: 'Keep it as its own entry' },
];

/** The threshold the preference holds; anything unknown is the default. */
export function awayMinutes(pref: unknown): number {
  if (pref === 0) return 0;
  return AWAY_THRESHOLDS.includes(pref as (typeof AWAY_THRESHOLDS)[number]) ? (pref as number) : DEFAULT_AWAY_MINUTES;
}

/**
 * The question about `interval`, or null when there is nothing to ask: no
 * timer running, or less than a minute of the absence inside it. An absence
 * that began before the timer started asks only about the part after the
 * start. `instantMs` reads an instant (the core's reading).
 */
export function awayQuestion(
  interval: AwayInterval,
  running: RunningTimer | null,
  instantMs: (instant: string) => number | null,
): AwayQuestion | null {
  if (!running) return null;
  const start = instantMs(running.start);
  const from = instantMs(interval.from);
  const to = instantMs(interval.to);
  if (start === null || from === null || to === null) return null;
  const gapFromMs = Math.max(from, start);
  const minutes = Math.floor((to - gapFromMs) / 60000);
  if (minutes < 1) return null;
  return {
    interval,
    entryId: running.id,
    gapFrom: gapFromMs === start ? running.start : interval.from,
    gapTo: interval.to,
    minutes,
  };
}

/** The clock time of an instant as its own offset reads it: "11:02". */
export function clockOf(instant: string): string {
  return instant.slice(11, 16);
}

/** The dialog's lead text, under its title "You were away for {duration}". */
export function leftText(question: AwayQuestion): string {
  const how: Record<AwayReason, string> = {
    idle: 'You left at {clock}',
    locked: 'You locked the screen at {clock}',
    asleep: 'The computer went to sleep at {clock}',
  };
  return `${how[question.interval.reason].replace('{clock}', clockOf(question.gapFrom))} while the timer was running.`;
}

const DETECTIONS: Record<string, string> = {
  gnome: 'GNOME’s idle monitor',
  screensaver: 'the desktop’s screen saver service',
  wayland: 'the Wayland compositor’s idle notifications',
  x11: 'the X11 screen saver extension',
};

export const NO_DETECTION = 'Away time cannot be detected on this desktop';

/** Which detection is active, in plain words. */
export function detectionText(pending: Pick<AwayPending, 'detection' | 'session'> | null): string {
  if (!pending) return NO_DETECTION;
  const idle = DETECTIONS[pending.detection];
  if (idle && pending.session) return `Detected through ${idle}, with screen locks and sleep from the session.`;
  if (idle) return `Detected through ${idle}.`;
  if (pending.session) return 'Screen locks and sleep are detected; idle time is not.';
  return NO_DETECTION;
}
