// Desktop notifications for the page, through the host's `sarn_notify`:
// `notify({title, body, actions})` shows one and answers where it went and a
// promise of the action the person chose (its id, or null when it was
// dismissed or closed). An action may name a command of the command table:
// on the desktop the host runs it (as it runs the session bus's calls), and
// in the window's notice the page runs it. With no notification service (or
// no host at all) the window's notice says it, and the host puts it in the
// panel indicator's title.
import type { ToastQueue } from '../app/toasts.svelte';
import { desktopHost, type DesktopHost } from '../workspace/desktop/host';

export const NOTIFY_COMMAND = 'sarn_notify';
export const NOTIFICATION_EVENT = 'sarn-notification';
/** A notice in the window stays this long unless the pointer rests on it. */
export const NOTICE_MS = 120_000;

export interface NotifyAction {
  id: string;
  label: string;
  /** A command-table id, run when the person chooses this action. */
  command?: string;
}

export interface NotifyRequest {
  title: string;
  body?: string;
  /** At most three; in the window's notice only the first is a button. */
  actions?: NotifyAction[];
  /** Shown only while the person is at the computer (not idle, locked or asleep). */
  unlessAway?: boolean;
}

/** Where it went: the desktop's notifications, the window's notice, or nowhere (the person is away). */
export type NotifyWhere = 'desktop' | 'notice' | 'away';

export interface NotifyHandle {
  where: NotifyWhere;
  /** The chosen action's id, or null once it was dismissed or closed. */
  chosen: Promise<string | null>;
  close(): Promise<void>;
}

export interface NotificationDeps {
  host: DesktopHost | null;
  /** Shows a notice in the window with one action; answers the function that takes it away. */
  notice(text: string, action: { label: string; run: () => void } | null): () => void;
  /** Runs a command-table command (a notice's action). */
  run(command: string): Promise<unknown>;
}

/** The window's notice: the title, then the body as a sentence of its own. */
export function noticeText(title: string, body: string): string {
  if (!body) return title;
  return /[.?!…]$/.test(title) ? `${title} ${body}` : `${title}. ${body}`;
}

interface Waiting {
  resolve(action: string | null): void;
}

export class PageNotifications {
  #deps: NotificationDeps;
  #waiting = new Map<number, Waiting>();
  #stop: (() => void) | null = null;

  constructor(deps: NotificationDeps) {
    this.#deps = deps;
  }

  /** Follows the host's news of chosen actions until the returned function is called. */
  start(): () => void {
    this.#stop = this.#deps.host?.listen(NOTIFICATION_EVENT, (detail) => this.#heard(detail)) ?? null;
    return () => {
      this.#stop?.();
      this.#stop = null;
      for (const waiting of this.#waiting.values()) waiting.resolve(null);
      this.#waiting.clear();
    };
  }

  /** Whether the desktop has a notification service, and whether the person is away now. */
  async status(): Promise<{ available: boolean; away: boolean }> {
    if (!this.#deps.host) return { available: false, away: false };
    try {
      return await this.#deps.host.invoke<{ available: boolean; away: boolean }>(NOTIFY_COMMAND, { action: 'status' });
    } catch {
      return { available: false, away: false };
    }
  }

  async notify(request: NotifyRequest): Promise<NotifyHandle> {
    const actions = request.actions ?? [];
    const host = this.#deps.host;
    let answer: { id: number; shown: NotifyWhere } | null = null;
    if (host) {
      try {
        answer = await host.invoke<{ id: number; shown: NotifyWhere }>(NOTIFY_COMMAND, {
          action: 'show',
          title: request.title,
          body: request.body ?? '',
          actions: actions.map((a) => (a.command ? { id: a.id, label: a.label, command: a.command } : { id: a.id, label: a.label })),
          unlessAway: request.unlessAway ?? false,
        });
      } catch {
        // A host without notifications: the window says it.
      }
    }
    if (answer?.shown === 'away') return { where: 'away', chosen: Promise.resolve(null), close: async () => {} };

    let resolve: (action: string | null) => void = () => {};
    const chosen = new Promise<string | null>((done) => (resolve = done));
    const id = answer?.id ?? 0;
    const closeOnHost = async () => {
      if (id !== 0) await host?.invoke(NOTIFY_COMMAND, { action: 'close', id }).catch(() => undefined);
    };
    if (answer?.shown === 'desktop') {
      this.#waiting.set(id, { resolve });
      return {
        where: 'desktop',
        chosen,
        close: async () => {
          this.#waiting.delete(id);
          resolve(null);
          await closeOnHost();
        },
      };
    }

    // The window's notice (the host's indicator, where there is one, says it too).
    const first = actions[0];
    let withdraw = () => {};
    const settle = (action: string | null) => {
      withdraw();
      resolve(action);
      void closeOnHost();
    };
    withdraw = this.#deps.notice(
      noticeText(request.title, request.body ?? ''),
      first
        ? {
            label: first.label,
            run: () => {
              if (first.command) void this.#deps.run(first.command);
              settle(first.id);
            },
          }
        : null,
    );
    return { where: 'notice', chosen, close: async () => settle(null) };
  }

  #heard(detail: unknown): void {
    const news = detail as { id?: unknown; action?: unknown } | null;
    if (typeof news?.id !== 'number') return;
    const waiting = this.#waiting.get(news.id);
    if (!waiting) return;
    this.#waiting.delete(news.id);
    waiting.resolve(typeof news.action === 'string' ? news.action : null);
  }
}

/**
 * The notifications of an open workspace: this window's desktop host, its
 * toasts for the window's notice, and `run` for a notice's command (the
 * shell's `runCommand`). Call `start()` while the workspace is open.
 */
export function workspaceNotifications(
  toasts: Pick<ToastQueue, 'show' | 'dismiss'>,
  run: (command: string) => Promise<unknown>,
): PageNotifications {
  return new PageNotifications({
    host: desktopHost(),
    notice(text, action) {
      const id = toasts.show(text, { ms: NOTICE_MS, wrap: true, ...(action ? { action } : {}) });
      return () => toasts.dismiss(id);
    },
    run,
  });
}
