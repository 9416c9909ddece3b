// The reminders in an open workspace: now and then (and whenever the vault
// changes) asks the core whether a reminder is due and shows it through the
// notifications. What was reminded is kept in the vault's preferences, so a
// stretch is never reminded twice, not even after a lock or a restart. A
// reminder whose stretch ended (a timer started, the running one stopped) is
// taken away. Nothing runs while the vault is locked: the controller lives
// only in the open workspace.
import type { AppClock } from '../app/clock';
import type { VaultDocument } from '../engine/types';
import type { NotifyHandle, PageNotifications } from './notifications';
import {
  GIVEN_PREF,
  lookForReminder,
  remember,
  REMINDERS_PREF,
  storedMemory,
  type Reminder,
  type ReminderLook,
  type ReminderMemory,
} from './reminder-model';

export interface ReminderDeps {
  prefs: { get(key: string): unknown; set(key: string, value: unknown): Promise<void> };
  snapshot(): VaultDocument | null;
  clock: Pick<AppClock, 'instant' | 'today'>;
  notifications: Pick<PageNotifications, 'notify'>;
  /** Asks the rules (the core's `workReminder` by default). */
  look?: typeof lookForReminder;
}

/** What the last look found: nothing due, one shown, or one held back while the person is away. */
export type ReminderState = 'idle' | 'shown' | 'away';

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

  #memory(): ReminderMemory {
    return storedMemory(this.#deps.prefs.get(GIVEN_PREF));
  }

  async #keep(memory: ReminderMemory): Promise<void> {
    await this.#deps.prefs.set(GIVEN_PREF, memory);
  }

  /** Looks once: takes away a reminder that no longer holds, and shows one that is due. */
  async check(): Promise<void> {
    if (this.#checking) return;
    const document = this.#deps.snapshot();
    if (!document) return;
    this.#checking = true;
    try {
      const look = this.#deps.look ?? lookForReminder;
      const today = this.#deps.clock.today();
      const open = this.#open;
      const answer: ReminderLook = look(
        document,
        this.#deps.clock.instant(),
        this.#deps.prefs.get(REMINDERS_PREF),
        this.#memory(),
        open ? { kind: open.reminder.kind, key: open.reminder.key } : null,
      );
      if (open) {
        if (answer.holds) return;
        this.#open = null;
        await open.handle.close();
      }
      const reminder = answer.due;
      if (!reminder) {
        this.#state = 'idle';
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
      await this.#keep(remember(this.#memory(), reminder, today));
      void handle.chosen.then(async (action) => {
        if (this.#open?.reminder === reminder) {
          this.#open = null;
          this.#state = 'idle';
        }
        if (action) await this.#keep(remember(this.#memory(), reminder, today, action));
      });
    } catch {
      // The core or the host could not answer: the next look tries again.
    } finally {
      this.#checking = false;
    }
  }

  /** Takes away what is shown (the workspace closes). */
  async dispose(): Promise<void> {
    const open = this.#open;
    this.#open = null;
    await open?.handle.close();
  }
}
