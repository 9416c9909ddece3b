// The toast queue: short notices with an optional Undo or other action. At
// most three are shown; each expires on its own timer, which pauses while
// the pointer is over the toast or focus is inside it.

export type ToastTone = 'error';

export interface ToastAction {
  label: string;
  run: () => void;
}

export interface Toast {
  id: number;
  text: string;
  /** Emphasised by the view; kept only when the text contains it. */
  name?: string;
  /** The transaction the toast's Undo action undoes. */
  undoTx?: string;
  action?: ToastAction;
  tone?: ToastTone;
  /** The text wraps (between a path's folders) instead of being cut. */
  wrap?: true;
}

export interface ToastOptions {
  name?: string;
  undoTx?: string;
  action?: ToastAction;
  tone?: ToastTone;
  ms?: number;
  wrap?: boolean;
}

export const TOAST_MS = 6000;
export const TOAST_RESUME_FLOOR_MS = 800;
export const TOAST_LIMIT = 3;

interface Timer {
  handle: ReturnType<typeof setTimeout> | null;
  remaining: number;
  startedAt: number;
}

export class ToastQueue {
  #toasts = $state<Toast[]>([]);
  #stackVersion = $state(0);
  #nextId = 1;
  #timers = new Map<number, Timer>();

  /** Whether a transaction is still the top of the undo stack; installed by the pipeline. */
  isTop: (txId: string) => boolean = () => false;
  /** Runs the interface undo of a transaction; installed by the pipeline. */
  undo: (txId: string) => void = () => {};

  get toasts(): readonly Toast[] {
    return this.#toasts;
  }

  /** Raised whenever the undo stack changes, so Undo actions re-check `isTop`. */
  get stackVersion(): number {
    return this.#stackVersion;
  }

  bumpStack(): void {
    this.#stackVersion += 1;
  }

  show(text: string, options: ToastOptions = {}): number {
    const id = this.#nextId;
    this.#nextId += 1;
    const toast: Toast = { id, text };
    if (options.name && text.includes(options.name)) toast.name = options.name;
    if (options.undoTx !== undefined) toast.undoTx = options.undoTx;
    if (options.action) toast.action = options.action;
    if (options.tone) toast.tone = options.tone;
    if (options.wrap) toast.wrap = true;
    const kept = [...this.#toasts, toast];
    for (const dropped of kept.slice(0, Math.max(0, kept.length - TOAST_LIMIT))) this.#stop(dropped.id);
    this.#toasts = kept.slice(-TOAST_LIMIT);
    this.#start(id, options.ms ?? TOAST_MS);
    return id;
  }

  dismiss(id: number): void {
    this.#stop(id);
    this.#toasts = this.#toasts.filter((toast) => toast.id !== id);
  }

  pause(id: number): void {
    const timer = this.#timers.get(id);
    if (!timer || timer.handle === null) return;
    clearTimeout(timer.handle);
    timer.handle = null;
    const left = timer.remaining - (Date.now() - timer.startedAt);
    timer.remaining = Math.max(TOAST_RESUME_FLOOR_MS, left);
  }

  resume(id: number): void {
    const timer = this.#timers.get(id);
    if (!timer || timer.handle !== null) return;
    this.#start(id, timer.remaining);
  }

  /** Whether the toast's Undo action applies: its transaction is still on top. */
  canUndo(toast: Toast): boolean {
    return toast.undoTx !== undefined && this.isTop(toast.undoTx);
  }

  /** The Undo button of a toast: dismiss it and undo its transaction. */
  runUndo(toast: Toast): void {
    this.dismiss(toast.id);
    if (toast.undoTx !== undefined) this.undo(toast.undoTx);
  }

  reset(): void {
    for (const id of [...this.#timers.keys()]) this.#stop(id);
    this.#toasts = [];
  }

  #start(id: number, ms: number): void {
    const handle = setTimeout(() => this.dismiss(id), ms);
    this.#timers.set(id, { handle, remaining: ms, startedAt: Date.now() });
  }

  #stop(id: number): void {
    const timer = this.#timers.get(id);
    if (timer?.handle != null) clearTimeout(timer.handle);
    this.#timers.delete(id);
  }
}

/**
 * A text cut after each path separator and around each run of spaces, so that
 * a long path wraps between its folders or at a space, never inside a name:
 * every piece holds either no space or nothing but spaces.
 */
export function pathPieces(text: string): string[] {
  return text.split(/(?<=[/\\])|(\s+)/).filter((piece) => piece !== undefined && piece !== '');
}

/** The page's one toast queue. */
export const toastQueue = new ToastQueue();

export const showToast = (text: string, options?: ToastOptions): number => toastQueue.show(text, options);
export const dismissToast = (id: number): void => toastQueue.dismiss(id);
export const pauseToast = (id: number): void => toastQueue.pause(id);
export const resumeToast = (id: number): void => toastQueue.resume(id);
