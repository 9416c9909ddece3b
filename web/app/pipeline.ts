// The submission pipeline: the one way views change data. It completes a
// request (identifiers, actor, time), hands it to the backend, publishes the
// resulting state, records undoable results and shows notices.
import { get } from 'svelte/store';
import { OpError, isOpError } from '../engine/core';
import type { OpDefinition, OpResult } from '../engine/types';
import type { Backend } from '../store/backend';
import type { AppState } from './app-state.svelte';
import type { AppClock } from './clock';
import { withIds } from './ids';
import type { ToastQueue } from './toasts.svelte';
import type { UndoStack } from './undo-stack';

export const pipelineMessages = {
  notReady: 'backend not ready',
  needsConnection: 'Needs connection',
  nothingToUndo: 'Nothing to undo',
  nothingToRedo: 'Nothing to redo',
} as const;

/** The verb of the "Not {verb}" notice, by op label. */
export const STEP_UP_VERBS: Readonly<Record<string, string>> = {
  Issue: 'issued',
  Schedule: 'scheduled',
  Void: 'voided',
  Send: 'sent',
  Approve: 'approved',
  'Change settings': 'changed',
};

export function stepUpCancelledText(label: string): string {
  return `Not ${STEP_UP_VERBS[label] ?? 'done'} · Touch ID was cancelled`;
}

export interface DispatchOptions {
  onError?: (error: OpError) => void;
  quiet?: boolean;
  nav?: boolean;
  rule?: boolean;
  actor?: { who: string; device?: string };
  reason?: string;
  prepared?: { request: { opId: string; op: string; args: Record<string, unknown>; at: string; actor: { who: string; device?: string } }; context: unknown };
  onQueued?: () => void;
  onReconciled?: (receipt: unknown) => void;
}

export interface DispatchStep {
  op: string;
  args: Record<string, unknown>;
}

/** A record as far as undo navigation needs it. */
export type RecordValue = Record<string, unknown> & { id: string };

export interface Routes {
  /** The route of a record that has a page of its own (page-like records and folders). */
  recordRoute(record: RecordValue): string | undefined;
  /** Where to go when the record a route showed is gone. */
  parentLocation(record: RecordValue): string;
  /** The current route without its query. */
  current(): string;
  navigate(route: string): void;
}

export interface PipelineDeps {
  /** The op catalogue and key generator of the core. */
  engine: { opDef(name: string): OpDefinition | undefined; newKey(): string };
  clock: Pick<AppClock, 'iso'>;
  app: AppState;
  toasts: ToastQueue;
  undoStack: UndoStack;
  routes: Routes;
  /** Looks a record up in the current state. */
  record(id: string): RecordValue | undefined;
  /** The device-name preference. */
  device?: () => string | undefined;
}

export interface Pipeline {
  setBackend(backend: Backend | null): void;
  dispatch(op: string, args?: Record<string, unknown>, options?: DispatchOptions): Promise<OpResult | undefined>;
  dispatchMany(steps: DispatchStep[], label: string, options?: DispatchOptions): Promise<OpResult | undefined>;
  undo(txId?: string): Promise<void>;
  redo(): Promise<void>;
}

function asOpError(error: unknown): OpError {
  if (isOpError(error)) return error;
  return new OpError({ code: 'invalid', message: error instanceof Error ? error.message : String(error) });
}

