// The timer as commands of the workspace's table: "Start or stop the timer"
// (with a key, in the palette and the help), and the start and stop that the
// desktop's bus and command line call. Every change goes through the page's
// normal dispatch, so it is validated, undoable and shown as a toast.
import type { AppClock } from '../../app/clock';
import type { DispatchOptions } from '../../app/pipeline';
import { callCore } from '../../engine/core';
import type { OpResult, VaultDocument } from '../../engine/types';
import { withWords, wordsOf } from '../../time/log-time';
import type { Command } from '../commands/command-table.svelte';

export const TIMER_COMMANDS = { toggle: 'timer-toggle', start: 'timer-start', stop: 'timer-stop' } as const;

export interface TimerDeps {
  dispatch(op: string, args: Record<string, unknown>, options?: DispatchOptions): Promise<OpResult | undefined>;
  /** Shows a failure the way the pipeline would. */
  fail(message: string): void;
  snapshot(): VaultDocument | null;
  clock: Pick<AppClock, 'instant' | 'epoch' | 'today'>;
  newId(): string;
  /** Waits `ms` milliseconds (tests pass their own). */
  sleep?(ms: number): Promise<void>;
}

interface Entry {
  id: string;
  desc?: string;
  project?: string;
  tags?: string[];
  start?: string;
  date?: string;
  archived?: boolean;
}

/** What the desktop is told about the timer; a locked vault tells only that. */
export type TimerStatus =
  | { state: 'locked' }
  | {
      state: 'running' | 'stopped';
      description: string;
      project: string;
      start: string;
      startMs: number;
      today: number;
      week: number;
      /** The last entry's description, which the panel offers to start again. */
      last: string;
    };

export const NO_TIMER = 'No timer is running';

function runningOf(document: VaultDocument): Entry | null {
  return callCore<Entry | null>('runningEntry', document) ?? null;
}

/**
 * The entry a plain start takes up again: the one stopped last, up to now
 * (the core's rule; an entry in the future or an absurd start never wins).
 */
export function resumeEntry(document: VaultDocument, clock: Pick<AppClock, 'epoch' | 'today'>): Entry | null {
  return callCore<Entry | null>('resumeEntry', document, clock.epoch(), clock.today()) ?? null;
}

/**
 * How long a start or stop waits so that it falls after the running entry's
 * first second: a session ends after it starts. A start in the future (a
 * clock set back) is not waited for.
 */
export function waitPastStart(startMs: number | null, nowMs: number): number {
  if (startMs === null) return 0;
  const wait = (Math.floor(startMs / 1000) + 1) * 1000 - nowMs;
  return wait > 0 && wait <= 1000 ? wait : 0;
}

export function timerStatus(document: VaultDocument, clock: Pick<AppClock, 'epoch' | 'today'>): TimerStatus {
  const now = clock.epoch();
  const running = runningOf(document);
  const today = Math.round(callCore<number>('todayTotal', document, clock.today(), now));
  const week = Math.round(callCore<{ total: number }>('weekSheet', document, clock.today(), now).total);
  const last = resumeEntry(document, clock)?.desc ?? '';
  if (!running?.start) return { state: 'stopped', description: '', project: '', start: '', startMs: 0, today, week, last };
  return {
    state: 'running',
    description: running.desc ?? '',
    project: running.project ? callCore<string>('projectName', document, running, 'list') : '',
    start: running.start,
    startMs: callCore<number | null>('instantMs', running.start) ?? 0,
    today,
    week,
    last,
  };
}

export function timerCommands(deps: TimerDeps): Command[] {
  const document = (): VaultDocument => {
    const open = deps.snapshot();
    if (!open) throw new Error('Unlock Sarn Time first');
    return open;
  };

  /** Dispatches; answers the op's toast text, or throws its error message. */
  async function submit(op: string, args: Record<string, unknown>): Promise<string> {
    let failure = '';
    const result = await deps.dispatch(op, args, {
      onError: (error) => {
        failure = error.message;
        deps.fail(error.message);
      },
    });
    if (!result) throw new Error(failure || 'Nothing changed');
    return result.toast?.text ?? 'Done';
  }

  const sleep = deps.sleep ?? ((ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms)));

  /** Lets a start or stop fall after the running entry's first second. */
  async function pastRunningStart(): Promise<void> {
    const open = deps.snapshot();
    const running = open ? runningOf(open) : null;
    if (!running?.start) return;
    const wait = waitPastStart(callCore<number | null>('instantMs', running.start) ?? null, deps.clock.epoch());
    if (wait > 0) await sleep(wait);
  }

  async function start(values: { desc: string; project?: string; tags?: string[] }): Promise<string> {
    await pastRunningStart();
    return submit('time.start', {
      id: `timeentry:${deps.newId()}`,
      at: deps.clock.instant(),
      desc: values.desc,
      ...(values.project ? { project: values.project } : {}),
      tags: values.tags ?? [],
    });
  }

  /** Quick text as the composer reads it: #words name a project or add tags. */
  function startText(text: string): Promise<string> {
    const typed = { desc: text.trim(), project: '', tags: [] as string[] };
    return start(withWords(typed, wordsOf(typed.desc)));
  }

  async function stop(): Promise<string> {
    if (!runningOf(document())) throw new Error(NO_TIMER);
    await pastRunningStart();
    // The state after the wait: the timer it stops is the one running now.
    const running = runningOf(document());
    if (!running) throw new Error(NO_TIMER);
    return submit('time.stop', { id: running.id, at: deps.clock.instant() });
  }

  function toggle(): Promise<string> {
    const open = document();
    if (runningOf(open)) return stop();
    const last = resumeEntry(open, deps.clock);
    return start({ desc: last?.desc ?? '', project: last?.project, tags: last?.tags ?? [] });
  }

  return [
    {
      id: TIMER_COMMANDS.toggle,
      label: 'Start or stop the timer',
      group: 'Workspace',
      key: 'Mod-Shift-s',
      icon: 'timer',
      keywords: 'start stop timer track pause resume',
      run: () => toggle(),
    },
    {
      id: TIMER_COMMANDS.start,
      label: 'Start timer',
      group: 'Workspace',
      palette: false,
      run: (args) => startText(typeof args.text === 'string' ? args.text : ''),
    },
    {
      id: TIMER_COMMANDS.stop,
      label: 'Stop timer',
      group: 'Workspace',
      icon: 'timer',
      keywords: 'stop timer pause',
      disabled: () => {
        const open = deps.snapshot();
        return open && runningOf(open) ? null : NO_TIMER;
      },
      run: () => stop(),
    },
  ];
}
