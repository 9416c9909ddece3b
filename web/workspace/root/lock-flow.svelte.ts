// Locking: the lock command, the shortcut, automatic locking after idle time
// and when the page is hidden, and the curtain that covers the workspace
// while it saves (or says why it could not).
import type { RootContext } from './context';
import { IdleClock } from './idle-clock';
import { rootMessages } from './messages';
import { messageOf } from './notices.svelte';

export interface LockHooks {
  /** Whether the workspace is shown (a vault is open). */
  unlocked(): boolean;
  /** Clears the lock screen's passphrase fields. */
  clearFields(): void;
  /** Cancels an open password prompt. */
  cancelPrompt(): void;
}

export class LockFlow {
  #ctx: RootContext;
  #hooks: LockHooks;
  #locking = $state(false);
  #failure = $state('');
  // Set when the failed save can never succeed (another window won).
  #unsavable = $state(false);
  readonly idle: IdleClock;

  constructor(ctx: RootContext, hooks: LockHooks, idle: IdleClock = new IdleClock()) {
    this.#ctx = ctx;
    this.#hooks = hooks;
    this.idle = idle;
  }

  /** The curtain is up: saving before the lock, or its failure. */
  get locking(): boolean {
    return this.#locking;
  }
  /** Why saving before the lock failed; '' while it saves. */
  get failure(): string {
    return this.#failure;
  }
  get unsavable(): boolean {
    return this.#unsavable;
  }

  /** Saves the workspace (unless told not to), forgets the key and reloads. */
  async lock(options: { flush?: boolean } = {}): Promise<void> {
    if (this.#locking) return;
    const keeper = this.#ctx.keeper();
    if (!this.#hooks.unlocked() || !keeper) {
      this.#hooks.clearFields();
      return;
    }
    this.#locking = true;
    // A plain lock carries nothing to the lock screen.
    this.#ctx.carry.clear();
    this.#failure = '';
    this.#ctx.notices.clearError();
    this.#hooks.cancelPrompt();
    try {
      await keeper.lock(options);
      this.#hooks.clearFields();
    } catch (failure) {
      this.#failure = messageOf(failure) || rootMessages.lockFlushFailed;
      this.#unsavable = await keeper.changedElsewhere();
    }
  }

  /** Takes the curtain down after a failed save: the draft is still there. */
  returnToDraft(): void {
    this.#locking = false;
    this.#failure = '';
    this.#unsavable = false;
  }

  /**
   * The way out after a failed save: locks without saving (nothing is
   * written); the lock screen says what was not saved.
   */
  async lockWithoutSaving(): Promise<void> {
    const keeper = this.#ctx.keeper();
    if (!keeper) return;
    this.#ctx.carry.set({ notice: this.#unsavable ? rootMessages.lockedUnsaved : rootMessages.lockedUnsavedFailed });
    await keeper.lock({ flush: false });
  }

  /** A pointer or key press. */
  activity(): void {
    this.idle.touch();
  }

  /** Runs every second: locks a protected vault left idle for five minutes. */
  tick(): void {
    const keeper = this.#ctx.keeper();
    if (keeper?.protected && this.#hooks.unlocked() && !this.#locking && this.idle.due()) void this.lock();
  }

  /** The page is left: a protected vault locks. */
  left(): void {
    if (this.#ctx.keeper()?.protected ?? true) void this.lock();
  }

  /** The document was hidden: a protected vault locks, an open one saves. */
  hidden(): void {
    if (this.#ctx.keeper()?.protected ?? true) {
      void this.lock();
      return;
    }
    const workspace = this.#ctx.workspace();
    if (!this.#hooks.unlocked() || !workspace) return;
    workspace.flush().catch((failure: unknown) => {
      this.#ctx.notices.fail(messageOf(failure) || rootMessages.hiddenFlushFailed);
    });
  }
}
