/// <reference types="svelte" />
/// <reference types="vite/client" />

declare module '@sarn/core-wasm?url' {
  const address: string;
  export default address;
}

declare module '@sarn/core-module' {
  import type { CoreModule } from './engine/core';
  const createSarnCore: (options?: Record<string, unknown>) => Promise<CoreModule>;
  export default createSarnCore;
}

/** What the desktop host publishes on the app origin. */
interface VeltoHost {
  invoke(command: string, args?: Record<string, unknown>): Promise<unknown>;
}

/** The title bar's controller, published by the injected title-bar script. */
interface VeltoTitlebar {
  setNavigation(navigation: {
    canBack: boolean;
    canForward: boolean;
    back: () => void;
    forward: () => void;
  }): void;
  dispose(): void;
}

interface Window {
  __VELTO_HOST__?: VeltoHost;
  __VELTO_TITLEBAR__?: VeltoTitlebar;
}
