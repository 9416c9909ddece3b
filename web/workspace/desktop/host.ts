// The page side of the desktop host: its commands (checked by the host like
// the frame command) and its news, which arrive as window events.

/** A host command's answer; rejects with the host's error text. */
export type HostInvoke = <T>(command: string, args: Record<string, unknown>) => Promise<T>;

export interface DesktopHost {
  invoke: HostInvoke;
  /** Listens for a host news event; answers the function that stops listening. */
  listen(event: string, handler: (detail: unknown) => void): () => void;
}

/** The desktop host of this window, or null in a plain browser. */
export function desktopHost(target: Window = window): DesktopHost | null {
  const host = target.__VELTO_HOST__;
  if (!host) return null;
  return {
    invoke: <T>(command: string, args: Record<string, unknown>) => host.invoke(command, args) as Promise<T>,
    listen(event, handler) {
      const listener = (e: Event) => handler(e instanceof CustomEvent ? e.detail : undefined);
      target.addEventListener(event, listener);
      return () => target.removeEventListener(event, listener);
    },
  };
}
