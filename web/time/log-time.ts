// Reading what a person types when logging or starting time: #words that name
// a project, clock times ("9", "9:30", "9.30"), and dates typed in words or
// digits. The grammars are the core's; this joins them to the form's fields.
import { timeCore, type TimerText } from './model';

export interface TypedValues {
  desc: string;
  project: string;
  tags: string[];
}

/** The #words of a text, or null when none of them files it or tags it. */
export function wordsOf(text: string): TimerText | null {
  if (!/#[^\s#]/u.test(text)) return null;
  const words = timeCore.timerText(text);
  return words.project || words.tags.length > 0 ? words : null;
}

/**
 * The values the text's #words give: a chosen project stays, else the one a
 * #word names (cut out of the description); other #words join the tags. The
 * timer keeps them in its description as typed; Log time (`quick`) takes them
 * out, as its quick text does.
 */
export function withWords(typed: TypedValues, words: TimerText | null, quick = false): TypedValues {
  if (!words) return typed;
  const tags = [...typed.tags];
  for (const tag of words.tags) if (!tags.includes(tag)) tags.push(tag);
  return { desc: quick ? words.quickDesc : words.desc, project: typed.project || words.project || '', tags };
}

/** `HH:MM` of a typed clock time ("9", "09:30", "9.30", "14h"), or null. */
export function clockOf(text: string): string | null {
  const typed = text.trim();
  if (typed === '') return null;
  return timeCore.parseClock(/^\d{1,2}$/.test(typed) ? `${typed}:00` : typed);
}

const DATE_TIME = /^(\d{4}-\d{2}-\d{2})[T ](\d{1,2}:\d{2})(?::(\d{2}))?$/;

/**
 * A typed date as `YYYY-MM-DD` ("2026-10-19", "19. 10.", "today", "fri"), or
 * with `withTime` a date and time as `YYYY-MM-DDTHH:MM:SS`; null when it is
 * not one.
 */
export function dateFieldValue(text: string, today: string, withTime = false): string | null {
  const typed = text.trim();
  if (typed === '') return null;
  if (!withTime) return timeCore.parseDate(typed, today);
  const match = DATE_TIME.exec(typed);
  if (!match) return null;
  const [, day = '', time = '', seconds = '00'] = match;
  const date = timeCore.parseDate(day, today);
  const clock = timeCore.parseClock(time);
  if (!date || !clock || Number(seconds) > 59) return null;
  return `${date}T${clock}:${seconds}`;
}

/** Characters a description holds, as the web view counts them. */
export const DESCRIPTION_LIMIT = 500;

/**
 * A typed or pasted description as an entry keeps it, with the sentence that
 * says what was left out ('' when nothing was).
 */
export function fitDescription(text: string): { text: string; message: string } {
  if (text.length <= DESCRIPTION_LIMIT) return { text, message: '' };
  const fit = timeCore.fitDescription(text);
  return { text: fit.text, message: fit.message };
}

/**
 * A description field after an input: the text to put back when the input was
 * cut (null when it fits), and the note to show at the field. The note stays
 * until the text is under the limit again.
 */
export function fittedInput(value: string, note: string): { cut: string | null; note: string } {
  const fitted = fitDescription(value);
  if (fitted.message) return { cut: fitted.text, note: fitted.message };
  return { cut: null, note: value.length < DESCRIPTION_LIMIT ? '' : note };
}
