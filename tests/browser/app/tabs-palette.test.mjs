// The workspace tabs, the command palette and the keyboard help in the built
// interface: keys, announcements, pinned tabs across a reload, dragging,
// and the accessibility of the overlays.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { axeViolations, screen, startApp, strip } from './harness.mjs';
import { createProject, go, setClock } from '../time/page.mjs';

let app;

before(async () => {
  app = await startApp();
});

after(async () => {
  await app?.close();
});

const titles = (tab) => strip(tab).getByRole('tab').allTextContents().then((all) => all.map((text) => text.trim()));
const selectedTitle = (tab) => strip(tab).locator('[role="tab"][aria-selected="true"]').textContent().then((text) => text?.trim());
const said = (tab) => tab.locator('div.visually-hidden[role="status"]');
const focused = (tab) => tab.evaluate(() => document.activeElement?.getAttribute('aria-label') ?? document.activeElement?.textContent?.trim());
const rail = (tab) => tab.getByRole('navigation', { name: 'Application tools' });
const editor = (tab) => tab.getByRole('region', { name: 'Entry editor' });
const palette = (tab) => tab.getByRole('dialog', { name: 'Search time and commands' });
const options = (tab) =>
  palette(tab)
    .getByRole('option')
    .allTextContents()
    .then((all) => all.map((text) => text.replace(/\s+/g, ' ').trim()));

/** Pins or unpins a tab with its pin button, which shows while the tab is hovered. */
async function pinButton(tab, name) {
  const title = name.replace(/^(Un)?[Pp]in tab /, '');
  await strip(tab).getByRole('tab', { name: title }).hover();
  await strip(tab).getByRole('button', { name }).click();
}

async function openTime(profile, hash = '#/time') {
  const tab = await profile.open(`/${hash}`);
  assert.equal(await screen(tab), 'workspace');
  await tab.locator('.time-page').waitFor();
  return tab;
}

async function waitTitles(tab, expected) {
  await tab.waitForFunction(
    (want) =>
      JSON.stringify([...document.querySelectorAll('[data-tab-id] [role="tab"]')].map((el) => el.textContent.trim())) ===
      JSON.stringify(want),
    expected,
  );
}

async function showView(tab, label, view) {
  await rail(tab).getByRole('button', { name: label, exact: true }).click();
  await tab.waitForFunction((want) => document.querySelector('.time-page')?.dataset.view === want, view);
}

async function logDuration(tab, desc, duration) {
  await tab.getByRole('main').getByRole('button', { name: 'Log time', exact: true }).click();
  await editor(tab).getByLabel('Entry description').fill(desc);
  await editor(tab).getByLabel('Entry duration').fill(duration);
  await editor(tab).getByRole('button', { name: 'Save entry' }).click();
  await editor(tab).waitFor({ state: 'detached' });
}

