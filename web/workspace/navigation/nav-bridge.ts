// The page's side of the title bar's Back and Forward: one navigation record
// pushed to the bar's controller whenever it changes, and again whenever the
// bar (re)mounts. Without a bar (a plain browser) pushing does nothing.

export interface NavigationRecord {
  canBack: boolean;
  canForward: boolean;
  back: () => void;
  forward: () => void;
}

const nothing = () => {};

function initial(): NavigationRecord {
  return { canBack: false, canForward: false, back: nothing, forward: nothing };
}

export interface NavigationBridge {
  register(back: () => void, forward: () => void): () => void;
  update(canBack: boolean, canForward: boolean): void;
}

export function createNavigationBridge(
  win: Pick<Window, 'addEventListener' | 'removeEventListener'> & { __VELTO_TITLEBAR__?: VeltoTitlebar } = window,
): NavigationBridge {
  let record = initial();
  const push = () => {
    win.__VELTO_TITLEBAR__?.setNavigation({ ...record });
  };
  return {
    register(back, forward) {
      record = { ...record, back, forward };
      push();
      win.addEventListener('velto-titlebar-ready', push);
      return () => {
        win.removeEventListener('velto-titlebar-ready', push);
        record = initial();
        push();
      };
    },
    update(canBack, canForward) {
      record = { ...record, canBack, canForward };
      push();
    },
  };
}
