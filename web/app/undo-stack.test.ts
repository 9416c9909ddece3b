import { describe, expect, it } from 'vitest';
import { UndoStack } from './undo-stack';

function stackWith(...txIds: string[]): UndoStack {
  const stack = new UndoStack();
  for (const txId of txIds) stack.push(txId);
  return stack;
}

describe('UndoStack', () => {
  it('keeps the newest 100 entries', () => {
    const stack = new UndoStack();
    for (let i = 1; i <= 101; i += 1) stack.push(`tx${i}`);
    expect(stack.undoEntries).toHaveLength(100);
    expect(stack.undoEntries[0]).toBe('tx2');
    expect(stack.top()).toBe('tx101');
  });

  it('moves entries between the lists and forgets redo on a new push', () => {
    const stack = stackWith('a', 'b');
    expect(stack.popUndo()).toBe('b');
    expect(stack.isTop('a')).toBe(true);
    expect(stack.popRedo()).toBe('b');
    expect(stack.isTop('b')).toBe(true);
    stack.popUndo();
    stack.push('c');
    expect(stack.popRedo()).toBeUndefined();
    expect(stack.undoEntries).toEqual(['a', 'c']);
  });

  it('answers nothing when empty', () => {
    const stack = new UndoStack();
    expect(stack.popUndo()).toBeUndefined();
    expect(stack.popRedo()).toBeUndefined();
    expect(stack.top()).toBeUndefined();
    expect(stack.isTop('a')).toBe(false);
  });

  it('takeTo moves the last occurrence and everything after it', () => {
    const stack = stackWith('a', 'b', 'a', 'c', 'd');
    expect(stack.takeTo('a')).toEqual(['d', 'c', 'a']);
    expect(stack.undoEntries).toEqual(['a', 'b']);
    expect(stack.redoEntries).toEqual(['a', 'c', 'd']);
    // Redo brings them back oldest first.
    expect(stack.popRedo()).toBe('d');
    expect(stack.takeTo('zzz')).toEqual([]);
  });
});
