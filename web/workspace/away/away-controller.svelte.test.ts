import { describe, expect, it } from 'vitest';
import type { OpResult } from '../../engine/types';
import type { DesktopHost } from '../desktop/host';
import { AwayController } from './away-controller.svelte';
import type { AwayInterval, RunningTimer } from './away-model';

const ms = (instant: string) => Date.parse(instant);

/** A host holding intervals until acknowledged, as the desktop host does. */
function fixture(intervals: AwayInterval[], timer: RunningTimer | null, outcome: 'ok' | 'fail' = 'ok') {
  const held = [...intervals];
  const calls: unknown[] = [];
  const dispatched: Record<string, unknown>[] = [];
  const prefs = new Map<string, unknown>();
  let running = timer;
  const host: DesktopHost = {
    invoke: async <T>(command: string, args: Record<string, unknown>) => {
      calls.push(args);
      if (args.action === 'acknowledge') {
        const ids = args.ids as number[];
        for (const id of ids) held.splice(held.findIndex((i) => i.id === id), 1);
        return {} as T;
      }
      return { detection: 'gnome', session: true, intervals: [...held] } as T;
    },
    listen: () => () => {},
  };
  const controller = new AwayController({
    host,
    prefs: { get: (key) => prefs.get(key), set: async (key, value) => void prefs.set(key, value) },
    dispatch: async (op, args) => {
      dispatched.push({ op, ...args });
      if (outcome === 'fail') return undefined;
      if (args.choice === 'discard-stop') running = null;
      return { txId: 't' } as unknown as OpResult;
    },
    running: () => running,
    instantMs: ms,
  });
  return { controller, held, calls, dispatched };
}

const timer = { id: 'timeentry:a', start: '2026-10-19T09:00:00+02:00' };
const lunch: AwayInterval = { id: 4, from: '2026-10-19T12:00:00+02:00', to: '2026-10-19T12:40:00+02:00', reason: 'idle' };
const coffee: AwayInterval = { id: 5, from: '2026-10-19T14:00:00+02:00', to: '2026-10-19T14:12:00+02:00', reason: 'locked' };

describe('AwayController', () => {
  it('asks with the chosen threshold, answers through time.idle, then takes the next', async () => {
    const { controller, held, calls, dispatched } = fixture([lunch, coffee], timer);
    await controller.setMinutes(15);
    expect(calls[0]).toEqual({ action: 'pending', minutes: 15 });
    expect(controller.question?.interval.id).toBe(4);
    expect(controller.status).toEqual({ detection: 'gnome', session: true });

    await controller.answer('split');
    expect(dispatched).toEqual([
      { op: 'time.idle', id: 'timeentry:a', gapFrom: lunch.from, gapTo: lunch.to, choice: 'split' },
    ]);
    expect(held.map((i) => i.id)).toEqual([5]);
    expect(controller.question?.interval.id).toBe(5);

    // Keeping the time changes nothing in the vault.
    await controller.answer('keep');
    expect(dispatched).toHaveLength(1);
    expect(held).toEqual([]);
    expect(controller.question).toBeNull();
  });

  it('asks nothing when the timer stopped meanwhile, and lets the host forget', async () => {
    const { controller, held, dispatched } = fixture([lunch], null);
    await controller.refresh();
    expect(controller.question).toBeNull();
    expect(held).toEqual([]);
    expect(dispatched).toEqual([]);
  });

  it('keeps the question and the interval when the answer could not be saved', async () => {
    const { controller, held } = fixture([lunch], timer, 'fail');
    await controller.refresh();
    await controller.answer('discard');
    expect(controller.question?.interval.id).toBe(4);
    expect(held).toEqual([lunch]);
  });

  it('a timer stopped by the answer leaves nothing more to ask about', async () => {
    const { controller, held } = fixture([lunch, coffee], timer);
    await controller.refresh();
    await controller.answer('discard-stop');
    expect(controller.question).toBeNull();
    expect(held).toEqual([]);
  });
});
