// The vault keeper: opening, creating, locking and re-keying the sealed vault,
// and the backup export and restore procedures. It holds the key (a
// non-extractable key object) and the mark of the sealed vault it last read or
// wrote (never the sealed vault itself); the application root drives it and
// shows its failures.
import type { DocumentBytes, DocumentRules, VolumeIndexEntry, VolumeRules } from '../engine/engine';
import type { VaultDocument } from '../engine/types';
import {
  BACKUP_MAX_BYTES,
  CURRENT_PART,
  DamagedBackup,
  backupFileName,
  backupMessages,
  backupOfParts,
  isDamagedFile,
  keptVaultText,
  partsOfBackup,
  type BackupPart,
} from './backup';
import {
  hasCurrent,
  markOf,
  messages as storeMessages,
  readCurrent,
  readDeviceAccess,
  readMark,
  readVolume,
  readVolumeKeys,
  readVolumeMarks,
  VOLUME_PREFIX,
  setDeviceAccess,
  vaultMark,
  writeCurrent,
  readKept,
  writeKept,
  type Alongside,
  type KeptValues,
  type DeviceAccess,
  type SealedValue,
  type VaultMark,
  type VolumeParts,
} from './db';
import { volumeMessages, type StoredVolumeWrite, type VolumeStore } from './volumes';
import {
  PASSPHRASE_MAX,
  UnsealError,
  checkDecrypted,
  decryptVault,
  deriveVaultKey,
  envelopeText,
  newPassphraseKey,
  opensWith,
  parseEnvelope,
  readStoredEnvelope,
  sealBytes,
  sealDocument,
  sealVault,
  storedEnvelope,
  unsealVault,
  type Decrypted,
} from './envelope';

export const keeperMessages = {
  mismatch: 'Passphrases do not match',
  locked: 'Vault is locked',
  rekeyConflict: 'Another window changed this vault. Reopen it and try again.',
  restoreConflict: 'Another window changed this vault. Reopen before restoring.',
  unlockFirst: 'Unlock the current vault before replacing it',
  needsPassphrase: 'This vault needs its passphrase',
  turnOn: 'Turn on password protection',
  turnOff: 'Turn off password protection',
  wrongPassphrase: 'That passphrase does not open this vault. Protection stays on.',
} as const;

/** What the password prompt asks for: a new passphrase (twice), or the vault's own. */
export type PromptKind = 'new' | 'current';

export interface KeeperHooks {
  /** Saves every pending edit of the workspace and waits for the store to be idle. */
  flush(): Promise<void>;
  /** The password prompt; answers the typed passphrase, or null when cancelled. */
  prompt(title: string, kind?: PromptKind): Promise<string | null>;
  /** Reloads the page (drops every decrypted value it held). */
  reload(): void;
  /** Whether the document is hidden now. */
  hidden(): boolean;
  /** Shows a notice. */
  notice(text: string): void;
  /** Offers a file download; may wait until the file is saved, and fail when it was not. */
  download(text: string, name: string): void | Promise<void>;
}

export interface OpenRequest {
  /** Absent for the automatic open at start-up. */
  passphrase?: string;
  /** The repeat field, when creating a vault from the lock screen. */
  repeat?: string;
  /** For the automatic open at start-up: what `readEarly` read while the core loaded. */
  early?: EarlyRead | null;
}

/** A value kept with the vault, sealed with AES-GCM under the vault's key. */
interface SealedKept {
  sealedKept: 1;
  iv: Uint8Array;
  data: ArrayBuffer;
}

function isSealedKept(value: unknown): value is SealedKept {
  return typeof value === 'object' && value !== null && (value as Partial<SealedKept>).sealedKept === 1;
}

async function sealKept(value: unknown, key: CryptoKey): Promise<SealedKept> {
  const iv = crypto.getRandomValues(new Uint8Array(12));
  const plain = new TextEncoder().encode(JSON.stringify(value));
  return { sealedKept: 1, iv, data: await crypto.subtle.encrypt({ name: 'AES-GCM', iv }, key, plain) };
}

/** The opened value, or null when it was sealed under another key (a restored or re-keyed vault). */
async function openKept(value: SealedKept, key: CryptoKey): Promise<unknown> {
  try {
    const plain = await crypto.subtle.decrypt({ name: 'AES-GCM', iv: value.iv as Uint8Array<ArrayBuffer> }, key, value.data);
    return JSON.parse(new TextDecoder().decode(plain)) as unknown;
  } catch {
    return null;
  }
}

