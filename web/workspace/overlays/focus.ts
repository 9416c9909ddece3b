// Where focus really is, and where it goes back to when an overlay closes.

/** Where focus really is: through shadow roots to the innermost element. */
export function deepActiveElement(root: Document = document): Element | null {
  let current: Element | null = root.activeElement;
  while (current?.shadowRoot?.activeElement) current = current.shadowRoot.activeElement;
  return current;
}

const shown = (element: Element): boolean =>
  element.isConnected && element.getClientRects().length > 0 && element.closest('[inert], [hidden]') === null;

const inTitlebar = (element: Element): boolean => element.closest('[data-velto-titlebar]') !== null;

/**
 * The page's main field: the main region that is shown (the workspace's, or
 * the lock screen's), never anything of the title bar.
 */
export function mainField(root: Document = document): HTMLElement | null {
  for (const main of root.querySelectorAll<HTMLElement>('main')) {
    if (shown(main) && !inTitlebar(main)) return main;
  }
  return null;
}

/**
 * Returns focus to `target`, where an overlay was opened. When that element
 * is gone (or hidden), focus goes to the page's main field instead, so it
 * never falls to the start of the document, where the window controls are.
 * Nor does it go back to a window control: the web view may have put focus
 * there on its own when the window was activated, and a typed space would
 * then minimise or close the window.
 */
export function returnFocus(target: Element | null, root: Document = document): void {
  if (target instanceof HTMLElement && target !== root.body && shown(target) && !inTitlebar(target)) {
    target.focus({ preventScroll: true });
    if (root.activeElement === target) return;
  }
  const main = mainField(root);
  if (!main) return;
  if (!main.hasAttribute('tabindex')) main.tabIndex = -1;
  main.focus({ preventScroll: true });
}

/** When nothing holds the focus (it fell to the document's body), the page's main field takes it. */
export function claimLostFocus(root: Document = document): void {
  const active = root.activeElement;
  if (active === null || active === root.body) returnFocus(null, root);
}
