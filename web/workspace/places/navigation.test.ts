import { describe, expect, it, vi } from 'vitest';
import { ENTRY_FIELD, Navigation, type NavigationHost } from './navigation';

function setup(view = 'timer', pinned = false, settingsOpens = true) {
  const log: string[] = [];
  let refuse: Error | null = null;
  const note = (what: string) => () => void log.push(what);
  const host = {
    flush: vi.fn(async () => {
      log.push('flush');
      if (refuse) throw refuse;
    }),
    go: (href: string) => void log.push(`go ${href}`),
    back: note('back'),
    forward: note('forward'),
    view: () => view,
    pinnedHere: () => pinned,
    showTab: async (href: string) => (log.push(`tab ${href}`), true),
    closeSettings: async () => void log.push('close settings'),
    showSettings: async () => (log.push('show settings'), settingsOpens),
    closePalette: note('close palette'),
    layout: {
      showSidebar: note('show sidebar'),
      setSidebar: (shown: boolean) => void log.push(`sidebar ${shown}`),
      toggleSidebar: note('toggle sidebar'),
      picked: note('picked'),
    },
    panes: { isCollapsed: () => false, uncollapse: note('uncollapse') },
    tick: async () => undefined,
    focus: (selector: string) => void log.push(`focus ${selector}`),
    focusSidebar: note('focus sidebar'),
    focusToggle: note('focus toggle'),
    emit: (event: Event) =>
      void log.push(`emit ${event.type}${event instanceof CustomEvent ? ` ${String(event.detail)}` : ''}`),
    fail: (message: string) => void log.push(`fail ${message}`),
  } satisfies NavigationHost;
  return { nav: new Navigation(host), log, refuse: (error: Error) => (refuse = error) };
}

describe('navigation', () => {
  it.each([
    ['a view', (nav: Navigation) => nav.switchView('reports'), ['flush', 'go #/time?view=reports', 'close settings', 'sidebar false']],
    [
      'a project',
      (nav: Navigation) => nav.switchView('projects', 'p 1'),
      ['flush', 'go #/time?view=projects&project=p%201', 'close settings', 'show sidebar', 'picked'],
    ],
    ['back', (nav: Navigation) => nav.step('back'), ['flush', 'back']],
    [
      'a new entry',
      (nav: Navigation) => nav.newEntry(),
      ['flush', 'close palette', 'close settings', 'emit velto-time-new', `focus ${ENTRY_FIELD}`],
    ],
    [
      'a drafted entry',
      (nav: Navigation) => nav.draftEntry('call'),
      ['flush', 'close palette', 'close settings', 'emit velto-time-new', `focus ${ENTRY_FIELD}`, 'emit velto-time-entry-draft call'],
    ],
    [
      'the CSV export',
      (nav: Navigation) => nav.exportCsv(),
      ['flush', 'go #/time?view=reports', 'close settings', 'sidebar false', 'emit velto-time-export'],
    ],
    ['the import', (nav: Navigation) => nav.chooseImport(), ['close palette', 'show settings', 'emit velto-import-choose']],
    [
      'an entry from the palette',
      (nav: Navigation) => nav.openEntry('e1'),
      ['flush', 'go #/time?view=timer', 'close settings', 'sidebar false', 'emit velto-time-edit e1'],
    ],
    ['an invoice from the palette', (nav: Navigation) => nav.openPlace('#/invoices/a1'), ['flush', 'go #/invoices/a1', 'close settings']],
  ])('settles before going to %s', async (_, move, expected) => {
    const { nav, log } = setup();
    await move(nav);
    expect(log).toEqual(expected);
  });

  it('stays where it is and says why when settling refuses', async () => {
    const { nav, log, refuse } = setup();
    refuse(new Error('The entry could not be saved.'));
    expect(await nav.switchView('reports')).toBe(false);
    await nav.openEntry('e1');
    expect(await nav.newEntry()).toBe(false);
    await nav.step('forward');
    await nav.exportCsv();
    expect(await nav.openPlace('#/invoices/a1')).toBe(false);
    expect(log.filter((line) => !line.startsWith('flush'))).toEqual([
      'fail Error: The entry could not be saved.',
      'fail Error: The entry could not be saved.',
      'fail Error: The entry could not be saved.',
      'fail Error: The entry could not be saved.',
      'fail Error: The entry could not be saved.',
      'fail Error: The entry could not be saved.',
    ]);
  });

  it('does not ask for a file when settings did not open', async () => {
    const { nav, log } = setup('timer', false, false);
    await nav.chooseImport();
    expect(log).toEqual(['close palette', 'show settings']);
  });

  it.each([
    ['in the projects view it toggles the sidebar', 'projects', false, ['toggle sidebar']],
    ['in a pinned projects tab it toggles the sidebar', 'projects', true, ['toggle sidebar']],
    ['elsewhere it goes to the projects view', 'timer', false, ['flush', 'go #/time?view=projects', 'close settings', 'show sidebar']],
    ['a pinned tab keeps its place: a Projects tab shows instead', 'reports', true, ['tab #/time?view=projects', 'show sidebar']],
  ])('projects sidebar: %s', async (_, view, pinned, expected) => {
    const { nav, log } = setup(view, pinned);
    await nav.projectsSidebar();
    expect(log).toEqual(expected);
  });
});
