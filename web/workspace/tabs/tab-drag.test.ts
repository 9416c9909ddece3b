import { describe, expect, it } from 'vitest';
import { TabDrag, type DragStrip } from './tab-drag.svelte';

/** Three 100 px tabs in a 40 px high strip; `later` runs only when asked. */
function fixture() {
  const target = new EventTarget();
  const pending: (() => void)[] = [];
  const moves: [string[], string][] = [];
  let ids = ['a', 'b', 'c'];
  const strip: DragStrip = {
    ids: () => ids,
    box: (id) => {
      const left = ids.indexOf(id) * 100;
      return { left, right: left + 100, width: 100, top: 0, bottom: 40 } as DOMRect;
    },
    list: () => null,
    band: () => ({ top: 0, bottom: 40 }),
    reorder: (order, moved) => {
      moves.push([order, moved]);
      ids = order;
    },
  };
  const drag = new TabDrag(strip, {
    target,
    frame: () => 0,
    cancelFrame: () => undefined,
    later: (run) => void pending.push(run),
  });
  const send = (type: string, x: number, y = 20, pointerId = 1) =>
    target.dispatchEvent(Object.assign(new Event(type), { pointerId, clientX: x, clientY: y }));
  const escape = () => drag.key(Object.assign(new Event('keydown', { cancelable: true }), { key: 'Escape' }) as KeyboardEvent);
  /** The release's event is over: whatever it scheduled runs. */
  const settle = () => pending.splice(0).forEach((run) => run());
  return { drag, send, escape, settle, moves };
}

describe('tab drag', () => {
  it.each([
    ['inside the strip, past the last tab', 290, 20, [[['b', 'c', 'a'], 'a']]],
    ['below the drop band', 290, 120, []],
    ['where it started', 50, 20, []],
  ])('a release %s reorders as far as it must', (_, x, y, expected) => {
    const { drag, send, moves } = fixture();
    drag.press({ pointerId: 1, clientX: 50, clientY: 20 }, 'a');
    send('pointermove', 60);
    expect(drag.current?.id).toBe('a');
    send('pointermove', x, y);
    expect(drag.current?.inside).toBe(y <= 64);
    send('pointerup', x, y);
    expect(moves).toEqual(expected);
    expect(drag.current).toBeNull();
  });

  it('is no drag below the threshold, and its release swallows no click', () => {
    const { drag, send, moves } = fixture();
    drag.press({ pointerId: 1, clientX: 50, clientY: 20 }, 'a');
    send('pointermove', 53);
    expect(drag.current).toBeNull();
    send('pointerup', 53);
    expect(drag.swallowClick()).toBe(false);
    expect(moves).toEqual([]);
  });

  it('after Escape swallows only the click of that release, wherever it was', () => {
    const { drag, send, escape, settle, moves } = fixture();
    drag.press({ pointerId: 1, clientX: 50, clientY: 20 }, 'a');
    send('pointermove', 290);
    escape();
    expect(drag.current).toBeNull();
    // Released far outside the strip: its click lands on no tab and is never asked about.
    send('pointerup', 290, 400);
    settle();
    expect(drag.swallowClick()).toBe(false);
    expect(moves).toEqual([]);

    // Released over a tab: that click, and only that one, is swallowed.
    drag.press({ pointerId: 2, clientX: 50, clientY: 20 }, 'a');
    send('pointermove', 290, 20, 2);
    escape();
    send('pointerup', 150, 20, 2);
    expect(drag.swallowClick()).toBe(true);
    expect(drag.swallowClick()).toBe(false);
    settle();
    expect(moves).toEqual([]);
  });
});
