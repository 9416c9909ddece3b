// Closes the open menu when the pointer is pressed somewhere else. Listens in
// the capture phase so a press on a control that stops its events still
// counts. On phones the menu's own backdrop does this instead.
import { pressSparesMenu } from './menu-model';
import type { MenuStore } from './menu-store.svelte';

export function closeMenuOnOutsidePress(store: MenuStore, phone: () => boolean, target: Document = document): () => void {
  const onPress = (event: PointerEvent) => {
    const request = store.request;
    if (!request || phone()) return;
    if (pressSparesMenu(event.composedPath(), request.anchor)) return;
    store.close();
  };
  target.addEventListener('pointerdown', onPress, true);
  return () => target.removeEventListener('pointerdown', onPress, true);
}
