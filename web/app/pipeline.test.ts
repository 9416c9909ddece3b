import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { writable } from 'svelte/store';
import { OpError } from '../engine/core';
import type { OpDefinition, OpRequest, OpResult } from '../engine/types';
import type { Backend, BackendStatus, SubmitOutcome } from '../store/backend';
import { AppState } from './app-state.svelte';
import { createPipeline, type Pipeline, type RecordValue } from './pipeline';
import { ToastQueue } from './toasts.svelte';
import { UndoStack } from './undo-stack';

const defs: Record<string, OpDefinition> = {
  'time.start': { name: 'time.start', label: 'Start timer', mode: 'offline', undoable: true, ids: ['id'] },
  'page.create': { name: 'page.create', label: 'Create', mode: 'online', undoable: true, ids: ['id', 'boundFolderId'] },
  'invoice.issue': { name: 'invoice.issue', label: 'Issue', mode: 'offline', undoable: true, protected: true },
  'view.bulk': { name: 'view.bulk', label: 'Bulk', mode: 'offline', undoable: true },
  'view.bulkOnline': { name: 'view.bulkOnline', label: 'Bulk', mode: 'online', undoable: true },
  undo: { name: 'undo', label: 'Undo', mode: 'offline', undoable: false },
  redo: { name: 'redo', label: 'Redo', mode: 'offline', undoable: false },
};

function resultFor(request: OpRequest, extra: Partial<OpResult> = {}): OpResult {
  return {
    txId: request.opId,
    op: request.op,
    actor: request.actor,
    at: request.at,
    changes: [{ kind: 'rec', id: 'timeentry:1', before: null, after: { id: 'timeentry:1' } }],
    undoable: true,
    activity: [],
    toast: { text: 'Timer started', undo: true },
    ...extra,
  };
}

