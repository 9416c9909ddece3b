// Password protection: turning it on from the rail's lock button (which locks
// at its end) or from Settings' switch (which also comes back to Settings
// after the unlock), and turning it off (after the passphrase is typed again).
import type { RootContext } from './context';
import { rootMessages } from './messages';
import { messageOf } from './notices.svelte';

export class ProtectionFlow {
  #ctx: RootContext;

  constructor(ctx: RootContext) {
    this.#ctx = ctx;
  }

  /** The rail's lock button while unprotected: protection on, then the lock. */
  async protectAndLock(): Promise<void> {
    const keeper = this.#ctx.keeper();
    if (!keeper) return;
    this.#ctx.notices.clearError();
    this.#ctx.carry.set({ notice: rootMessages.protectionOn });
    try {
      // Cancelling the prompt changes nothing and carries nothing.
      if (!(await keeper.protectionOn())) this.#ctx.carry.clear();
    } catch (failure) {
      this.#ctx.carry.clear();
      this.#ctx.notices.fail(messageOf(failure) || rootMessages.protectFailed);
    }
  }

  /** Settings' switch; answers the failure text, or '' when it worked. */
  async change(on: boolean): Promise<string> {
    const keeper = this.#ctx.keeper();
    if (!keeper) return rootMessages.protectionChangeFailed;
    // Turning protection on locks and reloads: the lock screen says why, and
    // unlocking comes back to Settings, where the person was.
    if (on) this.#ctx.carry.set({ notice: rootMessages.protectionOn, settings: true });
    try {
      if (on && !(await keeper.protectionOn())) this.#ctx.carry.clear();
      // Turning it off asks for the passphrase first; a cancel changes nothing.
      if (!on) await keeper.protectionOff();
      return '';
    } catch (failure) {
      this.#ctx.carry.clear();
      return messageOf(failure) || rootMessages.protectionChangeFailed;
    }
  }
}
