import { describe, expect, it } from 'vitest';
import { SettlingDate, type Timers } from './settling-date';

/** Timers a test runs by hand. */
function manualTimers() {
  let next: (() => void) | null = null;
  const timers: Timers = {
    set: (run) => (next = run),
    clear: () => (next = null),
  };
  return { timers, pause: () => next?.() };
}

// Each step: what the field reads after an input ([value, text as typed]), a
// pause, or leaving the field; and what the report has taken by then.
type Step = ['type', string, string] | ['pause'] | ['leave'];

describe('a typed report date', () => {
  it.each<[string, Step[], string[]]>([
    [
      'a whole date typed key by key is taken once, when whole',
      [
        ['type', '2027-01-02', '2'],
        ['type', '2027-01-20', '20'],
        ['type', '202', '202'],
        ['type', '2027', '2027'],
        ['type', '2027-0', '2027-0'],
        ['type', '2027-01-0', '2027-01-0'],
        ['type', '2027-01-05', '2027-01-05'],
        ['pause'],
      ],
      ['2027-01-05'],
    ],
    ['a short form is taken after a pause', [['type', '2027-01-15', '15. 1.'], ['pause']], ['2027-01-15']],
    ['half a date waits for the field to be left', [['type', '2027-0', '2027-0'], ['pause'], ['leave']], ['2027-0']],
    ['an emptied field is taken after a pause', [['type', '', ''], ['pause']], ['']],
    ['leaving takes what the field reads at once', [['type', '2027-01-15', '15. 1.'], ['leave'], ['pause']], ['2027-01-15']],
    ['leaving untouched takes nothing', [['leave']], []],
  ])('%s', (_, steps, taken) => {
    const { timers, pause } = manualTimers();
    const seen: string[] = [];
    const field = new SettlingDate((value) => seen.push(value), { timers });
    for (const step of steps) {
      if (step[0] === 'type') field.typed(step[1], step[2]);
      else if (step[0] === 'pause') pause();
      else field.settle();
    }
    expect(seen).toEqual(taken);
  });
});