describe('submission pipeline', () => {
  let requests: OpRequest[];
  let answer: (request: OpRequest) => SubmitOutcome;
  let status: ReturnType<typeof writable<BackendStatus>>;
  let stepUp: string;
  let journal: Map<string, OpResult>;
  let records: Map<string, RecordValue>;
  let route: string;
  let navigations: string[];
  let app: AppState;
  let toasts: ToastQueue;
  let stack: UndoStack;
  let pipeline: Pipeline;
  let keys: number;
  let remote: (event: unknown) => void;

  const state = { rev: 1 };
  const texts = () => toasts.toasts.map((toast) => toast.text);

  beforeEach(() => {
    vi.useFakeTimers();
    requests = [];
    keys = 0;
    answer = (request) => ({ status: 'applied', state, result: resultFor(request) });
    status = writable({ online: true, pending: 0, locked: false, channel: 'velto-encrypted' });
    stepUp = 'local';
    journal = new Map();
    records = new Map();
    route = '#/time';
    navigations = [];
    app = new AppState();
    toasts = new ToastQueue();
    stack = new UndoStack();
    const backend: Backend = {
      kind: 'local',
      status,
      init: async () => ({ state, activity: { count: 0 } }),
      submit: async (request) => {
        requests.push(request);
        const outcome = answer(request);
        if (outcome.status === 'applied') journal.set(request.opId, outcome.result);
        return outcome;
      },
      journal: (txId) => journal.get(txId),
      loadBody: async () => '',
      activity: async () => [],
      stepUp: async () => stepUp,
      onRemote: (listener) => {
        remote = listener;
        return () => {};
      },
      exportAll: () => Promise.reject(new Error('no')),
    };
    pipeline = createPipeline({
      engine: { opDef: (name) => defs[name], newKey: () => `key${++keys}` },
      clock: { iso: () => '2026-10-19T09:00:00' },
      app,
      toasts,
      undoStack: stack,
      routes: {
        recordRoute: (record) => `#/page/${record.id}`,
        parentLocation: () => '#/time',
        current: () => route,
        navigate: (to) => navigations.push(to),
      },
      record: (id) => records.get(id),
      device: () => 'desk',
    });
    pipeline.setBackend(backend);
  });
  afterEach(() => {
    toasts.reset();
    vi.useRealTimers();
  });

  it('submits a completed request, publishes, pushes and offers undo', async () => {
    const result = await pipeline.dispatch('time.start', { desc: 'x' });
    expect(requests[0]).toEqual({
      opId: 'key2',
      op: 'time.start',
      args: { desc: 'x', id: 'timeentry:key1' },
      at: '2026-10-19T09:00:00',
      actor: { who: 'ollen', device: 'desk' },
    });
    expect(result?.txId).toBe('key2');
    expect(app.state).toBe(state);
    expect(app.version).toBe(1);
    expect(stack.top()).toBe('key2');
    expect(toasts.stackVersion).toBe(1);
    expect(toasts.toasts[0]).toMatchObject({ text: 'Timer started', undoTx: 'key2' });
    expect(app.status.channel).toBe('velto-encrypted');
  });

  it('quiet shows nothing; rule neither pushes nor shows nor navigates', async () => {
    answer = (request) => ({ status: 'applied', state, result: resultFor(request, { nav: '#/x' }) });
    await pipeline.dispatch('time.start', {}, { quiet: true, nav: true });
    expect(texts()).toEqual([]);
    expect(navigations).toEqual(['#/x']);
    await pipeline.dispatch('time.start', {}, { rule: true, nav: true });
    expect(requests[1]!.actor).toEqual({ who: 'rule' });
    expect(stack.undoEntries).toHaveLength(1);
    expect(navigations).toEqual(['#/x']);
    expect(texts()).toEqual([]);
  });

  it('an op that changed nothing shows its toast without Undo and is not pushed', async () => {
    answer = (request) => ({ status: 'applied', state, result: resultFor(request, { changes: [], undoable: false }) });
    await pipeline.dispatch('time.start');
    expect(toasts.toasts[0]).not.toHaveProperty('undoTx');
    expect(stack.top()).toBeUndefined();
  });

  it('reports failures as error toasts or through onError, and returns nothing', async () => {
    const cases: [string, () => void, string][] = [
      ['nope', () => {}, 'Unknown action nope'],
      ['page.create', () => status.set({ online: false, pending: 0, locked: false, channel: '' }), 'Needs connection'],
      ['time.start', () => (answer = () => ({ status: 'rejected', error: new OpError({ code: 'locked', message: 'Vault is locked' }) })), 'Vault is locked'],
      ['time.start', () => (answer = () => { throw new TypeError('boom'); }), 'boom'],
    ];
    for (const [op, arrange, message] of cases) {
      arrange();
      const errors: OpError[] = [];
      expect(await pipeline.dispatch(op, {}, { onError: (error) => errors.push(error) })).toBeUndefined();
      expect(errors.map((error) => error.message)).toEqual([message]);
      expect(await pipeline.dispatch(op)).toBeUndefined();
      expect(toasts.toasts.at(-1)).toMatchObject({ text: message, tone: 'error' });
    }
    expect(stack.top()).toBeUndefined();
  });

  it('asks for step-up on protected ops and names the refused verb', async () => {
    stepUp = '';
    expect(await pipeline.dispatch('invoice.issue', {})).toBeUndefined();
    expect(texts()).toEqual(['Not issued · Touch ID was cancelled']);
    expect(requests).toHaveLength(0);
  });

  it('forgets the undo history when the vault is reloaded in a new layout', async () => {
    await pipeline.dispatch('time.start', {}, { quiet: true });
    remote({ type: 'reload' });
    expect(stack.top()).toBe('key2');
    remote({ type: 'reload', format: 3 });
    expect(stack.top()).toBeUndefined();
  });

  it('fails with "backend not ready" before a backend is set', async () => {
    pipeline.setBackend(null);
    await pipeline.dispatch('time.start');
    expect(texts()).toEqual(['backend not ready']);
  });

  it('bulk: fills each step and picks the online bulk op when a step is online', async () => {
    await pipeline.dispatchMany([{ op: 'time.start', args: {} }, { op: 'page.create', args: { type: 'topic' } }], 'Two');
    expect(requests[0]!.op).toBe('view.bulkOnline');
    expect(requests[0]!.args).toEqual({
      steps: [
        { op: 'time.start', args: { id: 'timeentry:key1' } },
        { op: 'page.create', args: { type: 'topic', id: 'topic:key2' } },
      ],
      label: 'Two',
    });
  });

  it('undo and redo move the transaction and show the op toast without Undo', async () => {
    await pipeline.undo();
    await pipeline.redo();
    expect(texts()).toEqual(['Nothing to undo', 'Nothing to redo']);
    toasts.reset();

    await pipeline.dispatch('time.start', {}, { quiet: true });
    answer = (request) => ({
      status: 'applied',
      state,
      result: resultFor(request, { changes: [], undoable: false, toast: { text: `${request.op === 'undo' ? 'Undone' : 'Redone'}: Timer started`, undo: false } }),
    });
    await pipeline.undo();
    expect(requests.at(-1)).toMatchObject({ op: 'undo', args: { txId: 'key2' } });
    expect(stack.redoEntries).toEqual(['key2']);
    await pipeline.redo();
    expect(requests.at(-1)).toMatchObject({ op: 'redo', args: { txId: 'key2' } });
    expect(texts()).toEqual(['Undone: Timer started', 'Redone: Timer started']);
    expect(toasts.toasts.every((toast) => toast.undoTx === undefined)).toBe(true);
    expect(stack.undoEntries).toEqual(['key2']);
    // A new change forgets the redo history.
    await pipeline.undo();
    answer = (request) => ({ status: 'applied', state, result: resultFor(request) });
    await pipeline.dispatch('time.start');
    await pipeline.redo();
    expect(texts().at(-1)).toBe('Nothing to redo');
  });

  it('a failed undo still moves the transaction', async () => {
    await pipeline.dispatch('time.start', {}, { quiet: true });
    answer = () => ({ status: 'rejected', error: new OpError({ code: 'not-found', message: 'Undo is no longer available' }) });
    await pipeline.undo('key2');
    expect(stack.redoEntries).toEqual(['key2']);
    expect(texts()).toEqual(['Undo is no longer available']);
  });

  it('undo leaves the page of a record it removed, and shows one it brought back', async () => {
    await pipeline.dispatch('time.start', {}, { quiet: true });
    const undone = (request: OpRequest): SubmitOutcome => ({
      status: 'applied',
      state,
      result: resultFor(request, { changes: [], undoable: false, toast: undefined }),
    });
    answer = undone;
    route = '#/page/timeentry:1';
    await pipeline.undo();
    expect(navigations).toEqual(['#/time']);

    // An op that deleted a page: undoing it brings the page back and opens it.
    answer = (request) => ({
      status: 'applied',
      state,
      result: resultFor(request, { changes: [{ kind: 'rec', id: 'project:a', before: { id: 'project:a' }, after: null }] }),
    });
    await pipeline.dispatch('time.start', {}, { quiet: true });
    answer = undone;
    records.set('project:a', { id: 'project:a' });
    await pipeline.undo();
    expect(navigations).toEqual(['#/time', '#/page/project:a']);
  });
});