/**
 * The stored vault read at start-up before the core has loaded: the sealed
 * vault, the device access, and the document decrypted with that access when
 * it fits. Only the core's check is left for the open.
 */
export interface EarlyRead {
  sealed: SealedValue;
  access: DeviceAccess | null;
  decrypted: Decrypted | null;
}

/**
 * Reads and decrypts what the automatic open needs, without the core. Any
 * failure leaves the part out, and the open then does that step itself and
 * meets the failure there, told as it always is. Null when no vault is stored
 * yet: the open reads again, since another window may create one meanwhile.
 */
export async function readEarly(db: IDBDatabase, kind: string): Promise<EarlyRead | null> {
  let sealed: SealedValue | null;
  let access: DeviceAccess | null;
  try {
    [sealed, access] = await Promise.all([readCurrent(db), readDeviceAccess(db)]);
  } catch {
    return null;
  }
  if (sealed === null) return null;
  let decrypted: Decrypted | null = null;
  if (access !== null) {
    try {
      const envelope = readStoredEnvelope(sealed, kind);
      if (envelope.salt === access.salt) decrypted = await decryptVault(envelope, access.key);
    } catch {
      decrypted = null;
    }
  }
  return { sealed, access, decrypted };
}

export interface RestoreRequest {
  file: Blob;
  passphrase: string;
  confirmed: boolean;
}

/** 32 random bytes as 64 lower-case hexadecimal digits. */
function randomPassphrase(): string {
  const bytes = crypto.getRandomValues(new Uint8Array(32));
  return Array.from(bytes, (byte) => byte.toString(16).padStart(2, '0')).join('');
}

export class VaultKeeper {
  readonly kind: string;
  #db: IDBDatabase;
  #rules: DocumentRules & { volumes?: VolumeRules };
  #hooks: KeeperHooks;

  #busy = $state(false);
  #exists = $state(false);
  #protected = $state(false);
  #unlocked = $state(false);

  #key: CryptoKey | null = null;
  #salt: string | null = null;
  #mark: VaultMark | null = null;
  #legacy: SealedValue | null = null;
  #generation = 0;
  // The mark of every sealed volume as this window last read or wrote it.
  #volumeMarks = new Map<string, string>();

  constructor(db: IDBDatabase, rules: DocumentRules & { volumes?: VolumeRules }, hooks: KeeperHooks, kind = 'time') {
    this.#db = db;
    this.#rules = rules;
    this.#hooks = hooks;
    this.kind = kind;
    Object.assign(this.saveVault, { volumes: this.volumes, kept: this.kept });
  }

  get busy(): boolean {
    return this.#busy;
  }
  /** Whether a sealed vault is stored. */
  get exists(): boolean {
    return this.#exists;
  }
  get protected(): boolean {
    return this.#protected;
  }
  /** Whether a key is held. */
  get unlocked(): boolean {
    return this.#unlocked;
  }

  /** Reads whether a vault is stored (for the lock screen's wording). */
  async probe(): Promise<boolean> {
    this.#exists = await hasCurrent(this.#db);
    return this.#exists;
  }

