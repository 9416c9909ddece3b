import { describe, expect, it } from 'vitest';
import { createNavigationBridge } from './nav-bridge';
import { Router, type RouterWindow } from './router.svelte';

/** A window whose history behaves like a browser's, for hash places. */
function fakeWindow(hash = '') {
  const entries: { hash: string; state: unknown }[] = [{ hash, state: null }];
  let at = 0;
  const listeners = new Map<string, ((event: Event) => void)[]>();
  const fire = (type: string, event: Event) => listeners.get(type)?.forEach((listener) => listener(event));
  const win: RouterWindow & { entries: typeof entries; typeHash(next: string): void } = {
    entries,
    location: {
      get hash() {
        return entries[at]!.hash;
      },
      set hash(next: string) {
        win.typeHash(next);
      },
    },
    history: {
      get state() {
        return entries[at]!.state;
      },
      pushState(state: unknown, _title: string, url?: string | null) {
        entries.splice(at + 1);
        entries.push({ hash: url ?? entries[at]!.hash, state });
        at += 1;
      },
      replaceState(state: unknown, _title: string, url?: string | null) {
        entries[at] = { hash: url ?? entries[at]!.hash, state };
      },
      back() {
        if (at === 0) return;
        at -= 1;
        fire('popstate', Object.assign(new Event('popstate'), { state: entries[at]!.state }));
        fire('hashchange', new Event('hashchange'));
      },
      forward() {
        if (at === entries.length - 1) return;
        at += 1;
        fire('popstate', Object.assign(new Event('popstate'), { state: entries[at]!.state }));
        fire('hashchange', new Event('hashchange'));
      },
    } as RouterWindow['history'],
    addEventListener(type, listener) {
      listeners.set(type, [...(listeners.get(type) ?? []), listener]);
    },
    removeEventListener(type, listener) {
      listeners.set(type, (listeners.get(type) ?? []).filter((other) => other !== listener));
    },
    /** A hash typed by the person: a new entry without state, reported by a hash change only. */
    typeHash(next: string) {
      entries.splice(at + 1);
      entries.push({ hash: next, state: null });
      at += 1;
      fire('hashchange', new Event('hashchange'));
    },
  };
  return win;
}

describe('router', () => {
  it('starts at #/inbox for an empty hash, and stamps the entry with position 0', () => {
    const win = fakeWindow('');
    const router = new Router(win);
    router.start();
    expect(router.hash).toBe('#/inbox');
    expect(win.entries[0]!.state).toEqual({ orra: 0 });
    router.go('#/time', { replace: true });
    expect(router.canBack).toBe(false);
    expect(win.entries).toHaveLength(1);
  });

  it('counts positions through pushes, back and forward, and drops forward history on a push', () => {
    const win = fakeWindow('#/time');
    const router = new Router(win);
    router.start();
    router.go('/time?view=reports');
    router.go('#/time?view=reports');
    expect(win.entries).toHaveLength(2);
    router.go('#/time?view=projects');
    expect([router.canBack, router.canForward]).toEqual([true, false]);
    router.back();
    expect(router.hash).toBe('#/time?view=reports');
    expect([router.canBack, router.canForward]).toEqual([true, true]);
    router.back();
    expect([router.canBack, router.canForward]).toEqual([false, true]);
    router.go('#/time?view=timesheet');
    expect([router.canBack, router.canForward]).toEqual([true, false]);
  });

  it('gives a typed hash a new position, so Back becomes possible', () => {
    const win = fakeWindow('#/time');
    const router = new Router(win);
    router.start();
    expect(router.canBack).toBe(false);
    win.typeHash('#/time?view=reports');
    expect(router.hash).toBe('#/time?view=reports');
    expect(router.canBack).toBe(true);
    expect(win.entries[1]!.state).toEqual({ orra: 1 });
  });

  it('takes the position from the entry after a reload', () => {
    const win = fakeWindow('#/time?view=reports');
    win.entries[0]!.state = { orra: 3 };
    const router = new Router(win);
    router.start();
    expect(router.canBack).toBe(true);
    expect(router.canForward).toBe(false);
  });

  it('falls back to assigning the hash when the history refuses', () => {
    const win = fakeWindow('#/time');
    const router = new Router(win);
    router.start();
    win.history.pushState = () => {
      throw new Error('refused');
    };
    router.go('#/time?view=reports');
    expect(win.location.hash).toBe('#/time?view=reports');
    expect(router.hash).toBe('#/time?view=reports');
  });
});

describe('navigation bridge', () => {
  it('pushes the record to the title bar now, on every update, and when the bar mounts again', () => {
    const pushed: { canBack: boolean; canForward: boolean; back: () => void }[] = [];
    const win = Object.assign(new EventTarget(), {
      __VELTO_TITLEBAR__: { setNavigation: (record: (typeof pushed)[number]) => pushed.push(record), dispose() {} },
    });
    const bridge = createNavigationBridge(win as unknown as Window);
    let backs = 0;
    const unregister = bridge.register(
      () => (backs += 1),
      () => {},
    );
    bridge.update(true, false);
    win.dispatchEvent(new Event('velto-titlebar-ready'));
    expect(pushed.map((r) => [r.canBack, r.canForward])).toEqual([
      [false, false],
      [true, false],
      [true, false],
    ]);
    pushed[2]!.back();
    expect(backs).toBe(1);
    unregister();
    win.dispatchEvent(new Event('velto-titlebar-ready'));
    expect(pushed).toHaveLength(4);
    expect(pushed[3]!.canBack).toBe(false);
    // Without a bar nothing is pushed and nothing fails.
    createNavigationBridge(new EventTarget() as unknown as Window).update(true, true);
  });
});
