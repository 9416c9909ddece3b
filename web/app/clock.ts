// The application clock and the instant helpers of the time page.
//
// The clock reads wall-clock time as "naive milliseconds": a local date-time
// read as if it were UTC. Everything downstream does calendar arithmetic on
// that form (or on its text), never on zone-aware date objects, so a clock
// change can never shift a date.

export type ClockMode = 'live' | 'test';

export interface ClockControl {
  /** Sets the reading: `YYYY-MM-DDTHH:MM[:SS]` (or a space for `T`). */
  set(value: string): void;
  /** Moves the reading `ms` milliseconds from now. */
  advance(ms: number): void;
  /** Pins the current reading (true) or lets it run on from there (false). */
  freeze(flag: boolean): void;
}

export interface AppClock {
  readonly mode: ClockMode;
  readonly frozen: boolean;
  /** Naive milliseconds of the current wall-clock time. */
  now(): number;
  /** The current wall-clock time as `YYYY-MM-DDTHH:MM:SS`. */
  iso(): string;
  /** The current wall-clock date as `YYYY-MM-DD`. */
  today(): string;
  /**
   * The current instant in epoch milliseconds. Running live it is the real
   * moment, so a wall-clock reading that occurs twice (the repeated hour of
   * an autumn clock change) still names one instant; an override reading is
   * turned back into an instant in the clock's zone.
   */
  epoch(): number;
  /** The current instant as `YYYY-MM-DDTHH:MM:SS±HH:MM`, its offset that of the moment. */
  instant(): string;
  /** Present only in test mode. */
  readonly control?: ClockControl;
}

export interface ClockOptions {
  /** Test mode only: the starting reading (ignored when it cannot be read). */
  now?: string;
  /** Test mode only: start frozen. */
  freeze?: boolean;
  /** Source of real time in epoch milliseconds; tests replace it. */
  realNow?: () => number;
  /** The zone to read wall-clock time in; the web view's resolved zone by default. */
  timeZone?: string;
}

const NAIVE = /^(\d{4})-(\d{2})-(\d{2})(?:[T ](\d{2}):(\d{2})(?::(\d{2}))?)?$/;

/** Naive milliseconds of a date or date-time text, or NaN. */
function parseNaiveText(text: string): number {
  const match = NAIVE.exec(text);
  if (!match) return Number.NaN;
  const [, y, mo, d, h = '0', mi = '0', s = '0'] = match;
  const ms = Date.UTC(Number(y), Number(mo) - 1, Number(d), Number(h), Number(mi), Number(s));
  // Date.UTC maps years 0-99 onto 1900-1999; undo that.
  const date = new Date(ms);
  if (Number(y) < 100) date.setUTCFullYear(Number(y));
  return date.getTime();
}

/** The override forms: 16 characters `YYYY-MM-DDTHH:MM` get `:00` appended. */
function parseOverride(value: string): number {
  const text = value.length === 16 ? `${value}:00` : value;
  if (!/^\d{4}-\d{2}-\d{2}[T ]\d{2}:\d{2}:\d{2}$/.test(text)) return Number.NaN;
  return parseNaiveText(text);
}

function toNaiveIso(ms: number): string {
  return new Date(ms).toISOString().slice(0, 19);
}

export function resolvedTimeZone(): string {
  try {
    return Intl.DateTimeFormat().resolvedOptions().timeZone || 'UTC';
  } catch {
    return 'UTC';
  }
}

const writers = new Map<string, Intl.DateTimeFormat>();

/** The zone-aware date-time writer, created once per zone and reused. */
function writerFor(timeZone: string): Intl.DateTimeFormat {
  let writer = writers.get(timeZone);
  if (!writer) {
    writer = new Intl.DateTimeFormat('en-GB', {
      timeZone,
      hourCycle: 'h23',
      year: 'numeric',
      month: '2-digit',
      day: '2-digit',
      hour: '2-digit',
      minute: '2-digit',
      second: '2-digit',
    });
    writers.set(timeZone, writer);
  }
  return writer;
}

