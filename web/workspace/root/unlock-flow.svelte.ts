// Opening: start-up (the database, the core and the automatic open), the lock
// screen's form, and the retry when a page hidden during the automatic open
// shows again.
import type { VaultEngine } from '../../engine/engine';
import type { VaultDocument } from '../../engine/types';
import { keeperMessages, type EarlyRead, type VaultKeeper } from '../../store/keeper.svelte';
import type { RootContext } from './context';
import { rootMessages } from './messages';
import { messageOf } from './notices.svelte';

export interface OpenSources {
  openDb(): Promise<IDBDatabase>;
  /** Reads and decrypts the stored vault while the core loads. */
  readEarly(db: IDBDatabase): Promise<EarlyRead | null>;
  loadEngine(): Promise<VaultEngine>;
  makeKeeper(db: IDBDatabase, engine: VaultEngine): VaultKeeper;
  readDeviceAccess(db: IDBDatabase): Promise<unknown>;
  /** A vault opened: the root applies its theme and asks for persistent storage. */
  opened(document: VaultDocument): void;
}

export class UnlockFlow {
  #ctx: RootContext;
  #sources: OpenSources;
  #opening = $state(true);
  #storageReady = $state(false);
  #keeper = $state.raw<VaultKeeper | null>(null);
  #engine = $state.raw<VaultEngine | null>(null);
  #document = $state.raw<VaultDocument | null>(null);
  #database: IDBDatabase | null = null;
  passphrase = $state('');
  repeat = $state('');

  constructor(ctx: RootContext, sources: OpenSources) {
    this.#ctx = ctx;
    this.#sources = sources;
  }

  get opening(): boolean {
    return this.#opening;
  }
  get storageReady(): boolean {
    return this.#storageReady;
  }
  get keeper(): VaultKeeper | null {
    return this.#keeper;
  }
  get engine(): VaultEngine | null {
    return this.#engine;
  }
  /** The open vault document, once unlocked. */
  get document(): VaultDocument | null {
    return this.#document;
  }
  get unlocked(): boolean {
    return (this.#keeper?.unlocked ?? false) && this.#document !== null;
  }

  clearFields(): void {
    this.passphrase = '';
    this.repeat = '';
  }

  /** Opens the database while the core loads, then opens the vault automatically when it can. */
  async start(alive: () => boolean): Promise<void> {
    const notices = this.#ctx.notices;
    // The database opens while the core loads; a failure of either is told in that order.
    const databaseOpening = this.#sources.openDb();
    databaseOpening.catch(() => undefined);
    // The stored vault is read and decrypted meanwhile too: only the core's check of it waits for the core.
    const earlyReading = databaseOpening.then((db) => this.#sources.readEarly(db), () => null);
    let engine: VaultEngine;
    try {
      engine = await this.#sources.loadEngine();
      this.#engine = engine;
    } catch {
      this.#opening = false;
      notices.fail(rootMessages.coreFailed);
      void databaseOpening.then((unused) => unused.close(), () => undefined);
      return;
    }
    let keeper: VaultKeeper;
    try {
      this.#database = await databaseOpening;
      if (!alive()) return;
      keeper = this.#sources.makeKeeper(this.#database, engine);
      await keeper.probe();
      this.#keeper = keeper;
    } catch {
      this.#opening = false;
      notices.fail(rootMessages.cannotRead);
      return;
    }
    this.#storageReady = true;
    await this.openAutomatically(alive, await earlyReading);
    this.#opening = false;
  }

  /**
   * The automatic open of start-up: with the device key, or creating the first
   * vault. `early` is what start-up read while the core loaded; a later retry
   * reads afresh.
   */
  async openAutomatically(alive: () => boolean, early: EarlyRead | null = null): Promise<void> {
    const keeper = this.#keeper;
    const database = this.#database;
    if (!keeper || !database) return;
    try {
      if (!keeper.exists || (early ? early.access : await this.#sources.readDeviceAccess(database)) !== null) {
        const document = await keeper.open({ early });
        if (document && alive()) this.#unlockWith(document);
      }
    } catch (failure) {
      // A stored device key that no longer fits just means the passphrase is needed.
      if (messageOf(failure) !== keeperMessages.needsPassphrase) {
        this.#ctx.notices.fail(
          keeper.exists ? rootMessages.cannotUnlock : messageOf(failure) || rootMessages.cannotCreate,
        );
      }
    }
  }

  /** The page shows again: an automatic open that hiding the page interrupted is tried again. */
  shown(alive: () => boolean, locking: boolean): void {
    const keeper = this.#keeper;
    if (keeper && !this.unlocked && !keeper.busy && !locking && !this.#opening && this.#ctx.notices.error === '') {
      void this.openAutomatically(alive);
    }
  }

  /** The lock screen's form: unlocks, or creates the first vault. Answers whether it opened. */
  async submit(): Promise<boolean> {
    const keeper = this.#keeper;
    if (!keeper || keeper.busy) return false;
    const typed = this.passphrase;
    const again = this.repeat;
    const exists = keeper.exists;
    this.#ctx.notices.clear();
    try {
      const document = await keeper.open(exists ? { passphrase: typed } : { passphrase: typed, repeat: again });
      if (!document) return false;
      this.#unlockWith(document);
      return true;
    } catch (failure) {
      this.#ctx.notices.fail(exists ? rootMessages.cannotUnlock : messageOf(failure) || rootMessages.cannotCreate);
      return false;
    } finally {
      this.clearFields();
    }
  }

  close(): void {
    this.#database?.close();
  }

  #unlockWith(document: VaultDocument): void {
    this.#sources.opened(document);
    this.#document = document;
    this.clearFields();
  }
}
