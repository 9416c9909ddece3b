// Away time in an open workspace: asks the host for the absences it noticed,
// shows one question at a time and answers it through the page's normal
// dispatch (`time.idle`), then tells the host the absence is dealt with. The
// host keeps an absence until then, so one noticed while the vault was locked
// or the page reloading is asked about once the workspace is open again.
import type { OpResult } from '../../engine/types';
import type { DesktopHost } from '../desktop/host';
import {
  AWAY_COMMAND,
  AWAY_EVENT,
  AWAY_PREF,
  awayMinutes,
  awayQuestion,
  type AwayChoice,
  type AwayPending,
  type AwayQuestion,
  type RunningTimer,
} from './away-model';

export interface AwayDeps {
  host: DesktopHost | null;
  prefs: { get(key: string): unknown; set(key: string, value: unknown): Promise<void> };
  dispatch(op: string, args: Record<string, unknown>): Promise<OpResult | undefined>;
  /** The running entry in the open vault, or null. */
  running(): RunningTimer | null;
  instantMs(instant: string): number | null;
}

export class AwayController {
  #deps: AwayDeps;
  #question = $state.raw<AwayQuestion | null>(null);
  #status = $state.raw<Pick<AwayPending, 'detection' | 'session'> | null>(null);
  #busy = $state(false);
  #again = false;
  #stop: (() => void) | null = null;

  constructor(deps: AwayDeps) {
    this.#deps = deps;
  }

  get question(): AwayQuestion | null {
    return this.#question;
  }
  /** What the host detects with, once it has answered (null without a host). */
  get status(): Pick<AwayPending, 'detection' | 'session'> | null {
    return this.#status;
  }
  get busy(): boolean {
    return this.#busy;
  }
  get minutes(): number {
    return awayMinutes(this.#deps.prefs.get(AWAY_PREF));
  }

  /** Follows the host's news until the returned function is called. */
  start(): () => void {
    this.#stop = this.#deps.host?.listen(AWAY_EVENT, () => void this.refresh()) ?? null;
    void this.refresh();
    return () => {
      this.#stop?.();
      this.#stop = null;
    };
  }

  /** Asks the host what is pending and shows the first question, if any. */
  async refresh(): Promise<void> {
    const host = this.#deps.host;
    if (!host) return;
    if (this.#question || this.#busy) {
      this.#again = true;
      return;
    }
    this.#busy = true;
    try {
      const pending = await host.invoke<AwayPending>(AWAY_COMMAND, { action: 'pending', minutes: this.minutes });
      this.#status = { detection: pending.detection, session: pending.session };
      const done: number[] = [];
      for (const interval of pending.intervals) {
        const question = awayQuestion(interval, this.#deps.running(), this.#deps.instantMs);
        if (question) {
          this.#question = question;
          break;
        }
        done.push(interval.id);
      }
      if (done.length > 0) await this.#acknowledge(done);
    } catch {
      // A host that cannot answer detects nothing.
      this.#status = null;
    } finally {
      this.#busy = false;
    }
  }

  /** Answers the open question; Escape answers `keep`. */
  async answer(choice: AwayChoice): Promise<void> {
    const question = this.#question;
    if (!question || this.#busy) return;
    this.#busy = true;
    try {
      if (choice !== 'keep') {
        const result = await this.#deps.dispatch('time.idle', {
          id: question.entryId,
          gapFrom: question.gapFrom,
          gapTo: question.gapTo,
          choice,
        });
        // A failed save keeps the question open; a timer that moved on has
        // nothing left to ask about.
        const stillAsked = awayQuestion(question.interval, this.#deps.running(), this.#deps.instantMs);
        if (!result && stillAsked?.entryId === question.entryId) return;
      }
      await this.#acknowledge([question.interval.id]);
      this.#question = null;
    } finally {
      this.#busy = false;
    }
    if (this.#again || this.#question === null) {
      this.#again = false;
      await this.refresh();
    }
  }

  /** Sets the threshold (0: off) in the vault and tells the host. */
  async setMinutes(minutes: number): Promise<void> {
    await this.#deps.prefs.set(AWAY_PREF, minutes);
    await this.refresh();
  }

  async #acknowledge(ids: number[]): Promise<void> {
    try {
      await this.#deps.host?.invoke(AWAY_COMMAND, { action: 'acknowledge', ids });
    } catch {
      // Asked again next time.
    }
  }
}
