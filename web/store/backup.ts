// Backup files: the sealed envelope as a downloaded JSON file, or, for a
// vault with volumes, every part's envelope under a first line that lists them.
import { MAX_ENVELOPE_CHARS, envelopeText, readStoredEnvelope, sealMessages, toBase64 } from './envelope';

export const BACKUP_MAX_BYTES = 8388608;
export const DOWNLOAD_RELEASE_MS = 1000;

export const backupMessages = {
  openFirst: 'Open your space first',
  cancelled: 'Backup cancelled',
  started: 'Backup download started. Check that the file was saved.',
  restoreFailed: 'Restore failed. Check the app, passphrase and backup. Your current vault was kept.',
  restored: 'Backup restored. Unlock with its passphrase.',
  choosePassphrase: 'Choose a backup passphrase',
  damaged: 'The file is damaged or incomplete.',
} as const;

/** A backup file that is not whole: cut short, or its encrypted parts malformed. */
export class DamagedBackup extends Error {}

/** Whether reading a backup file failed because the file is not whole. */
export function isDamagedFile(failure: unknown): boolean {
  return failure instanceof SyntaxError || (failure instanceof Error && failure.message === sealMessages.invalid);
}

/**
 * A stored vault as a file, as it is: its text, or its fields with the
 * ciphertext in Base64 (the text it would have been stored as). Nothing is
 * checked, so a damaged vault is kept as well as a sound one.
 */
export function keptVaultText(stored: unknown, kind: string): string {
  if (typeof stored === 'string') return stored;
  try {
    return envelopeText(readStoredEnvelope(stored, kind));
  } catch {
    // Damaged: its fields as they are.
  }
  return JSON.stringify(stored, (_, value: unknown) => (value instanceof Uint8Array ? toBase64(value) : value));
}

/** "sarn-{kind}-{date}.velto" with today's date in UTC. */
export function backupFileName(kind: string, at: Date = new Date()): string {
  return `sarn-${kind}-${at.toISOString().slice(0, 10)}.velto`;
}

/** Starts a download of `text` through a link click; the object address is released a second later. */
export function offerDownload(text: string, name: string, doc: Document = document): void {
  const blob = new Blob([text], { type: 'application/json' });
  const address = URL.createObjectURL(blob);
  const link = doc.createElement('a');
  link.href = address;
  link.download = name;
  link.rel = 'noopener';
  link.style.display = 'none';
  doc.body.append(link);
  try {
    link.click();
  } finally {
    link.remove();
    setTimeout(() => URL.revokeObjectURL(address), DOWNLOAD_RELEASE_MS);
  }
}

/**
 * The backup of a vault with volumes: a first line naming the form, its
 * version, the app and every part with the length of its text, then each
 * part's sealed envelope as text on a line of its own, in that order. The
 * first part is the live document ("current"), then one per volume
 * ("volume:2019"). Each part keeps the envelope's bound; the file has none.
 * A vault without volumes is backed up as its one envelope, as always.
 */
export const BACKUP_FORM = 'sarn-vault-backup';
export const BACKUP_FORM_VERSION = 2;
export const CURRENT_PART = 'current';

export interface BackupPart {
  /** "current", or "volume:" and the volume's key. */
  name: string;
  text: string;
}

/** The backup text of `parts` (the live document first). */
export function backupOfParts(parts: readonly BackupPart[], kind: string): string {
  const header = {
    form: BACKUP_FORM,
    version: BACKUP_FORM_VERSION,
    app: kind,
    parts: parts.map((part) => ({ name: part.name, chars: part.text.length })),
  };
  return [JSON.stringify(header), ...parts.map((part) => part.text)].join('\n');
}

/**
 * The parts of a backup text in the versioned form, each checked against
 * what the first line states; null when the text is a single envelope (the
 * earlier form). A file in the versioned form that does not hold exactly
 * what it states is damaged.
 */
export function partsOfBackup(text: string, kind: string): BackupPart[] | null {
  const end = text.indexOf('\n');
  const first = end < 0 ? text : text.slice(0, end);
  // Anything else is read (and refused, when it is not one) as one envelope.
  let header: unknown;
  try {
    header = JSON.parse(first);
  } catch {
    return null;
  }
  if (typeof header !== 'object' || header === null || (header as { form?: unknown }).form !== BACKUP_FORM) return null;
  const { version, app, parts } = header as { version?: unknown; app?: unknown; parts?: unknown };
  if (version !== BACKUP_FORM_VERSION || app !== kind || !Array.isArray(parts) || parts.length === 0) {
    throw new Error(backupMessages.restoreFailed);
  }
  const lines = end < 0 ? [] : text.slice(end + 1).split('\n');
  if (lines.length !== parts.length) throw new DamagedBackup();
  const read = parts.map((part: unknown, index) => {
    const { name, chars } = (part ?? {}) as { name?: unknown; chars?: unknown };
    const line = lines[index]!;
    const sound =
      typeof name === 'string' &&
      (index === 0 ? name === CURRENT_PART : name.startsWith('volume:') && name !== 'volume:') &&
      chars === line.length &&
      line.length <= MAX_ENVELOPE_CHARS;
    if (!sound) throw new DamagedBackup();
    return { name, text: line };
  });
  if (new Set(read.map((part) => part.name)).size !== read.length) throw new DamagedBackup();
  return read;
}
