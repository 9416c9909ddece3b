// Drag regions: empty strips of the workspace that move the desktop window
// (a double press maximizes or restores). Inert in a plain browser.
import type { Action } from 'svelte/action';
import { showToast } from '../../app/toasts.svelte';

export const windowControlMessage = 'Window control unavailable. Use the desktop window menu.';

const PASS_THROUGH = 'button, a, [role="tablist"], input, select, textarea';

export const dragRegion: Action<HTMLElement> = (node) => {
  // A mouse press: its `detail` counts the presses of a double press.
  const onMouseDown = (event: MouseEvent) => {
    if (event.button !== 0) return;
    const host = window.__VELTO_HOST__;
    if (!host) return;
    if (event.target instanceof Element && event.target.closest(PASS_THROUGH)) return;
    event.preventDefault();
    const action = event.detail === 2 ? 'toggle-maximize' : 'drag';
    host.invoke('velto_window', { action }).catch(() => {
      showToast(windowControlMessage);
    });
  };
  node.setAttribute('data-velto-drag-region', '');
  node.addEventListener('mousedown', onMouseDown);
  return {
    destroy() {
      node.removeEventListener('mousedown', onMouseDown);
    },
  };
};
