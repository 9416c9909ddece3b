import { describe, expect, it } from 'vitest';
import type { VaultDocument } from '../../engine/types';
import { runningToMention } from './running';

const document = {} as VaultDocument;
const entry = { id: 'timeentry:a', desc: 'Call' };

describe('the running entry to mention', () => {
  it.each([
    ['on the timesheet', 'timesheet', document, () => entry, entry],
    ['not on the timer', 'timer', document, () => entry, null],
    ['not without an open document', 'reports', null, () => entry, null],
    ['not when the lookup fails', 'reports', document, () => { throw new Error('no core'); }, null],
  ])('is mentioned %s', (_name, view, open, find, expected) => {
    expect(runningToMention(view, () => open, find)).toEqual(expected);
  });
});
