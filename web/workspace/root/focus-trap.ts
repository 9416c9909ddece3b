// Focus handling for the root's dialogs: the first enabled control takes
// focus, Tab and Shift+Tab wrap around inside, and focus returns to where
// it was on close. A dialog element opens as a modal one. While the password
// prompt is open, other dialogs stand aside.
import type { Action } from 'svelte/action';
import { returnFocus } from '../overlays/focus';

const FOCUSABLE =
  'button:not([disabled]), input:not([disabled]), select:not([disabled]), textarea:not([disabled]), a[href], [tabindex]:not([tabindex="-1"])';

let promptOpen = 0;

/** Marks the password prompt open (the other dialogs' traps then stand aside). */
export function promptOpened(): () => void {
  promptOpen += 1;
  return () => {
    promptOpen = Math.max(0, promptOpen - 1);
  };
}

function focusables(node: HTMLElement): HTMLElement[] {
  return [...node.querySelectorAll<HTMLElement>(FOCUSABLE)].filter((el) => el.getClientRects().length > 0);
}

/** Keeps focus inside `node` while mounted; `isPrompt` marks the password prompt itself. */
export const focusTrap: Action<HTMLElement, { isPrompt?: boolean } | undefined> = (node, options) => {
  const isPrompt = options?.isPrompt ?? false;
  const previous = document.activeElement;
  if (node instanceof HTMLDialogElement && !node.open) node.showModal();
  const first = focusables(node)[0];
  (first ?? node).focus();
  const onKeyDown = (event: KeyboardEvent) => {
    if (event.key !== 'Tab' || (!isPrompt && promptOpen > 0)) return;
    const items = focusables(node);
    if (items.length === 0) return;
    const head = items[0]!;
    const tail = items[items.length - 1]!;
    if (event.shiftKey && (document.activeElement === head || !node.contains(document.activeElement))) {
      event.preventDefault();
      tail.focus();
    } else if (!event.shiftKey && (document.activeElement === tail || !node.contains(document.activeElement))) {
      event.preventDefault();
      head.focus();
    }
  };
  node.addEventListener('keydown', onKeyDown);
  return {
    destroy() {
      node.removeEventListener('keydown', onKeyDown);
      // A modal dialog still open would keep focus from everything else.
      if (node instanceof HTMLDialogElement && node.open) node.close();
      // After this update: the workspace the dialog kept inert is in reach again then.
      setTimeout(() => returnFocus(previous), 0);
    },
  };
};
