// How the sidebar shows and hides: over 300 ms with a quartic ease-out, the
// width growing from nothing (not on phones, where it floats), the opacity
// reaching full early, and the content sliding in from 18 px to the left.
// No motion when the person asked for reduced motion.
import type { TransitionConfig } from 'svelte/transition';

export const SIDEBAR_MOTION_MS = 300;

export const easeOutQuart = (t: number): number => 1 - (1 - t) ** 4;

/** The sidebar's look at eased progress `t` (0 hidden, 1 shown). */
export function sidebarFrame(t: number, width: number, phone: boolean): { width: number | null; opacity: number; slide: number } {
  return { width: phone ? null : t * width, opacity: Math.min(1, 1.65 * t), slide: -18 * (1 - t) };
}

function reducedMotion(): boolean {
  return typeof matchMedia === 'function' && matchMedia('(prefers-reduced-motion: reduce)').matches;
}

export function sidebarMotion(node: HTMLElement, { width, phone }: { width: number; phone: boolean }): TransitionConfig {
  const inert = node.closest('[inert]') !== null;
  return {
    duration: reducedMotion() ? 0 : inert ? 200 : SIDEBAR_MOTION_MS,
    easing: easeOutQuart,
    css: (t) => {
      const frame = sidebarFrame(t, width, phone);
      return `${frame.width === null ? '' : `width: ${frame.width}px; min-width: 0;`} opacity: ${frame.opacity}; --sidebar-slide: ${frame.slide}px;`;
    },
  };
}

/** The rail fading and sliding in (8 px) when focus mode ends. */
export function railIn(_node: Element): TransitionConfig {
  return {
    duration: reducedMotion() ? 0 : 180,
    css: (t) => `opacity: ${t}; transform: translateX(${-8 * (1 - t)}px);`,
  };
}
