// What the shell follows on the window while it is mounted: its width (for
// the phone layout) and any fault nothing else caught, shown as a notice
// instead of only in the console.
import type { AppState } from '../app/app-state.svelte';
import type { ToastQueue } from '../app/toasts.svelte';

export function watchWindow(app: AppState, toasts: ToastQueue): () => void {
  const onResize = () => {
    app.width = window.innerWidth;
  };
  const onUnexpected = (event: ErrorEvent | PromiseRejectionEvent) => {
    const reason = 'reason' in event ? event.reason : (event.error ?? event.message);
    toasts.show(String(reason), { tone: 'error' });
  };
  app.width = window.innerWidth;
  window.addEventListener('resize', onResize);
  window.addEventListener('error', onUnexpected);
  window.addEventListener('unhandledrejection', onUnexpected);
  return () => {
    window.removeEventListener('resize', onResize);
    window.removeEventListener('error', onUnexpected);
    window.removeEventListener('unhandledrejection', onUnexpected);
  };
}
