// Backups: the palette's and Settings' export, and the restore dialog. A
// restore first downloads a copy of the vault it replaces (from the lock
// screen, the locked vault as it is), waits to hear where that copy was
// saved, and the next screen says so.
import type { RootContext } from './context';
import { rootMessages } from './messages';
import { messageOf } from './notices.svelte';

export interface RestoreForm {
  file: File;
  passphrase: string;
  confirmed: boolean;
}

export interface Downloads {
  /** Starts a download. */
  offer(text: string, name: string): void;
  /** Where the download just started was saved; null when unknown. Rejects when it failed. */
  saved(): Promise<string | null>;
}

export class RestoreFlow {
  #ctx: RootContext;
  #downloads: Downloads;
  #open = $state(false);
  #error = $state('');
  /** What the screen after a restore says first. */
  #restored: string | null = null;
  /** Where the copy of the replaced vault went, once it was saved. */
  #copy: string | null = null;

  constructor(ctx: RootContext, downloads: Downloads) {
    this.#ctx = ctx;
    this.#downloads = downloads;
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
    // An open unprotected vault hands its device key on: the restored one opens by itself.
    this.#restored = keeper.unlocked && !keeper.protected ? rootMessages.restored : rootMessages.restoredLocked;
    // A restore over an open vault ends in a reload: the next page says it.
    this.#ctx.carry.set({ notice: this.#restored, replaced: true });
    this.#copy = null;
    try {
      const done = await keeper.restore(form);
      if (done) this.#open = false;
      // From the lock screen nothing reloads: this screen says it.
      if (done && this.#copy !== null) this.#ctx.notices.tell(`${this.#restored} ${this.#copy}`);
      return done;
    } catch (failure) {
      this.#error = messageOf(failure);
      return false;
    } finally {
      this.#restored = null;
      this.#copy = null;
      this.#ctx.carry.clear();
    }
  }

  /**
   * The keeper's downloads. During a restore, the copy of the vault being
   * replaced must be saved before the backup is written over it: this waits
   * for the host's word, fails the restore when the copy failed, and makes
   * the next screen say where the copy went.
   */
  async download(text: string, name: string): Promise<void> {
    this.#downloads.offer(text, name);
    if (this.#restored === null) return;
    const path = await this.#downloads.saved();
    const copy =
      path === null
        ? rootMessages.copyDownloaded.replace('{name}', name)
        : rootMessages.copySaved.replace('{path}', path);
    this.#copy = copy;
    this.#ctx.carry.set({ notice: `${this.#restored} ${copy}` });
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
