// Sends the sheet's ops through the app's pipeline with their notices on, so
// each applied op is one step on the undo stack with a notice offering Undo
// (the time page's own writes are quiet). A failure stops the rest and is
// answered for the sheet to show; nothing else reports it.
import { callCore } from '../../engine/core';
import type { TimeWorkspace } from '../../workspace/time-page/time-page';
import { noticeOf, type Money, type SheetStep } from './sheet';

export const coreMoney: Money = {
  text: (cents) => callCore<string>('moneyText', cents, { noSymbol: true }),
  parse: (text) => callCore<number | null>('parseMoney', text),
};

/** Applies the steps in order; answers the first failure's message, or null when all applied. */
export async function applySteps(ws: Pick<TimeWorkspace, 'pipeline' | 'toasts'>, steps: SheetStep[]): Promise<string | null> {
  for (const step of steps) {
    let failure = '';
    const result = await ws.pipeline.dispatch(step.op, step.args, {
      nav: false,
      onError: (error) => {
        failure = error.message;
      },
    });
    if (!result) return failure || 'Could not save. Your changes are still here.';
    const notice = noticeOf(result);
    if (notice) ws.toasts.show(notice, result.undoable ? { undoTx: result.txId } : {});
  }
  return null;
}