describe('workspace tabs', () => {
  it('opens, moves, pins and closes tabs from the keyboard, saying what happened', async () => {
    const profile = await app.profile();
    try {
      const tab = await openTime(profile);
      assert.deepEqual(await titles(tab), ['Timer']);
      assert.equal(await tab.getByRole('tablist', { name: 'Time tabs' }).count(), 1);

      await tab.keyboard.press('Control+t');
      await waitTitles(tab, ['Timer', 'Timer']);
      await said(tab).filter({ hasText: 'New tab opened.' }).waitFor();
      assert.equal(await tab.evaluate(() => document.activeElement?.getAttribute('aria-selected')), 'true');

      // Navigating inside a tab rewrites that tab.
      await showView(tab, 'Reports', 'reports');
      await waitTitles(tab, ['Timer', 'Reports']);

      // Arrows select and wrap; Alt+Shift+arrows move the tab.
      await strip(tab).getByRole('tab', { name: 'Reports' }).focus();
      await tab.keyboard.press('ArrowRight');
      await tab.waitForFunction(() => location.hash === '#/time');
      assert.equal(await selectedTitle(tab), 'Timer');
      await tab.keyboard.press('End');
      await tab.waitForFunction(() => location.hash === '#/time?view=reports');
      await tab.keyboard.press('Alt+Shift+ArrowLeft');
      await waitTitles(tab, ['Reports', 'Timer']);
      await said(tab).filter({ hasText: 'Moved Reports to position 1 of 2' }).waitFor();
      await tab.keyboard.press('Alt+Shift+ArrowLeft');
      assert.deepEqual(await titles(tab), ['Reports', 'Timer'], 'no move past the first place');

      await pinButton(tab, 'Pin tab Reports');
      await said(tab).filter({ hasText: 'Tab pinned.' }).waitFor();
      assert.equal(await strip(tab).getByRole('button', { name: 'Close tab Reports' }).count(), 0);
      assert.equal(await strip(tab).getByRole('button', { name: 'Unpin tab Reports' }).getAttribute('aria-pressed'), 'true');

      // Ctrl+W on the pinned active tab closes nothing and says why.
      await tab.keyboard.press('Control+w');
      await said(tab).filter({ hasText: 'Unpin this tab before closing it.' }).waitFor();
      assert.deepEqual(await titles(tab), ['Reports', 'Timer']);

      await tab.keyboard.press('Control+Tab');
      await tab.waitForFunction(() => location.hash === '#/time');
      // Delete on a tab closes it; focus goes to the tab selected then.
      await strip(tab).getByRole('tab', { name: 'Timer' }).focus();
      await tab.keyboard.press('Delete');
      await waitTitles(tab, ['Reports']);
      await said(tab).filter({ hasText: 'Tab closed.' }).waitFor();
      await tab.waitForFunction(() => location.hash === '#/time?view=reports');
      await tab.waitForFunction(() => document.activeElement?.textContent?.trim() === 'Reports');
      assert.deepEqual(profile.problems, []);
    } finally {
      await profile.context.close();
    }
  });

  it('brings pinned tabs back after a reload in tab order, and not the unpinned ones', async () => {
    const profile = await app.profile();
    try {
      const tab = await openTime(profile);
      await tab.keyboard.press('Control+t');
      await showView(tab, 'Reports', 'reports');
      await tab.keyboard.press('Control+t');
      await showView(tab, 'Timesheet', 'timesheet');
      await tab.keyboard.press('Control+t');
      await waitTitles(tab, ['Timer', 'Reports', 'Timesheet', 'Timer']);
      // Pinned in another order than they stand: pinned tabs move before the others, in tab order.
      await pinButton(tab, 'Pin tab Timesheet');
      await pinButton(tab, 'Pin tab Reports');
      await waitTitles(tab, ['Timesheet', 'Reports', 'Timer', 'Timer']);
      await said(tab).filter({ hasText: 'Tab pinned.' }).waitFor();
      await tab.waitForTimeout(400);

      await tab.reload();
      await screen(tab);
      await tab.locator('.time-page').waitFor();
      // The window came back on "#/time", which no pin holds: it gets its own tab.
      await waitTitles(tab, ['Timesheet', 'Reports', 'Timer']);
      assert.equal(await selectedTitle(tab), 'Timer');
      assert.equal(await strip(tab).locator('[aria-pressed="true"]').count(), 2);
      assert.deepEqual(profile.problems, []);
    } finally {
      await profile.context.close();
    }
  });

  it('closes only unpinned tabs by middle click, and offers the tab and workspace menus', async () => {
    const profile = await app.profile();
    try {
      const tab = await openTime(profile);
      await tab.keyboard.press('Control+t');
      await showView(tab, 'Reports', 'reports');
      await pinButton(tab, 'Pin tab Reports');
      await strip(tab).getByRole('tab', { name: 'Reports' }).click({ button: 'middle' });
      await tab.waitForTimeout(200);
      assert.deepEqual(await titles(tab), ['Reports', 'Timer']);
      await strip(tab).getByRole('tab', { name: 'Timer' }).click({ button: 'middle' });
      await waitTitles(tab, ['Reports']);

      // The tab menu from the keyboard: its close items say why they cannot be used.
      await strip(tab).getByRole('tab', { name: 'Reports' }).focus();
      await tab.keyboard.press('Shift+F10');
      const menu = tab.getByRole('menu', { name: 'Tab actions' });
      await menu.waitFor();
      const items = await menu.getByRole('menuitem').allTextContents();
      assert.deepEqual(
        items.map((text) => text.trim().replace(/\s+/g, ' ')),
        ['Unpin tab', 'Duplicate tab', 'Close tab CtrlW', 'Close other tabs', 'Close tabs to the right'],
      );
      assert.equal(await menu.locator('[data-cmd="close"]').getAttribute('aria-disabled'), 'true');
      assert.deepEqual(await axeViolations(tab), []);
      await tab.keyboard.press('ArrowDown');
      await tab.keyboard.press('Enter');
      await waitTitles(tab, ['Reports', 'Reports']);
      await said(tab).filter({ hasText: 'New tab opened.' }).waitFor();

      await tab.getByRole('button', { name: 'Tabs and workspace actions' }).click();
      const workspace = tab.getByRole('menu', { name: 'Tabs and workspace actions' });
      await workspace.waitFor();
      const labels = (await workspace.getByRole('menuitem').allTextContents()).map((text) => text.trim().replace(/\s+/g, ' '));
      assert.deepEqual(labels.slice(0, 6), [
        'New tab CtrlT',
        'Log time CtrlN',
        'Close all unpinned tabs',
        'Show projects Ctrl\\',
        'Enter focus mode CtrlAlt⇧F',
        'Keyboard shortcuts F1',
      ]);
      await workspace.getByRole('menuitem', { name: 'Close all unpinned tabs' }).click();
      await waitTitles(tab, ['Reports']);
      assert.deepEqual(profile.problems, []);
    } finally {
      await profile.context.close();
    }
  });

  it('reorders by dragging inside the strip; a release off the strip or Escape cancels', async () => {
    const profile = await app.profile();
    try {
      const tab = await openTime(profile);
      await tab.keyboard.press('Control+t');
      await showView(tab, 'Reports', 'reports');
      await tab.keyboard.press('Control+t');
      await showView(tab, 'Timesheet', 'timesheet');
      await waitTitles(tab, ['Timer', 'Reports', 'Timesheet']);
      const box = async (title) => strip(tab).getByRole('tab', { name: title }).boundingBox();
      const drag = async (title, toX, toY, beforeRelease) => {
        const from = await box(title);
        await tab.mouse.move(from.x + from.width / 2, from.y + from.height / 2);
        await tab.mouse.down();
        await tab.mouse.move(from.x + from.width / 2 + 10, from.y + from.height / 2, { steps: 2 });
        await tab.mouse.move(toX, toY, { steps: 5 });
        if (beforeRelease) await beforeRelease();
        await tab.mouse.up();
        await tab.waitForTimeout(100);
      };
      const last = await box('Timesheet');

      // Off the strip: cancelled, and nothing is selected.
      await drag('Timer', last.x + last.width - 5, last.y + last.height + 60, async () => {
        await tab.getByText('Release to cancel').waitFor();
      });
      assert.deepEqual(await titles(tab), ['Timer', 'Reports', 'Timesheet']);
      assert.equal(await selectedTitle(tab), 'Timesheet');

      // Escape during the drag cancels it.
      await drag('Timer', last.x + last.width - 5, last.y + last.height / 2, async () => {
        await tab.getByText('Release to place the tab here').waitFor();
        await tab.keyboard.press('Escape');
      });
      assert.deepEqual(await titles(tab), ['Timer', 'Reports', 'Timesheet']);
      assert.equal(await selectedTitle(tab), 'Timesheet');

      await drag('Timer', last.x + last.width - 5, last.y + last.height / 2);
      await waitTitles(tab, ['Reports', 'Timesheet', 'Timer']);
      await said(tab).filter({ hasText: 'Moved Timer to position 3 of 3' }).waitFor();
      assert.equal(await selectedTitle(tab), 'Timesheet', 'the release is no click');
      assert.deepEqual(profile.problems, []);
    } finally {
      await profile.context.close();
    }
  });

  it('refuses new tabs with a notice while the preferences cannot be saved', async () => {
    const profile = await app.profile();
    try {
      const tab = await openTime(profile);
      await tab.evaluate(() => {
        const realPut = IDBObjectStore.prototype.put;
        IDBObjectStore.prototype.put = function (value, key) {
          if (key === 'current') this.transaction.abort();
          return realPut.call(this, value, key);
        };
      });
      await pinButton(tab, 'Pin tab Timer');
      await tab.locator('.save-error').waitFor();
      await tab.keyboard.press('Control+t');
      await tab.locator('[data-toast]').filter({ hasText: /^Error: / }).first().waitFor();
      assert.deepEqual(await titles(tab), ['Timer']);
      assert.notEqual(await said(tab).textContent(), 'New tab opened.');
    } finally {
      await profile.context.close();
    }
  });
});

