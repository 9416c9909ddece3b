// Backup files: the sealed envelope as a downloaded JSON file.

export const BACKUP_MAX_BYTES = 8388608;
export const DOWNLOAD_RELEASE_MS = 1000;

export const backupMessages = {
  openFirst: 'Open your space first',
  cancelled: 'Backup cancelled',
  started: 'Backup download started. Check that the file was saved.',
  restoreFailed: 'Restore failed. Check the app, passphrase and backup. Your current vault was kept.',
  restored: 'Backup restored. Unlock with its passphrase.',
  choosePassphrase: 'Choose a backup passphrase',
} as const;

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
