// A Svelte action that moves its element to the end of <body> for as long as
// it is mounted.
export function toBody(node: HTMLElement): { destroy(): void } {
  document.body.append(node);
  return {
    destroy() {
      node.remove();
    },
  };
}
