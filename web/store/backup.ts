// Backup files: the sealed envelope as a downloaded JSON file.
import { envelopeText, readStoredEnvelope, sealMessages, toBase64 } from './envelope';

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
