import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { ToastQueue, pathPieces } from './toasts.svelte';

describe('ToastQueue', () => {
  let queue: ToastQueue;
  beforeEach(() => {
    vi.useFakeTimers();
    queue = new ToastQueue();
  });
  afterEach(() => {
    queue.reset();
    vi.useRealTimers();
  });

  const texts = () => queue.toasts.map((toast) => toast.text);

  it('expires after 6000 ms unless given its own time', () => {
    queue.show('a');
    queue.show('b', { ms: 1000 });
    vi.advanceTimersByTime(1000);
    expect(texts()).toEqual(['a']);
    vi.advanceTimersByTime(4999);
    expect(texts()).toEqual(['a']);
    vi.advanceTimersByTime(1);
    expect(texts()).toEqual([]);
  });

  it('keeps the three newest and stops the timers of the dropped', () => {
    const first = queue.show('1');
    queue.show('2');
    queue.show('3');
    queue.show('4');
    expect(texts()).toEqual(['2', '3', '4']);
    // Resuming a dropped toast must not bring it back.
    queue.resume(first);
    vi.advanceTimersByTime(6000);
    expect(texts()).toEqual([]);
  });

  it('a toast hovered after 5900 ms still stays 800 ms after the pointer leaves', () => {
    const id = queue.show('saved');
    vi.advanceTimersByTime(5900);
    queue.pause(id);
    vi.advanceTimersByTime(60_000);
    expect(texts()).toEqual(['saved']);
    queue.resume(id);
    vi.advanceTimersByTime(799);
    expect(texts()).toEqual(['saved']);
    vi.advanceTimersByTime(1);
    expect(texts()).toEqual([]);
  });

  it('keeps the remaining time when paused early', () => {
    const id = queue.show('x');
    vi.advanceTimersByTime(2000);
    queue.pause(id);
    queue.pause(id);
    queue.resume(id);
    queue.resume(id);
    vi.advanceTimersByTime(3999);
    expect(texts()).toEqual(['x']);
    vi.advanceTimersByTime(1);
    expect(texts()).toEqual([]);
  });

  it('numbers toasts from 1 and keeps a name only when the text holds it', () => {
    const a = queue.show('Created Alpha', { name: 'Alpha', tone: 'error' });
    const b = queue.show('Created', { name: 'Alpha' });
    expect([a, b]).toEqual([1, 2]);
    expect(queue.toasts[0]).toMatchObject({ id: 1, name: 'Alpha', tone: 'error' });
    expect(queue.toasts[1]).not.toHaveProperty('name');
  });

  it('offers Undo only while its transaction is on top, and runs it through the hook', () => {
    let top = 'tx1';
    const undone: string[] = [];
    queue.isTop = (txId) => txId === top;
    queue.undo = (txId) => undone.push(txId);
    queue.show('Saved', { undoTx: 'tx1' });
    const toast = queue.toasts[0]!;
    expect(queue.canUndo(toast)).toBe(true);
    top = 'tx2';
    queue.bumpStack();
    expect(queue.stackVersion).toBe(1);
    expect(queue.canUndo(toast)).toBe(false);
    queue.runUndo(toast);
    expect(undone).toEqual(['tx1']);
    expect(texts()).toEqual([]);
  });
});

describe('a notice that holds a path', () => {
  it.each([
    [
      'Saved as /home/ana/Downloads/sarn-time-2026-12-16.velto',
      ['Saved', ' ', 'as', ' ', '/', 'home/', 'ana/', 'Downloads/', 'sarn-time-2026-12-16.velto'],
    ],
    ['Saved as C:\\Users\\ana\\x.velto', ['Saved', ' ', 'as', ' ', 'C:\\', 'Users\\', 'ana\\', 'x.velto']],
    // A second download of a name gets a number after a space; the name before it stays whole.
    ['/home/ana/time-2026-12-01 (2).csv', ['/', 'home/', 'ana/', 'time-2026-12-01', ' ', '(2).csv']],
    ['No path here.', ['No', ' ', 'path', ' ', 'here.']],
  ])('cuts %s after its separators and around its spaces', (text, pieces) => {
    expect(pathPieces(text)).toEqual(pieces);
    expect(pathPieces(text).join('')).toBe(text);
  });
});
