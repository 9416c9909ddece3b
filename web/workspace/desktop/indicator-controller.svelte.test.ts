import { describe, expect, test } from 'vitest';
import { IndicatorController } from './indicator-controller.svelte';
import { INDICATOR_PREF, indicatorChoice } from './indicator-model';
import type { DesktopHost } from './host';

function fixture(stored: unknown, answer: (args: Record<string, unknown>) => Promise<unknown>) {
  const sent: Record<string, unknown>[] = [];
  const map: Record<string, unknown> = { [INDICATOR_PREF]: stored };
  const host: DesktopHost = {
    invoke: (<T>(command: string, args: Record<string, unknown>) => {
      expect(command).toBe('sarn_indicator');
      sent.push(args);
      return answer(args) as Promise<T>;
    }) as DesktopHost['invoke'],
    listen: () => () => undefined,
  };
  const prefs = {
    get: (key: string) => map[key],
    set: async (key: string, value: unknown) => void (map[key] = value),
  };
  return { sent, controller: new IndicatorController({ host, prefs }) };
}

describe('the panel indicator setting', () => {
  test.each([
    [undefined, null],
    [true, true],
    [false, false],
    ['yes', null],
  ])('a stored %s is passed on as %s', async (stored, show) => {
    const { sent, controller } = fixture(stored, async () => ({ shown: true, tray: true }));
    await controller.sync();
    expect(sent).toEqual([{ show }]);
    expect(controller.state).toEqual({ shown: true, tray: true });
    expect(indicatorChoice(stored)).toBe(show);
  });

  test('a choice is stored and the next sync passes it on', async () => {
    const { sent, controller } = fixture(undefined, async (args) => ({ shown: args.show === true, tray: false }));
    await controller.set(true);
    await controller.sync();
    expect(sent).toEqual([{ show: true }]);
    expect(controller.state).toEqual({ shown: true, tray: false });
  });

  test('a host that refuses leaves the last answer', async () => {
    const { controller } = fixture(true, () => Promise.reject(new Error('invalid args')));
    await controller.sync();
    expect(controller.state).toBeNull();
  });
});