export function createPipeline(deps: PipelineDeps): Pipeline {
  const { engine, app, toasts, undoStack, routes } = deps;
  let backend: Backend | null = null;
  let stopStatus: (() => void) | null = null;
  let stopRemote: (() => void) | null = null;

  const requireBackend = (): Backend => {
    if (!backend) throw new Error(pipelineMessages.notReady);
    return backend;
  };

  const report = (error: OpError, options: DispatchOptions): undefined => {
    if (options.onError) options.onError(error);
    else toasts.show(error.message, { tone: 'error' });
    return undefined;
  };

  toasts.isTop = (txId) => undoStack.isTop(txId);
  toasts.undo = (txId) => void undo(txId);

  async function dispatch(
    op: string,
    args: Record<string, unknown> = {},
    options: DispatchOptions = {},
  ): Promise<OpResult | undefined> {
    let def: OpDefinition | undefined;
    try {
      def = engine.opDef(op);
    } catch {
      // The core itself is unavailable: the pipeline cannot run at all.
      app.chunkFailed = true;
      return undefined;
    }
    if (!def) return report(new OpError({ code: 'invalid', message: `Unknown action ${op}` }), options);

    try {
      const target = requireBackend();
      const filled = options.prepared ? args : withIds(op, def.ids ?? [], args, () => engine.newKey());
      if (def.mode === 'online' && !get(target.status).online) {
        return report(new OpError({ code: 'needs-connection', message: pipelineMessages.needsConnection }), options);
      }
      if (def.protected && !options.prepared) {
        const confirmed = await target.stepUp(options.reason ?? def.label);
        if (!confirmed) {
          toasts.show(stepUpCancelledText(def.label));
          return undefined;
        }
      }
      const actor = options.rule
        ? { who: 'rule' }
        : (options.actor ?? { who: 'ollen', device: deps.device?.() ?? 'mac' });
      const outcome = options.prepared
        ? await target.submit(options.prepared.request, options.prepared.context)
        : await target.submit({ opId: engine.newKey(), op, args: filled, at: deps.clock.iso(), actor });

      if (outcome.status === 'rejected') return report(outcome.error, options);
      if (outcome.status === 'reconciled') {
        options.onReconciled?.(outcome.receipt);
        return undefined;
      }
      app.publish(outcome.state);
      if (outcome.status === 'queued') {
        options.onQueued?.();
        return undefined;
      }
      const { result } = outcome;
      if (!options.rule) {
        if (result.undoable) {
          undoStack.push(result.txId);
          toasts.bumpStack();
        }
        if (result.toast && !options.quiet) {
          toasts.show(result.toast.text, {
            ...(result.toast.name ? { name: result.toast.name } : {}),
            ...(result.undoable && result.toast.undo ? { undoTx: result.txId } : {}),
          });
        }
        if (options.nav && result.nav) routes.navigate(result.nav);
      }
      return result;
    } catch (error) {
      return report(asOpError(error), options);
    }
  }

  async function dispatchMany(
    steps: DispatchStep[],
    label: string,
    options: DispatchOptions = {},
  ): Promise<OpResult | undefined> {
    let online = false;
    const filled = steps.map((step) => {
      const def = engine.opDef(step.op);
      if (def?.mode === 'online') online = true;
      return { op: step.op, args: withIds(step.op, def?.ids ?? [], step.args, () => engine.newKey()) };
    });
    return dispatch(online ? 'view.bulkOnline' : 'view.bulk', { steps: filled, label }, options);
  }

  /** After an undo: show the record the undone op deleted, or leave a page it created. */
  function navigateAfterUndo(journaled: OpResult | undefined, succeeded: boolean): void {
    if (!journaled) return;
    const recordChanges = journaled.changes.filter((change) => change.kind === 'rec');
    if (succeeded) {
      for (const change of recordChanges) {
        if (change.before === null || change.after !== null) continue;
        const now = deps.record(change.id);
        const route = now && routes.recordRoute(now);
        if (route) {
          routes.navigate(route);
          return;
        }
      }
    }
    const gone = recordChanges
      .filter((change) => change.before === null && change.after !== null && !deps.record(change.id))
      .map((change) => change.after as RecordValue);
    if (gone.length > 0) {
      const here = routes.current();
      const goneRoutes = gone.map((record) => routes.recordRoute(record));
      const shown = gone.find((_record, i) => goneRoutes[i] === here);
      if (shown) routes.navigate(routes.parentLocation(shown));
      else if (journaled.nav && !goneRoutes.includes(journaled.nav)) routes.navigate(journaled.nav);
      return;
    }
    if (journaled.nav) routes.navigate(journaled.nav);
  }

  async function undo(txId?: string): Promise<void> {
    const target = txId ?? undoStack.top();
    if (target === undefined) {
      toasts.show(pipelineMessages.nothingToUndo);
      return;
    }
    if (txId !== undefined) undoStack.takeTo(txId);
    else undoStack.popUndo();
    toasts.bumpStack();
    const result = await dispatch('undo', { txId: target }, { quiet: true });
    if (result?.toast) toasts.show(result.toast.text);
    navigateAfterUndo(backend?.journal(target), result !== undefined);
  }

  async function redo(): Promise<void> {
    const target = undoStack.popRedo();
    if (target === undefined) {
      toasts.show(pipelineMessages.nothingToRedo);
      return;
    }
    toasts.bumpStack();
    const result = await dispatch('redo', { txId: target }, { quiet: true });
    if (result?.toast) toasts.show(result.toast.text);
  }

  return {
    setBackend(next) {
      stopStatus?.();
      stopRemote?.();
      stopStatus = stopRemote = null;
      backend = next;
      if (next) {
        app.backendKind = next.kind;
        stopStatus = next.status.subscribe((status) => {
          app.status = status;
        });
        // A vault reloaded in a new layout makes every journaled result stale.
        stopRemote = next.onRemote((event) => {
          const remote = event as { type?: string; format?: unknown } | null;
          if (remote?.type === 'reload' && remote.format !== undefined) {
            undoStack.clear();
            toasts.bumpStack();
          }
        });
      }
    },
    dispatch,
    dispatchMany,
    undo,
    redo,
  };
}
