// The web view's own context menu offers Reload, Back and Forward, which
// leave the page without saving. Outside fields that take text it is turned
// off (the workspace opens its own menus where it has them); inside them it
// stays, for cut, copy and paste.

/** Whether a right-click on `target` keeps the web view's own menu. */
export function keepsNativeMenu(target: EventTarget | null): boolean {
  if (!(target instanceof Element)) return false;
  const field = target.closest('input, textarea, [contenteditable]');
  if (!field) return false;
  if (field instanceof HTMLInputElement) {
    return !['button', 'checkbox', 'color', 'file', 'hidden', 'image', 'radio', 'range', 'reset', 'submit'].includes(
      field.type,
    );
  }
  if (field instanceof HTMLTextAreaElement) return true;
  return (field as HTMLElement).isContentEditable;
}

/** Turns the native menu off outside text fields; answers the function that undoes it. */
export function installContextMenuGuard(target: Window = window): () => void {
  const onContextMenu = (event: MouseEvent) => {
    if (!keepsNativeMenu(event.target)) event.preventDefault();
  };
  target.addEventListener('contextmenu', onContextMenu);
  return () => target.removeEventListener('contextmenu', onContextMenu);
}