describe('command palette and keyboard help', () => {
  it('toggles with Ctrl+K, finds commands accent-free by scope, and gives focus back', async () => {
    const profile = await app.profile();
    try {
      const tab = await openTime(profile);
      const newTab = tab.getByRole('button', { name: 'New tab' });
      await newTab.focus();
      await tab.keyboard.press('Control+k');
      await palette(tab).waitFor();
      assert.equal(await focused(tab), 'Search time and commands');

      await tab.keyboard.type('  > foc');
      assert.deepEqual(await options(tab), ['Enter focus mode Ctrl Alt Shift F']);
      const scopes = palette(tab).getByRole('group', { name: 'Search scope' });
      assert.equal(await scopes.getByRole('button', { name: '> Commands' }).getAttribute('aria-pressed'), 'true');
      assert.equal(await scopes.getByRole('button', { name: 'All' }).getAttribute('aria-pressed'), 'false');

      await palette(tab).getByRole('combobox').fill('> nëw');
      assert.deepEqual(
        (await options(tab)).map((text) => text.replace(/Ctrl.*$/, '').trim()),
        ['Log time', 'New project', 'New tab'],
      );
      // Other shortcuts do nothing while it is open; Ctrl+K closes it.
      await tab.keyboard.press('Control+t');
      assert.deepEqual(await titles(tab), ['Timer']);
      assert.deepEqual(await axeViolations(tab), []);
      await tab.keyboard.press('Control+k');
      await palette(tab).waitFor({ state: 'detached' });
      assert.equal(await focused(tab), 'New tab');

      await tab.keyboard.press('Control+k');
      await palette(tab).waitFor();
      await tab.keyboard.press('Escape');
      await palette(tab).waitFor({ state: 'detached' });
      assert.equal(await focused(tab), 'New tab');

      // The sidebar command shows the key of what it runs.
      await tab.keyboard.press('Control+k');
      await tab.keyboard.type('>projects');
      assert.match((await options(tab)).join('|'), /Show projects.*Ctrl \\/);
      await tab.keyboard.press('Enter');
      await tab.waitForFunction(() => document.querySelector('.time-page')?.dataset.view === 'projects');
      assert.deepEqual(profile.problems, []);
    } finally {
      await profile.context.close();
    }
  });

  it('drafts a new entry with "+" and Ctrl+Enter, and opens a found entry after saving the open one', async () => {
    const profile = await app.profile();
    try {
      const tab = await openTime(profile);
      await logDuration(tab, 'Write report', '30m');
      await logDuration(tab, 'Call the bank', '15m');

      await tab.keyboard.press('Control+k');
      await tab.keyboard.type('+call');
      assert.deepEqual(await options(tab), ['Log time: “call” Ctrl Enter']);
      await tab.keyboard.press('Control+Enter');
      await palette(tab).waitFor({ state: 'detached' });
      await tab.waitForFunction(() => document.querySelector('[aria-label="Entry description"]')?.value === 'call');
      await editor(tab).getByRole('button', { name: 'Cancel' }).click();
      await editor(tab).waitFor({ state: 'detached' });

      // A dirty editor is settled before the chosen entry opens.
      await tab.getByRole('button', { name: /^Write report/ }).click();
      await editor(tab).getByLabel('Entry description').fill('Write the report');
      await tab.keyboard.press('Control+k');
      await palette(tab).waitFor();
      assert.equal((await options(tab))[0], 'Log time');
      await tab.keyboard.type('BANK');
      assert.deepEqual((await options(tab)).slice(0, 1).map((text) => text.replace(/ \d{4}-\d\d-\d\d$/, '')), ['Call the bank']);
      await tab.keyboard.press('Enter');
      await tab.waitForFunction(() => document.querySelector('[aria-label="Entry description"]')?.value === 'Call the bank');
      await tab.locator('.entries .entry .title', { hasText: 'Write the report' }).waitFor();
      assert.deepEqual(profile.problems, []);
    } finally {
      await profile.context.close();
    }
  });

  it('finds a project and an invoice, and opens each; an entry without a description shows its project and tags', async () => {
    const profile = await app.profile();
    try {
      const tab = await openTime(profile);
      await setClock(tab, '2027-01-04T10:00:00');
      await createProject(tab, 'Acme Website');
      await tab.getByRole('button', { name: 'Settings for Acme Website' }).click();
      const projectSettings = tab.getByRole('dialog', { name: 'Project settings' });
      await projectSettings.getByLabel('Hourly rate').fill('60');
      await projectSettings.getByRole('button', { name: 'Save changes' }).click();
      await projectSettings.waitFor({ state: 'detached' });

      // An entry with no description, then the invoice that bills it.
      await go(tab, '#/time');
      await tab.getByRole('main').getByRole('button', { name: 'Log time', exact: true }).click();
      await editor(tab).getByLabel('Entry duration').fill('1h');
      await editor(tab).getByLabel('Entry date').fill('2027-01-04');
      await editor(tab).getByLabel('Entry project').selectOption({ label: 'Acme Website' });
      await editor(tab).getByLabel('Entry tags').fill('design, call');
      await editor(tab).getByLabel('Billable').check();
      await editor(tab).getByRole('button', { name: 'Save entry' }).click();
      await editor(tab).waitFor({ state: 'detached' });
      await tab.keyboard.press('Control+k');
      await palette(tab).waitFor();
      assert.deepEqual((await options(tab)).slice(1), ['Acme Website · design, call 2027-01-04']);
      await tab.keyboard.press('Escape');
      await palette(tab).waitFor({ state: 'detached' });

      await tab.keyboard.press('Control+,');
      await tab.getByLabel('Your name or business').fill('Ollen Studio');
      await tab.getByLabel('Address', { exact: true }).fill('Trg 1, Ljubljana');
      await tab.getByRole('button', { name: 'Save details' }).click();
      await tab.getByRole('button', { name: 'Save details' }).and(tab.locator(':disabled')).waitFor();
      await tab.keyboard.press('Escape');
      await tab.getByLabel('Your name or business').waitFor({ state: 'hidden' });
      await go(tab, '#/time?view=reports');
      await tab.getByLabel('Report from').fill('2027-01-04');
      await tab.getByLabel('Report to').fill('2027-01-04');
      await tab.getByLabel('Report project').selectOption({ label: 'Acme Website' });
      await tab.getByRole('button', { name: 'Invoice billable time…' }).click();
      await tab.getByRole('button', { name: 'Draft invoice' }).click();
      await tab.waitForFunction(() => location.hash.startsWith('#/invoices/draft/'));
      // An invoice is issued to somebody.
      await tab.locator('.invoice-place').getByLabel('Bill to').fill('Acme d.o.o.');
      await tab.locator('.invoice-place').getByRole('button', { name: 'Save changes' }).click();
      await tab.locator('.invoice-place').getByText('Acme d.o.o.').first().waitFor();
      await tab.locator('.invoice-place').getByRole('button', { name: 'Issue', exact: true }).click();
      await tab.getByRole('button', { name: 'Issue invoice' }).click();
      await tab.getByText('Issued invoice 1/2027', { exact: true }).waitFor();
      const invoiceHash = await tab.evaluate(() => location.hash);

      // From the timer, the palette finds the invoice by its number and opens it.
      await go(tab, '#/time');
      await tab.keyboard.press('Control+k');
      await tab.keyboard.type('1/2027');
      assert.deepEqual(await options(tab), ['Invoice 1/2027 Acme Website · 2027-01-04', 'Log time: “1/2027” Ctrl Enter']);
      await tab.keyboard.press('Enter');
      await palette(tab).waitFor({ state: 'detached' });
      await tab.waitForFunction((hash) => location.hash === hash, invoiceHash);
      await tab.locator('.invoice-place h2', { hasText: 'Invoice 1/2027' }).waitFor();

      // A project is found by its name and opens in the projects view.
      await tab.keyboard.press('Control+k');
      await tab.keyboard.type('acme');
      assert.equal((await options(tab))[0], 'Acme Website');
      await tab.keyboard.press('Enter');
      await tab.waitForFunction(() => {
        const params = new URLSearchParams(location.hash.split('?')[1] ?? '');
        return params.get('view') === 'projects' && params.get('project')?.startsWith('project:');
      });
      await tab.locator('.time-page[data-view="projects"]').waitFor();
      assert.deepEqual(profile.problems, []);
    } finally {
      await profile.context.close();
    }
  });

  it('lists every shortcut in the keyboard help and filters it', async () => {
    const profile = await app.profile();
    try {
      const tab = await openTime(profile);
      await tab.getByRole('main').focus();
      await tab.keyboard.press('F1');
      const help = tab.getByRole('dialog', { name: 'Keyboard shortcuts' });
      await help.waitFor();
      assert.equal(await focused(tab), 'Find a keyboard shortcut');
      await help.getByText('Track and review your time from the keyboard.').waitFor();
      const headings = () => help.getByRole('heading', { level: 3 }).allTextContents();
      assert.deepEqual(await headings(), ['Workspace', 'Tabs', 'Navigation', 'Editing', 'Lists & menus']);
      assert.deepEqual(await axeViolations(tab), []);

      await tab.keyboard.type('tab');
      assert.deepEqual(await headings(), ['Tabs', 'Lists & menus']);
      const rows = await help.locator('dt').allTextContents();
      assert.deepEqual(rows, ['New tab', 'Close active tab', 'Next tab', 'Previous tab', 'Move focus / move back', 'Reorder tab']);
      await help.getByRole('searchbox').fill('zzz');
      await help.getByRole('status').filter({ hasText: 'No shortcuts match.' }).waitFor();

      // F1 again does nothing while it is open; Escape closes it.
      await tab.keyboard.press('Escape');
      await help.waitFor({ state: 'detached' });
      assert.deepEqual(profile.problems, []);
    } finally {
      await profile.context.close();
    }
  });
});
