import { describe, expect, it } from 'vitest';
import { LAYER_RANK, LayerStack } from './layers';

describe('the overlay layer stack', () => {
  it('closes the highest rank first, the newest among equals, and skips removed layers', () => {
    const stack = new LayerStack();
    expect(stack.closeTop()).toBe(false);
    const closed: string[] = [];
    const removeDialog = stack.push(() => closed.push('dialog'), 80);
    stack.push(() => closed.push('first menu'), LAYER_RANK.menu);
    const removeSecond = stack.push(() => closed.push('second menu'), LAYER_RANK.menu);
    expect(stack.top()?.id).toBe('l1');

    expect(stack.closeTop()).toBe(true);
    removeDialog();
    stack.closeTop();
    removeSecond();
    stack.closeTop();
    expect(closed).toEqual(['dialog', 'second menu', 'first menu']);
    expect(stack.size).toBe(1);
  });
});
