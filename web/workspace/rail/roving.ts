// One tab stop for the rail: Tab reaches one tool, the arrow keys move
// between the tools (down or right is the next, up or left the previous,
// wrapping), Home and End reach the first and the last.

const STEPS: Readonly<Record<string, 1 | -1>> = { ArrowDown: 1, ArrowRight: 1, ArrowUp: -1, ArrowLeft: -1 };

/**
 * The tool that takes the rail's tab stop, of the enabled tools `ids` in
 * order: the one focused last while focus stays in the rail, else the current
 * one, else the first.
 */
export function tabStop(ids: readonly string[], last: string | null, current: string | null): string | null {
  for (const id of [last, current]) if (id !== null && ids.includes(id)) return id;
  return ids[0] ?? null;
}

/** The tool a plain key moves focus to from `from`; null for a key that does not move it. */
export function rovingTarget(ids: readonly string[], from: string, key: string): string | null {
  if (ids.length === 0) return null;
  if (key === 'Home') return ids[0]!;
  if (key === 'End') return ids[ids.length - 1]!;
  const step = STEPS[key];
  if (step === undefined) return null;
  const at = ids.indexOf(from);
  if (at < 0) return ids[0]!;
  return ids[(at + step + ids.length) % ids.length]!;
}
