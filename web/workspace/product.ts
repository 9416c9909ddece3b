// The product this workspace is: its kind names the database, the sealed
// envelope's `app` and the backup files.
export const PRODUCT = {
  kind: 'time',
  label: 'Time',
  promise: 'Make room for what matters.',
  description: 'A quiet place to see where your time goes.',
} as const;

export const rootMessages = {
  opening: 'Opening your space…',
  cannotRead: 'Cannot read your local vault. Storage may be unavailable.',
  cannotUnlock: 'Could not unlock. Check your passphrase or restore a valid backup.',
  cannotCreate: 'Could not create vault',
  lockFlushFailed: 'Save failed. Your draft is still in memory.',
  hiddenFlushFailed: 'Could not save your draft',
  protectFailed: 'Could not turn on password protection. Your space is still open.',
  protectionChangeFailed: 'Could not change password protection. Reopen the app and try again.',
  savingAndLocking: 'Saving and locking…',
  returnToDraft: 'Return to your draft',
  backupStarted: 'Backup download started. Check that the file was saved.',
  coreFailed: 'Could not load the app. Reload the window and try again.',
  lockWithoutSaving: 'Lock without saving',
  protectionOn: 'Protection is on. Unlock with your passphrase.',
  lockedUnsaved: 'Locked without saving this window’s last changes: another window had changed this vault.',
  downloadSaved: 'Saved as {path}',
  downloadFailed: 'The download could not be saved.',
} as const;
