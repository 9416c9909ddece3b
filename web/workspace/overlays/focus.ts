// Where focus really is: through shadow roots to the innermost element.
export function deepActiveElement(root: Document = document): Element | null {
  let current: Element | null = root.activeElement;
  while (current?.shadowRoot?.activeElement) current = current.shadowRoot.activeElement;
  return current;
}
