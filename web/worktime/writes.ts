// Working-time writes through the app's pipeline: each op is one step on the
// undo stack with its own notice (and Undo); a refusal comes back for the
// view to show at its control instead of as a notice.
import type { TimeWorkspace } from '../workspace/time-page/time-page';

export type WriteAnswer = { ok: true } | { ok: false; error: { message: string; field?: string } };

export async function write(
  ws: Pick<TimeWorkspace, 'pipeline'>,
  op: string,
  args: Record<string, unknown>,
): Promise<WriteAnswer> {
  let failure: { message: string; field?: string } | null = null;
  const result = await ws.pipeline.dispatch(op, args, {
    onError: (error) => {
      failure = { message: error.message, ...(error.field ? { field: error.field } : {}) };
    },
  });
  if (result) return { ok: true };
  return { ok: false, error: failure ?? { message: 'Could not save. Try again.' } };
}

/** The held vault document, or null while none is open. */
export function heldDocument(ws: Pick<TimeWorkspace, 'backend'>) {
  try {
    return ws.backend.snapshot();
  } catch {
    return null;
  }
}
