// Where a download was saved. The desktop host saves downloads itself and
// tells the page where each one went (or that it failed) with a window
// event; a plain browser says nothing.

/** How long to wait for the host's word before going on without it. */
export const SAVED_WAIT_MS = 10000;

export class DownloadFailed extends Error {}

/**
 * The path the host saved the next download to; null when there is no host
 * or it did not say in time. Rejects when the host says the download failed.
 */
export function savedPath(
  target: EventTarget & { __VELTO_HOST__?: unknown } = window,
  wait = SAVED_WAIT_MS,
): Promise<string | null> {
  if (!target.__VELTO_HOST__) return Promise.resolve(null);
  return new Promise((resolve, reject) => {
    const done = () => {
      target.removeEventListener('sarn-download-saved', onSaved);
      target.removeEventListener('sarn-download-failed', onFailed);
      clearTimeout(timer);
    };
    const onSaved = (event: Event) => {
      done();
      const path = (event as CustomEvent<{ path?: unknown } | null>).detail?.path;
      resolve(typeof path === 'string' ? path : null);
    };
    const onFailed = () => {
      done();
      reject(new DownloadFailed('The download could not be saved.'));
    };
    const timer = setTimeout(() => {
      done();
      resolve(null);
    }, wait);
    target.addEventListener('sarn-download-saved', onSaved);
    target.addEventListener('sarn-download-failed', onFailed);
  });
}
