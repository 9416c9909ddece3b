// Backups: the palette's and Settings' export, and the restore dialog.
import type { RootContext } from './context';
import { rootMessages } from './messages';
import { messageOf } from './notices.svelte';

export interface RestoreForm {
  file: File;
  passphrase: string;
  confirmed: boolean;
}

export class RestoreFlow {
  #ctx: RootContext;
  #open = $state(false);
  #error = $state('');

  constructor(ctx: RootContext) {
    this.#ctx = ctx;
  }

  /** Whether the restore dialog is open. */
  get open(): boolean {
    return this.#open;
  }
  /** The dialog's error. */
  get error(): string {
    return this.#error;
  }

  openDialog(): void {
    this.#error = '';
    this.#open = true;
  }

  close(): void {
    this.#open = false;
    this.#error = '';
  }

  /** The lock screen's button opens the dialog, or closes it when open. */
  toggle(): void {
    if (this.#open) this.#open = false;
    else this.openDialog();
  }

  /** The dialog's form; answers whether the backup was restored. */
  async restore(form: RestoreForm): Promise<boolean> {
    const keeper = this.#ctx.keeper();
    if (!keeper) return false;
    this.#error = '';
    this.#ctx.notices.clearError();
    try {
      const done = await keeper.restore(form);
      if (done) this.#open = false;
      return done;
    } catch (failure) {
      this.#error = messageOf(failure);
      return false;
    }
  }

  /** The palette's "Back up": the notice says the download started; a failure is the error notice. */
  async backup(): Promise<void> {
    const keeper = this.#ctx.keeper();
    if (!keeper) return;
    this.#ctx.notices.clear();
    try {
      await keeper.exportBackup({ notify: true });
    } catch (failure) {
      this.#ctx.notices.fail(messageOf(failure));
    }
  }

  /** Settings' "Export backup"; answers the text Settings shows. */
  async exportFromSettings(): Promise<string> {
    const keeper = this.#ctx.keeper();
    if (!keeper) return '';
    try {
      await keeper.exportBackup();
      return rootMessages.backupStarted;
    } catch (failure) {
      return messageOf(failure);
    }
  }
}
