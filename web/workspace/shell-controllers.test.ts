import { afterEach, describe, expect, it, vi } from 'vitest';
import { toastQueue } from '../app/toasts.svelte';
import { PaneStore } from './panes/pane-store.svelte';
import { WorkspacePreferences } from './preferences/preferences.svelte';
import { shellControllers } from './shell-controllers';
import { PINNED_TABS_KEY } from './tabs/tabs-model';

function setup(refusal: string | null = null) {
  const log: string[] = [];
  const router = {
    hash: '#/time',
    go(href: string) {
      log.push(`go ${href}`);
      router.hash = href;
    },
    back: () => void log.push('back'),
    forward: () => void log.push('forward'),
  };
  const prefs = new WorkspacePreferences();
  prefs.install({}, async () => undefined);
  const controllers = shellControllers({
    router,
    prefs,
    panes: new PaneStore(() => undefined, () => {}),
    flush: async () => {
      log.push('flush');
      if (refusal) throw new Error(refusal);
    },
    announce: (text) => void log.push(`say ${text}`),
    view: () => 'timer',
    storedPins: undefined,
    elements: {
      shell: () => null,
      main: () => ({ focus: () => void log.push('focus page') }) as unknown as HTMLElement,
      settings: () => null,
    },
  });
  return { ...controllers, log, prefs, router };
}

describe('the shell’s controllers together', () => {
  afterEach(() => {
    vi.unstubAllGlobals();
    toastQueue.reset();
  });

  it('opens a tab after settling, follows it with the address and keeps its pin in the preferences', async () => {
    const { tabs, log, prefs } = setup();
    await tabs.newTab('#/time?view=reports');
    expect(log).toEqual(['flush', 'go #/time?view=reports', 'say New tab opened.']);
    tabs.pin(tabs.state.active);
    expect(prefs.get(PINNED_TABS_KEY)).toEqual(['#/time?view=reports']);
  });

  it('closes the settings panel when navigation leaves for a view', async () => {
    vi.stubGlobal('document', { activeElement: null, body: null });
    vi.stubGlobal('HTMLElement', class {});
    const { overlays, nav, log } = setup();
    await overlays.showSettings();
    expect(overlays.settingsOpen).toBe(true);
    expect(await nav.switchView('reports')).toBe(true);
    expect(overlays.settingsOpen).toBe(false);
    // Focus goes back to the page, where it was before the panel opened.
    expect(log).toEqual(['flush', 'flush', 'go #/time?view=reports', 'focus page']);
  });

  it('stays put and shows why when settling refuses a move', async () => {
    const { nav, tabs, log, router } = setup('An entry is still saving. Try again.');
    expect(await nav.switchView('reports')).toBe(false);
    await tabs.newTab('#/time?view=timesheet');
    expect(router.hash).toBe('#/time');
    expect(log).toEqual(['flush', 'flush']);
    expect(toastQueue.toasts.map((toast) => toast.text)).toEqual([
      'Error: An entry is still saving. Try again.',
      'Error: An entry is still saving. Try again.',
    ]);
  });
});
