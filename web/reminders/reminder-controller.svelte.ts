// The reminders in an open workspace: now and then (and whenever the vault
// changes) reads the facts, asks the rules whether a reminder is due, and
// shows it through the notifications. What was reminded is kept in the
// vault's preferences, so a stretch is never reminded twice, not even after
// a lock or a restart. A reminder whose stretch ended (a timer started, the
// running one stopped) is taken away. Nothing runs while the vault is
// locked: the controller lives only in the open workspace.
import type { AppClock } from '../app/clock';
import type { VaultDocument } from '../engine/types';
import type { NotifyHandle, PageNotifications } from './notifications';
import { reminderFacts } from './reminder-facts';
import {
  dueReminder,
  EMPTY_MEMORY,
  remember,
  REMINDERS_PREF,
  reminderSettings,
  type Reminder,
  type ReminderFacts,
  type ReminderMemory,
  type ReminderSettings,
} from './reminder-model';

export const GIVEN_PREF = 'sarn.reminders.given';

export interface ReminderDeps {
  prefs: { get(key: string): unknown; set(key: string, value: unknown): Promise<void> };
  snapshot(): VaultDocument | null;
  clock: Pick<AppClock, 'epoch' | 'now' | 'today'>;
  notifications: Pick<PageNotifications, 'notify'>;
  /** Reads the facts (the core's answers by default). */
  facts?(document: VaultDocument, clock: ReminderDeps['clock']): ReminderFacts;
}

/** What the last check found: nothing due, one shown, or one held back while the person is away. */
export type ReminderState = 'idle' | 'shown' | 'away';

export function storedMemory(stored: unknown): ReminderMemory {
  const value = (stored && typeof stored === 'object' ? stored : {}) as Record<string, unknown>;
  const done = Array.isArray(value.done) ? value.done.filter((k): k is string => typeof k === 'string').slice(-50) : [];
  const quietOn = typeof value.quietOn === 'string' ? value.quietOn : null;
  return { done, quietOn };
}

/** Whether a shown reminder is still about what is true now. */
export function stillTrue(reminder: Reminder, facts: ReminderFacts): boolean {
  if (reminder.kind === 'idle') return facts.running === null;
  return facts.running !== null && reminder.key === `running|${facts.running.id}`;
}

export class ReminderController {
  #deps: ReminderDeps;
  #state = $state<ReminderState>('idle');
  #open: { reminder: Reminder; handle: NotifyHandle } | null = null;
  #checking = false;

  constructor(deps: ReminderDeps) {
    this.#deps = deps;
  }

  get state(): ReminderState {
    return this.#state;
  }

  get settings(): ReminderSettings {
    return reminderSettings(this.#deps.prefs.get(REMINDERS_PREF));
  }

  #memory(): ReminderMemory {
    return storedMemory(this.#deps.prefs.get(GIVEN_PREF) ?? EMPTY_MEMORY);
  }

  async #keep(memory: ReminderMemory): Promise<void> {
    await this.#deps.prefs.set(GIVEN_PREF, { done: [...memory.done], quietOn: memory.quietOn });
  }

  /** Looks once: takes away a reminder that no longer holds, and shows one that is due. */
  async check(): Promise<void> {
    if (this.#checking) return;
    const document = this.#deps.snapshot();
    if (!document) return;
    this.#checking = true;
    try {
      const read = this.#deps.facts ?? reminderFacts;
      const facts = read(document, this.#deps.clock);
      const open = this.#open;
      if (open) {
        if (stillTrue(open.reminder, facts)) return;
        this.#open = null;
        await open.handle.close();
      }
      const reminder = dueReminder(this.settings, facts, this.#memory(), this.#deps.clock.now());
      if (!reminder) {
        this.#state = this.#open ? 'shown' : 'idle';
        return;
      }
      const handle = await this.#deps.notifications.notify({
        title: reminder.title,
        body: reminder.body,
        actions: reminder.actions,
        unlessAway: true,
      });
      if (handle.where === 'away') {
        // Asked again at the next look, once the person is back.
        this.#state = 'away';
        return;
      }
      this.#open = { reminder, handle };
      this.#state = 'shown';
      await this.#keep(remember(this.#memory(), reminder, facts.today));
      void handle.chosen.then(async (action) => {
        if (this.#open?.reminder === reminder) {
          this.#open = null;
          this.#state = 'idle';
        }
        if (action) await this.#keep(remember(this.#memory(), reminder, facts.today, action));
      });
    } catch {
      // The core or the host could not answer: the next look tries again.
    } finally {
      this.#checking = false;
    }
  }

  async setSettings(next: ReminderSettings): Promise<void> {
    await this.#deps.prefs.set(REMINDERS_PREF, next);
    await this.check();
  }

  /** Takes away what is shown (the workspace closes). */
  async dispose(): Promise<void> {
    const open = this.#open;
    this.#open = null;
    await open?.handle.close();
  }
}
