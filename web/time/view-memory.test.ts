import { describe, expect, it } from 'vitest';
import { tagsOf } from './model';
import { recalledViewState, rememberViewState } from './view-memory';

const view = (query: string) => ({ query, week: '2026-10-19', from: '2026-10-19', to: '2026-10-21' });

describe('view memory', () => {
  it('keeps twenty keys, dropping the least recently stored', () => {
    rememberViewState('k0', view('first'), 10);
    for (let i = 1; i < 20; i += 1) rememberViewState(`k${i}`, view(`q${i}`), i);
    // Storing k0 again makes it the newest, so k1 is the one to go.
    rememberViewState('k0', view('again'), 5);
    rememberViewState('k20', view('q20'), 20);
    expect(recalledViewState('k1')).toBeUndefined();
    expect(recalledViewState('k0')).toEqual({ value: view('again'), scroll: 5 });
    expect(recalledViewState('k2')?.value.query).toBe('q2');
  });

  it('deep-copies the stored value', () => {
    const value = view('kept');
    rememberViewState('copy', value, 0);
    value.query = 'changed';
    expect(recalledViewState('copy')?.value.query).toBe('kept');
  });
});

describe('tagsOf', () => {
  it.each([
    ['', []],
    ['docs', ['docs']],
    [' docs , client,, docs ,', ['docs', 'client']],
    ['a,A', ['a', 'A']],
  ])('%j', (text, tags) => {
    expect(tagsOf(text)).toEqual(tags);
  });
});
