// The root's notices. An error notice (an alert) stays until its cause is
// gone or it is closed, and may offer a way out (or a second one). A status notice shows on
// the lock screen; while the workspace shows, status notices go to its notice
// stack, where they leave after the toast time.

export interface NoticeAction {
  label: string;
  run: () => void;
}

export interface ErrorNotice {
  text: string;
  action?: NoticeAction;
  /** A second way out, offered after the first. */
  alternative?: NoticeAction;
}

/** Where status notices go while the workspace shows. */
export type StatusSink = (text: string) => void;

export class RootNotices {
  #error = $state.raw<ErrorNotice | null>(null);
  #notice = $state('');
  #sink: StatusSink | null = null;

  /** The error notice's text; '' when there is none. */
  get error(): string {
    return this.#error?.text ?? '';
  }
  get errorAction(): NoticeAction | undefined {
    return this.#error?.action;
  }
  get errorAlternative(): NoticeAction | undefined {
    return this.#error?.alternative;
  }
  /** The status notice shown on the lock screen. */
  get notice(): string {
    return this.#notice;
  }

  fail(text: string, action?: NoticeAction, alternative?: NoticeAction): void {
    this.#error = text ? { text, ...(action ? { action } : {}), ...(action && alternative ? { alternative } : {}) } : null;
  }

  tell(text: string): void {
    if (text && this.#sink) this.#sink(text);
    else this.#notice = text;
  }

  clearError(): void {
    this.#error = null;
  }

  clear(): void {
    this.#error = null;
    this.#notice = '';
  }

  /** The workspace shows: status notices go to `sink`, the one waiting first. */
  attach(sink: StatusSink): void {
    this.#sink = sink;
    if (this.#notice) sink(this.#notice);
    this.#notice = '';
  }

  detach(): void {
    this.#sink = null;
  }
}

/** A failure's own message, or '' when it has none. */
export const messageOf = (failure: unknown): string => (failure instanceof Error ? failure.message : '');

