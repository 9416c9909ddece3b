import { afterEach, describe, expect, it, vi } from 'vitest';
import { PaneStore, readPanes, type PaneMap } from './pane-store.svelte';
import { hintSpot, splitterKey } from './splitter';

function store(initial: unknown = undefined) {
  let stored = initial;
  const writes: PaneMap[] = [];
  const panes = new PaneStore(
    () => stored,
    (map) => {
      writes.push(map);
      stored = map;
    },
  );
  panes.load();
  return { panes, writes };
}

afterEach(() => {
  vi.useRealTimers();
});

describe('the pane store', () => {
  it('reads only usable entries from the stored preference', () => {
    expect(
      readPanes({ tree: { size: 300 }, side: { size: 'wide' }, left: { size: 250, collapsed: true }, odd: 3, nan: { size: NaN } }),
    ).toEqual({ tree: { size: 300 }, left: { size: 250, collapsed: true } });
    expect(readPanes([{ size: 3 }])).toEqual({});
  });

  it('collapses a drag that ends below the threshold and keeps the old width', () => {
    const { panes, writes } = store({ tree: { size: 320 } });
    panes.dragStart('tree');
    panes.dragMove('tree', 100);
    // While the drag is below the minimum the pane still wants the minimum, and says it will collapse.
    expect(panes.wanted('tree')).toBe(200);
    expect(panes.belowThreshold('tree')).toBe(true);
    panes.dragEnd('tree');
    expect(writes).toEqual([{ tree: { size: 320, collapsed: true } }]);
    expect(panes.wanted('tree')).toBeNull();
    panes.uncollapse('tree');
    expect(panes.wanted('tree')).toBe(320);
  });

  it.each([
    ['beyond the maximum saves the maximum', 600, { tree: { size: 420 } }],
    ['a width in range is rounded', 333.4, { tree: { size: 333 } }],
    ['just at the threshold clamps to the minimum', 140, { tree: { size: 200 } }],
  ])('a drag ending %s', (_name, value, saved) => {
    const { panes, writes } = store();
    panes.dragStart('tree');
    panes.dragMove('tree', value);
    // During the drag the pane follows the pointer past the maximum (the frame limits it to the window).
    expect(panes.wanted('tree')).toBe(Math.max(200, value));
    panes.dragEnd('tree');
    expect(writes).toEqual([saved]);
  });

  it('changes nothing for a drag without movement, and resets to the default', () => {
    const { panes, writes } = store({ tree: { size: 300 } });
    panes.dragStart('tree');
    panes.dragEnd('tree');
    expect(writes).toEqual([]);
    panes.reset('tree');
    expect(writes).toEqual([{}]);
    expect(panes.chosen('tree')).toBe(280);
  });

  it('writes keyboard changes after 300 ms of quiet, or at once when settling', () => {
    vi.useFakeTimers();
    const { panes, writes } = store();
    panes.setSize('tree', 296, 'keyboard');
    vi.advanceTimersByTime(200);
    panes.setSize('tree', 312, 'keyboard');
    vi.advanceTimersByTime(200);
    expect(writes).toEqual([]);
    vi.advanceTimersByTime(100);
    expect(writes).toEqual([{ tree: { size: 312 } }]);

    panes.setSize('tree', 328, 'keyboard');
    panes.settle();
    panes.settle();
    vi.advanceTimersByTime(1000);
    expect(writes).toEqual([{ tree: { size: 312 } }, { tree: { size: 328 } }]);
  });
});

describe('the splitter keys', () => {
  const limits = { min: 200, max: 420 };
  const press = (key: string, mods: Partial<Record<'shiftKey' | 'altKey' | 'metaKey' | 'ctrlKey', boolean>> = {}) => ({
    key,
    shiftKey: false,
    altKey: false,
    metaKey: false,
    ctrlKey: false,
    ...mods,
  });

  it.each([
    [press('ArrowRight'), 280, { kind: 'size', size: 296 }],
    [press('ArrowLeft', { shiftKey: true }), 280, { kind: 'size', size: 216 }],
    [press('ArrowLeft', { shiftKey: true }), 240, { kind: 'size', size: 200 }],
    [press('ArrowRight'), 410, { kind: 'size', size: 420 }],
    [press('Home'), 300, { kind: 'size', size: 200 }],
    [press('End'), 300, { kind: 'size', size: 420 }],
    [press('Enter'), 300, { kind: 'hide' }],
    [press('ArrowRight', { altKey: true }), 300, { kind: 'swallow' }],
    [press('Home', { ctrlKey: true }), 300, { kind: 'swallow' }],
    [press('ArrowUp'), 300, null],
  ])('%j at %i px gives %j', (event, size, action) => {
    expect(splitterKey(event, size, limits)).toEqual(action);
  });

  it('hangs its hint below the pointer unless the window ends within 48 px', () => {
    expect(hintSpot(100, 500, 800)).toEqual({ x: 100, y: 518, below: true });
    expect(hintSpot(100, 760, 800)).toEqual({ x: 100, y: 750, below: false });
  });
});
