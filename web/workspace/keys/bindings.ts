// The component-binding layer: one bubble-phase keydown listener through
// which components bind keys of their own. The newest binding wins.
import { comboFromEvent, isApplePlatform, isEditableField } from './combos';

/** Answer false to let the press go on (its default is then kept). */
export type KeyHandler = (event: KeyboardEvent) => boolean | void;

interface Binding {
  combo: string;
  handler: KeyHandler;
  inFields: boolean;
}

/** Keys that act even while a text field has focus. */
function reachesFields(combo: string): boolean {
  const parts = combo.split('+');
  const key = parts[parts.length - 1] ?? '';
  return parts.includes('mod') || parts.includes('alt') || key === 'escape' || /^f\d+$/.test(key);
}

export class KeyLayer {
  #bindings: Binding[] = [];
  #target: Document | null = null;
  #apple: boolean;

  constructor(apple: boolean = isApplePlatform()) {
    this.#apple = apple;
  }

  /** Binds `combo`; answers the unbind action. */
  bind(combo: string, handler: KeyHandler, allowInField = false): () => void {
    const binding: Binding = { combo, handler, inFields: allowInField };
    this.#bindings.push(binding);
    return () => {
      this.#bindings = this.#bindings.filter((entry) => entry !== binding);
    };
  }

  /** Installs the listener; answers the action that removes it. */
  start(target: Document = document): () => void {
    this.stop();
    this.#target = target;
    target.addEventListener('keydown', this.handle);
    return () => this.stop();
  }

  stop(): void {
    this.#target?.removeEventListener('keydown', this.handle);
    this.#target = null;
  }

  /** Handles one press (public for tests). */
  handle = (event: KeyboardEvent): void => {
    if (event.isComposing || event.key === 'Dead' || event.defaultPrevented) return;
    const combo = comboFromEvent(event, this.#apple);
    const target = event.target as Element | null;
    const active = target && 'tagName' in target ? target : (globalThis.document?.activeElement ?? null);
    const inField = isEditableField(active);
    for (let i = this.#bindings.length - 1; i >= 0; i -= 1) {
      const binding = this.#bindings[i];
      if (!binding || binding.combo !== combo) continue;
      if (inField && !binding.inFields && !reachesFields(combo)) continue;
      if (binding.handler(event) !== false) {
        event.preventDefault();
        event.stopPropagation();
      }
      return;
    }
  };
}

/** The page's one component-binding layer; the Time shell starts and stops it. */
export const keyLayer = new KeyLayer();
