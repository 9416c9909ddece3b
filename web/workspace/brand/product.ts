// The product this workspace is: its kind names the database, the sealed
// envelope's `app` and the backup files.
export const PRODUCT = {
  kind: 'time',
  label: 'Time',
  promise: 'Make room for what matters.',
  description: 'A quiet place to see where your time goes.',
} as const;
