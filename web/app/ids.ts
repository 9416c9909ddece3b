// Filling the identifiers of records an op creates, when the caller did not
// pass them.

/** The type word put in front of a generated key, per op, for the `id` argument. */
export const ID_PREFIXES: Readonly<Record<string, string>> = {
  'folder.create': 'folder:',
  'todo.add': 'todo:',
  'invoice.draft': 'invoice:',
  'bill.create': 'bill:',
  'stay.create': 'stay:',
  'proposal.create': 'proposal:',
  'note.meeting': 'note:',
  'time.start': 'timeentry:',
  'time.add': 'timeentry:',
  'event.create': 'event:',
  'work.absence.add': 'absence:',
  'work.holiday.add': 'holiday:',
};

type Filler = (op: string, args: Record<string, unknown>, newKey: () => string) => string | undefined;

const FILLERS: Readonly<Record<string, Filler>> = {
  id: (op, args, newKey) =>
    op === 'page.create' ? `${String(args.type)}:${newKey()}` : `${ID_PREFIXES[op] ?? ''}${newKey()}`,
  boundFolderId: (_op, args, newKey) =>
    args.type === 'place' || args.type === 'project' ? `folder:${newKey()}` : undefined,
  newId: (_op, _args, newKey) => `invoice:${newKey()}`,
  nextId: (_op, _args, newKey) => `todo:${newKey()}`,
};

/** A bare key: the op adds its own type word (`next`, `away`, `invoice` …). */
const bare: Filler = (_op, _args, newKey) => newKey();

/**
 * A copy of `args` with every missing identifier argument among `idNames`
 * filled. Arguments already present are never replaced.
 */
export function withIds(
  op: string,
  idNames: readonly string[],
  args: Record<string, unknown>,
  newKey: () => string,
): Record<string, unknown> {
  const filled = { ...args };
  for (const name of idNames) {
    if (filled[name] !== undefined) continue;
    const value = (FILLERS[name] ?? bare)(op, filled, newKey);
    if (value !== undefined) filled[name] = value;
  }
  return filled;
}
