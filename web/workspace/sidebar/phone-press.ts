// On phones the sidebar floats over the work area: a press anywhere outside
// it, the rail and any open menu closes it (capture phase, before the press
// does anything else).
import type { LayoutState } from './layout.svelte';

const SPARED = '#workspace-sidebar, .rail-column, [data-menu]';

export function closePhoneSidebarOnOutsidePress(
  layout: LayoutState,
  phone: () => boolean,
  target: Document = document,
): () => void {
  const onPress = (event: PointerEvent) => {
    if (!phone() || !layout.phoneSidebar) return;
    const spared = event.composedPath().some((node) => node instanceof Element && node.matches(SPARED));
    if (!spared) layout.phoneSidebar = false;
  };
  target.addEventListener('pointerdown', onPress, true);
  return () => target.removeEventListener('pointerdown', onPress, true);
}