/** Naive milliseconds of the wall clock in `timeZone` at the instant `epochMs`. */
export function wallClockOf(epochMs: number, timeZone: string = resolvedTimeZone()): number {
  const parts: Record<string, number> = {};
  for (const part of writerFor(timeZone).formatToParts(epochMs)) {
    if (part.type !== 'literal') parts[part.type] = Number(part.value);
  }
  const date = new Date(0);
  date.setUTCFullYear(parts.year ?? 1970, (parts.month ?? 1) - 1, parts.day ?? 1);
  date.setUTCHours((parts.hour ?? 0) % 24, parts.minute ?? 0, parts.second ?? 0, 0);
  const remainder = ((epochMs % 1000) + 1000) % 1000;
  return date.getTime() + remainder;
}

/**
 * The instant whose wall clock in `timeZone` reads `naiveMs`: three fixed
 * correction steps. Inside a clock-change gap or overlap the answer is
 * whatever the steps reach, an instant near the reading.
 */
export function fromWallClock(naiveMs: number, timeZone: string = resolvedTimeZone()): number {
  let t = naiveMs;
  for (let step = 0; step < 3; step += 1) t += naiveMs - wallClockOf(t, timeZone);
  return t;
}

/** Creates the application clock. The product uses `live`; tests use `test`. */
export function createAppClock(mode: ClockMode = 'live', options: ClockOptions = {}): AppClock {
  const realNow = options.realNow ?? (() => Date.now());
  const timeZone = options.timeZone ?? resolvedTimeZone();
  const live = () => wallClockOf(realNow(), timeZone);

  // An override is a wall-clock reading taken at real time `setAt`.
  let override: number | null = null;
  let setAt = 0;
  let frozen = false;

  const now = (): number => {
    if (override === null) return live();
    return frozen ? override : override + (realNow() - setAt);
  };
  const pin = (reading: number) => {
    override = reading;
    setAt = realNow();
  };

  let control: ClockControl | undefined;
  if (mode === 'test') {
    if (options.now !== undefined) {
      const start = parseOverride(options.now);
      if (!Number.isNaN(start)) pin(start);
    }
    if (options.freeze) {
      pin(now());
      frozen = true;
    }
    control = {
      set(value: string) {
        const reading = parseOverride(value);
        if (Number.isNaN(reading)) throw new Error(`bad clock value ${value}`);
        pin(reading);
      },
      advance(ms: number) {
        pin(now() + ms);
      },
      freeze(flag: boolean) {
        pin(now());
        frozen = flag;
      },
    };
  }

  const epoch = (): number => (override === null ? realNow() : fromWallClock(now(), timeZone));
  const instant = (): string => {
    const at = epoch();
    const wall = override === null ? wallClockOf(at, timeZone) : now();
    const offsetMinutes = Math.round((Math.floor(wall / 1000) - Math.floor(at / 1000)) / 60);
    return `${toNaiveIso(wall)}${offsetText(-offsetMinutes)}`;
  };

  const clock: AppClock = {
    mode,
    get frozen() {
      return frozen;
    },
    now,
    iso: () => toNaiveIso(now()),
    today: () => toNaiveIso(now()).slice(0, 10),
    epoch,
    instant,
    ...(control ? { control } : {}),
  };
  return clock;
}

/** The one clock of the running product. */
export const appClock: AppClock = createAppClock('live');

const pad2 = (n: number) => String(n).padStart(2, '0');

function localDate(date: Date): string {
  return `${String(date.getFullYear()).padStart(4, '0')}-${pad2(date.getMonth() + 1)}-${pad2(date.getDate())}`;
}

/** Today's date in the system's local zone. */
export function localToday(at: Date = new Date()): string {
  return localDate(at);
}

/** `±HH:MM` from a `Date#getTimezoneOffset` value (minutes, west of UTC positive). */
export function offsetText(timezoneOffset: number): string {
  const minutes = -timezoneOffset;
  const sign = minutes < 0 ? '-' : '+';
  const abs = Math.abs(minutes);
  return `${sign}${pad2(Math.floor(abs / 60))}:${pad2(abs % 60)}`;
}

/** The system's local date-time with seconds and its UTC offset. */
export function localNowWithOffset(at: Date = new Date()): string {
  const time = `${pad2(at.getHours())}:${pad2(at.getMinutes())}:${pad2(at.getSeconds())}`;
  return `${localDate(at)}T${time}${offsetText(at.getTimezoneOffset())}`;
}