  /**
   * Opens the stored vault, or creates one when none exists. Without a
   * passphrase this is the automatic open of start-up: it uses the stored
   * device access, or creates an unprotected vault. Answers the open
   * document, or null when a lock or a newer open overtook this one (or the
   * page was hidden meanwhile): then nothing was unlocked.
   */
  async open(request: OpenRequest = {}): Promise<VaultDocument | null> {
    this.#busy = true;
    const generation = ++this.#generation;
    const automatic = request.passphrase === undefined;
    const current = () => generation === this.#generation && !this.#hooks.hidden();
    const early = automatic ? (request.early ?? null) : null;
    try {
      const sealed = early ? early.sealed : await readCurrent(this.#db);
      if (sealed !== null) {
        this.#exists = true;
        const envelope = readStoredEnvelope(sealed, this.kind);
        const access = automatic ? (early ? early.access : await readDeviceAccess(this.#db)) : null;
        let key: CryptoKey;
        if (access && access.salt === envelope.salt) {
          key = access.key;
        } else {
          const passphrase = request.passphrase ?? '';
          if (automatic) throw new Error(keeperMessages.needsPassphrase);
          if (passphrase.length === 0 || passphrase.length > PASSPHRASE_MAX) throw new UnsealError();
          key = await deriveVaultKey(passphrase, envelope.salt);
        }
        // Unsealing checked the document; only a legacy one still needs opening (migration).
        const decrypted =
          early?.decrypted && key === early.access?.key
            ? checkDecrypted(early.decrypted, envelope.app, this.#rules)
            : await unsealVault(envelope, key, this.#rules);
        const document = decrypted.version === 1 ? this.#rules.openVault(decrypted, this.kind) : decrypted;
        const volumeMarks = await readVolumeMarks(this.#db);
        if (!current()) return null;
        this.#volumeMarks = volumeMarks;
        this.#protected = access === null;
        this.#hold(key, envelope.salt, vaultMark(sealed));
        this.#legacy = decrypted.version === 1 ? sealed : null;
        return document;
      }

      if (!automatic && request.passphrase !== request.repeat) throw new Error(keeperMessages.mismatch);
      const passphrase = request.passphrase ?? randomPassphrase();
      const { key, salt } = await newPassphraseKey(passphrase);
      const document = this.#rules.seedVault();
      const created = await sealVault(document, key, salt, this.kind, this.#rules);
      await writeCurrent(this.#db, null, created, null, automatic ? { key, salt } : null);
      this.#protected = !automatic;
      this.#exists = true;
      this.#mark = vaultMark(created);
      this.#volumeMarks = new Map();
      if (!current()) return null;
      this.#hold(key, salt, this.#mark);
      this.#legacy = null;
      return document;
    } catch (error) {
      // A failed open that a newer open overtook must not drop that one's key.
      if (generation === this.#generation) this.#forget();
      throw error;
    } finally {
      this.#busy = false;
    }
  }

  /**
   * The root's save function: seals a validated document with the held key
   * and stores it with a compare-and-swap against the last known vault.
   */
  saveVault = async (document: DocumentBytes, also?: Alongside): Promise<void> => {
    const key = this.#key;
    const salt = this.#salt;
    if (!key || salt === null) throw new Error(keeperMessages.locked);
    // What the write expects is taken before sealing: a re-key, restore or
    // lock that lands while this save seals must make it fail, never let it
    // store the old document under the old key.
    const expected = this.#mark;
    const legacy = this.#legacy;
    const sealed = await sealDocument(document, key, salt, this.kind);
    if (this.#key !== key || this.#salt !== salt) throw new Error(keeperMessages.locked);
    if (this.#mark !== expected) throw new Error(storeMessages.conflict);
    await writeCurrent(this.#db, expected, sealed, legacy, undefined, { also });
    this.#mark = vaultMark(sealed);
    this.#legacy = null;
  };

  /**
   * Seals and stores a live document with volumes, all in one transaction:
   * each volume after its own compare-and-swap against what this window
   * last read or wrote of it, and the live document after its own. Any
   * failure stores nothing.
   */
  saveVolumeWrite = async (write: StoredVolumeWrite): Promise<void> => {
    const key = this.#key;
    const salt = this.#salt;
    if (!key || salt === null) throw new Error(keeperMessages.locked);
    const expected = this.#mark;
    const legacy = this.#legacy;
    const marks = this.#volumeMarks;
    const written = new Set(write.volumes.map((part) => part.key));
    const sealedLive = await sealDocument(write.live, key, salt, this.kind);
    const puts = [];
    for (const part of write.volumes) {
      puts.push({
        key: part.key,
        expected: marks.get(part.key) ?? null,
        sealed: await sealDocument(part.document, key, salt, this.kind),
      });
    }
    const parts: VolumeParts = {
      puts,
      removed: write.removed.filter((name) => !written.has(name)).map((name) => ({ key: name, expected: marks.get(name) ?? null })),
    };
    if (this.#key !== key || this.#salt !== salt) throw new Error(keeperMessages.locked);
    if (this.#mark !== expected || this.#volumeMarks !== marks) throw new Error(storeMessages.conflict);
    await writeCurrent(this.#db, expected, sealedLive, legacy, undefined, { ...parts, also: write.also });
    const next = new Map(marks);
    for (const part of puts) next.set(part.key, markOf(part.sealed));
    for (const part of parts.removed ?? []) next.delete(part.key);
    this.#volumeMarks = next;
    this.#mark = vaultMark(sealedLive);
    this.#legacy = null;
  };

  /**
   * Decrypts and parses the sealed volume `key`, when it is still the one
   * this window knows. A volume that cannot be read is refused with a
   * message naming it; nothing else is touched.
   */
  openVolume = async (name: string): Promise<VaultDocument> => {
    const key = this.#key;
    if (!key) throw new Error(keeperMessages.locked);
    const stored = await readVolume(this.#db, name);
    if (stored === null) throw new Error(volumeMessages.missing(name));
    const known = this.#volumeMarks.get(name);
    if (known !== undefined && known !== stored.mark) throw new Error(storeMessages.conflict);
    try {
      const envelope = readStoredEnvelope(stored.sealed, this.kind);
      if (envelope.salt !== this.#salt) throw new Error(volumeMessages.damaged(name));
      return (await decryptVault(envelope, key)).document;
    } catch {
      throw new Error(volumeMessages.damaged(name));
    }
  };

  /** What the backend uses to read and write volumes. */
  /** Values kept with the vault outside its writes (syncing's pending changes). */
  readonly kept: KeptValues = {
    read: async (key) => {
      this.#keptKeys.add(key);
      const key_ = this.#key;
      const value = await readKept(this.#db, key);
      if (!isSealedKept(value)) {
        // Kept in the clear by an earlier version: sealed once it is read.
        if (value !== null && key_) await writeKept(this.#db, key, await sealKept(value, key_));
        return value;
      }
      if (!key_) throw new Error(keeperMessages.locked);
      return openKept(value, key_);
    },
    write: async (key, value) => {
      const sealed = await this.kept.seal(key, value);
      await writeKept(this.#db, key, sealed);
    },
    seal: (key, value) => {
      this.#keptKeys.add(key);
      if (!this.#key) throw new Error(keeperMessages.locked);
      return sealKept(value, this.#key);
    },
  };

  // The keys of sealed values kept with the vault: sealed again when the key changes.
  #keptKeys = new Set<string>();

  /** The kept values sealed under `from`, sealed again under `to` (for a re-key's write). */
  async #resealedKept(from: CryptoKey, to: CryptoKey): Promise<Alongside> {
    const out: [string, unknown][] = [];
    for (const name of this.#keptKeys) {
      const value = await readKept(this.#db, name);
      if (!isSealedKept(value)) continue;
      const opened = await openKept(value, from);
      if (opened !== null) out.push([name, await sealKept(opened, to)]);
    }
    return out;
  }

  readonly volumes: VolumeStore = {
    open: (name) => this.openVolume(name),
    save: (write) => this.saveVolumeWrite(write),
  };

  /** The stored vault, when it is still the one this window last read or wrote. */
  async #readOwn(conflict: string): Promise<SealedValue> {
    const stored = await readCurrent(this.#db);
    if (stored === null || this.#mark === null || markOf(stored) !== this.#mark.mark) throw new Error(conflict);
    return stored;
  }

  /**
   * Whether another writer changed the stored vault since this window last
   * read or wrote it. Then nothing this window holds can be saved any more.
   */
  async changedElsewhere(): Promise<boolean> {
    if (this.#mark === null) return false;
    try {
      return (await readMark(this.#db)) !== this.#mark.mark;
    } catch {
      return false;
    }
  }

  /** Locks: flushes (unless told not to), forgets the key and reloads the page. */
  async lock(options: { flush?: boolean } = {}): Promise<void> {
    this.#generation += 1;
    if (options.flush ?? true) await this.#hooks.flush();
    this.#forget();
    this.#hooks.reload();
  }

  /**
   * Keeps the key on this device so the vault opens without asking, once the
   * vault's passphrase was typed again: whoever finds the window open cannot
   * take the protection away. Answers false when the prompt was cancelled
   * (nothing changed).
   */
  async protectionOff(): Promise<boolean> {
    if (!this.#key || this.#salt === null || this.#mark === null) throw new Error(keeperMessages.locked);
    const passphrase = await this.#hooks.prompt(keeperMessages.turnOff, 'current');
    if (passphrase === null) return false;
    this.#busy = true;
    try {
      const key = this.#key;
      const salt = this.#salt;
      if (!key || salt === null) throw new Error(keeperMessages.locked);
      await this.#hooks.flush();
      const stored = await this.#readOwn(storeMessages.accessConflict);
      if (!(await this.#passphraseOpens(passphrase, stored))) throw new Error(keeperMessages.wrongPassphrase);
      await setDeviceAccess(this.#db, this.#mark, { key, salt });
      this.#protected = false;
      return true;
    } finally {
      this.#busy = false;
    }
  }

  /** Whether `passphrase` opens the stored vault (decrypting proves it; nothing is kept). */
  async #passphraseOpens(passphrase: string, stored: SealedValue): Promise<boolean> {
    if (passphrase.length === 0 || passphrase.length > PASSPHRASE_MAX) return false;
    const envelope = readStoredEnvelope(stored, this.kind);
    return opensWith(envelope, await deriveVaultKey(passphrase, envelope.salt));
  }

  /**
   * Re-keys the vault under a new passphrase, deletes the device access and
   * locks. Answers false when the prompt was cancelled (nothing changed).
   */
  async protectionOn(): Promise<boolean> {
    if (!this.#key || this.#mark === null) throw new Error(keeperMessages.locked);
    const passphrase = await this.#hooks.prompt(keeperMessages.turnOn);
    if (passphrase === null) return false;
    this.#busy = true;
    try {
      await this.#hooks.flush();
      const stored = await this.#readOwn(keeperMessages.rekeyConflict);
      if (!this.#key) throw new Error(keeperMessages.rekeyConflict);
      const next = await newPassphraseKey(passphrase);
      const document = await unsealVault(readStoredEnvelope(stored, this.kind), this.#key, this.#rules);
      const sealed = await sealVault(document, next.key, next.salt, this.kind, this.#rules);
      // Every volume is sealed again under the new key, in the same write.
      const { parts, marks } = await this.#resealedVolumes(this.#key, next.key, next.salt);
      const also = await this.#resealedKept(this.#key, next.key);
      await writeCurrent(this.#db, stored, sealed, this.#legacy, null, { ...parts, also });
      this.#volumeMarks = marks;
      this.#hold(next.key, next.salt, vaultMark(sealed));
      this.#legacy = null;
      this.#protected = true;
      await this.lock({ flush: false });
      return true;
    } finally {
      this.#busy = false;
    }
  }

  /**
   * The stored volumes, when they are still the ones this window last read
   * or wrote (the same keys, each with the same mark).
   */
  async #storedVolumes(conflict: string): Promise<{ name: string; sealed: SealedValue }[]> {
    const keys = (await readVolumeKeys(this.#db)).sort();
    if (keys.length !== this.#volumeMarks.size) throw new Error(conflict);
    const out = [];
    for (const name of keys) {
      const stored = await readVolume(this.#db, name);
      if (stored === null || stored.mark !== this.#volumeMarks.get(name)) throw new Error(conflict);
      out.push({ name, sealed: stored.sealed });
    }
    return out;
  }

  /**
   * The backup text: the stored envelope as text (byte for byte the text the
   * vault was or would have been stored as), or with protection off a copy
   * sealed under a backup passphrase. A vault with volumes is backed up in
   * the versioned form, every volume sealed as the vault is.
   */
  async prepareBackupText(): Promise<string> {
    const key = this.#key;
    if (!key || this.#mark === null) throw new Error(backupMessages.openFirst);
    const asText = (sealed: SealedValue) =>
      typeof sealed === 'string' ? sealed : envelopeText(readStoredEnvelope(sealed, this.kind));
    const withVolumes = (live: string, volumes: BackupPart[]) =>
      volumes.length === 0 ? live : backupOfParts([{ name: CURRENT_PART, text: live }, ...volumes], this.kind);
    if (this.#protected) {
      const stored = await this.#readOwn(storeMessages.conflict);
      const volumes = await this.#storedVolumes(storeMessages.conflict);
      return withVolumes(
        asText(stored),
        volumes.map((volume) => ({ name: `${VOLUME_PREFIX}${volume.name}`, text: asText(volume.sealed) })),
      );
    }
    const passphrase = await this.#hooks.prompt(backupMessages.choosePassphrase);
    if (passphrase === null) throw new Error(backupMessages.cancelled);
    await this.#hooks.flush();
    const backup = await newPassphraseKey(passphrase);
    // The flush may have stored newer changes: seal what is stored now.
    const latest = await this.#readOwn(storeMessages.conflict);
    const volumes = await this.#storedVolumes(storeMessages.conflict);
    const held = this.#key ?? key;
    const document = await unsealVault(readStoredEnvelope(latest, this.kind), held, this.#rules);
    const live = envelopeText(await sealVault(document, backup.key, backup.salt, this.kind, this.#rules));
    const parts: BackupPart[] = [];
    for (const volume of volumes) {
      let plain: Uint8Array;
      try {
        plain = (await decryptVault(readStoredEnvelope(volume.sealed, this.kind), held)).bytes;
      } catch {
        throw new Error(volumeMessages.damaged(volume.name));
      }
      parts.push({ name: `${VOLUME_PREFIX}${volume.name}`, text: envelopeText(await sealBytes(plain, backup.key, backup.salt, this.kind)) });
    }
    return withVolumes(live, parts);
  }

  /** Downloads a backup of the stored vault; with `notify`, says so. */
  async exportBackup(options: { notify?: boolean } = {}): Promise<void> {
    if (!this.#exists) return;
    await this.#hooks.flush();
    const text = await this.prepareBackupText();
    await this.#hooks.download(text, backupFileName(this.kind));
    if (options.notify) this.#hooks.notice(backupMessages.started);
  }

  /**
   * Replaces the stored vault by a backup, after proving the backup opens
   * and after downloading a copy of the vault it replaces: a backup of the
   * open vault, or, from the lock screen (its passphrase forgotten, or the
   * vault damaged), the stored vault as it is, still sealed, which needs no
   * key. Every failure is the one restore error (with a second line when the
   * file itself is damaged), and the stored vault is kept. Answers false when
   * there was nothing to do (not confirmed, or busy).
   */
  async restore(request: RestoreRequest): Promise<boolean> {
    if (!request.confirmed || this.#busy) return false;
    this.#busy = true;
    try {
      const text = await request.file.text();
      let envelope: ReturnType<typeof parseEnvelope>;
      const volumeEnvelopes: { name: string; envelope: ReturnType<typeof parseEnvelope> }[] = [];
      try {
        const parts = partsOfBackup(text, this.kind);
        if (parts === null && request.file.size > BACKUP_MAX_BYTES) throw new Error(backupMessages.restoreFailed);
        envelope = parseEnvelope(parts === null ? text : parts[0]!.text, this.kind);
        for (const part of parts?.slice(1) ?? []) {
          const parsed = parseEnvelope(part.text, this.kind);
          // Every part is sealed with the same passphrase and salt.
          if (parsed.salt !== envelope.salt) throw new DamagedBackup();
          volumeEnvelopes.push({ name: part.name.slice(VOLUME_PREFIX.length), envelope: parsed });
        }
      } catch (failure) {
        if (isDamagedFile(failure)) throw new DamagedBackup();
        throw failure;
      }
      const backupKey = await deriveVaultKey(request.passphrase, envelope.salt);
      const restoredLive = await unsealVault(envelope, backupKey, this.#rules);
      // Every volume the live document names, and only those, each sound.
      const named = (Array.isArray(restoredLive.volumes) ? (restoredLive.volumes as VolumeIndexEntry[]) : []).map((v) => v.key);
      const given = volumeEnvelopes.map((volume) => volume.name);
      if (named.length !== given.length || named.some((name) => !given.includes(name))) throw new DamagedBackup();
      for (const volume of volumeEnvelopes) {
        let document: VaultDocument;
        try {
          document = (await decryptVault(volume.envelope, backupKey)).document;
          this.#rules.volumes?.validateVolume(document, restoredLive);
        } catch {
          throw new DamagedBackup();
        }
      }

      const wasUnlocked = this.#key !== null;
      if (wasUnlocked) await this.#hooks.flush();
      const storedMark = await readMark(this.#db);
      // What the write expects to replace: this window's own vault, or the
      // locked one whose copy was just kept.
      let expected: VaultMark | null = wasUnlocked ? this.#mark : null;
      if (storedMark !== null) {
        this.#exists = true;
        if (wasUnlocked) {
          if (storedMark !== this.#mark?.mark) throw new Error(keeperMessages.unlockFirst);
          await this.exportBackup({ notify: true });
        } else {
          // The mark as stored, not one made from the vault: a damaged vault
          // may no longer match its mark, and must still be replaceable.
          const stored = await readCurrent(this.#db);
          if (stored === null) throw new Error(keeperMessages.restoreConflict);
          expected = { mark: storedMark };
          await this.#hooks.download(await this.#keptText(stored), backupFileName(this.kind));
        }
      }
      if ((await readMark(this.#db)) !== (expected?.mark ?? null)) throw new Error(keeperMessages.restoreConflict);
      // Only a vault that is open and unprotected keeps its key on the device.
      const keepOnDevice = wasUnlocked && !this.#protected;
      const access: DeviceAccess | null = keepOnDevice ? { key: backupKey, salt: envelope.salt } : null;
      const sealed = storedEnvelope(envelope);
      // The backup's volumes replace every stored one, in the same write.
      const storedVolumes = await readVolumeMarks(this.#db);
      const puts = volumeEnvelopes.map((volume) => ({
        key: volume.name,
        expected: storedVolumes.get(volume.name) ?? null,
        sealed: storedEnvelope(volume.envelope),
      }));
      const removed = [...storedVolumes]
        .filter(([name]) => !given.includes(name))
        .map(([name, mark]) => ({ key: name, expected: mark }));
      await writeCurrent(this.#db, expected, sealed, null, access, { puts, removed });
      this.#volumeMarks = new Map(puts.map((put) => [put.key, markOf(put.sealed)]));
      this.#mark = vaultMark(sealed);
      this.#exists = true;
      this.#legacy = null;
      if (wasUnlocked) await this.lock({ flush: false });
      this.#hooks.notice(backupMessages.restored);
      return true;
    } catch (failure) {
      throw new Error(
        failure instanceof DamagedBackup ? `${backupMessages.restoreFailed}\n${backupMessages.damaged}` : backupMessages.restoreFailed,
      );
    } finally {
      this.#busy = false;
    }
  }

  /** The stored vault as it is, with every stored volume as it is: nothing is checked. */
  async #keptText(stored: SealedValue): Promise<string> {
    const live = keptVaultText(stored, this.kind);
    const parts: BackupPart[] = [];
    for (const name of (await readVolumeKeys(this.#db)).sort()) {
      const volume = await readVolume(this.#db, name);
      if (volume) parts.push({ name: `${VOLUME_PREFIX}${name}`, text: keptVaultText(volume.sealed, this.kind) });
    }
    return parts.length === 0 ? live : backupOfParts([{ name: CURRENT_PART, text: live }, ...parts], this.kind);
  }

  /** Every stored volume decrypted with `from` and sealed again with `to`, as parts of one write. */
  async #resealedVolumes(
    from: CryptoKey,
    to: CryptoKey,
    salt: string,
  ): Promise<{ parts: VolumeParts; marks: Map<string, string> }> {
    const puts = [];
    const marks = new Map<string, string>();
    for (const name of this.#volumeMarks.keys()) {
      const stored = await readVolume(this.#db, name);
      if (stored === null) throw new Error(volumeMessages.missing(name));
      let plain: Uint8Array;
      try {
        plain = (await decryptVault(readStoredEnvelope(stored.sealed, this.kind), from)).bytes;
      } catch {
        throw new Error(volumeMessages.damaged(name));
      }
      const sealed = await sealBytes(plain, to, salt, this.kind);
      puts.push({ key: name, expected: stored.mark, sealed });
      marks.set(name, markOf(sealed));
    }
    return { parts: { puts }, marks };
  }

  #hold(key: CryptoKey, salt: string, mark: VaultMark): void {
    this.#key = key;
    this.#salt = salt;
    this.#mark = mark;
    this.#unlocked = true;
  }

  #forget(): void {
    this.#key = null;
    this.#salt = null;
    this.#unlocked = false;
  }
}

/** Asks the web view to keep this origin's storage; a refusal is ignored. */
export async function requestPersistentStorage(): Promise<void> {
  try {
    await navigator.storage?.persist?.();
  } catch {
    // Best effort only.
  }
}
