// Working time in the built interface, on a clock pinned to Monday 4 January
// 2027: a schedule set in Settings (its refusals shown at the day they name),
// the week's targets, differences and balance, a public-holiday calendar
// previewed and imported once, a vacation added in the Working time place and
// credited, then undone, and the year's months as CSV.
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { after, before, describe, it } from 'node:test';
import { axeViolations, shoot, startApp } from '../app/harness.mjs';
import { createProject, editor, go, openTime, setClock } from '../time/page.mjs';

let app;

before(async () => {
  app = await startApp();
});

after(async () => {
  await app?.close();
});

const rail = (tab) => tab.getByRole('navigation', { name: 'Application tools' });
const settings = (tab) => tab.getByRole('main', { name: 'Settings' }).getByRole('region', { name: 'Working time' });
const place = (tab) => tab.locator('.worktime-place');
const footRow = (tab, name) => tab.locator('.sheet tfoot tr', { has: tab.getByRole('rowheader', { name, exact: true }) });
const cells = (row) => row.locator('td').allTextContents();

const CALENDAR = [
  'BEGIN:VCALENDAR',
  'VERSION:2.0',
  'PRODID:-//Test//Holidays//EN',
  'BEGIN:VEVENT',
  'DTSTART;VALUE=DATE:20270101',
  'SUMMARY:New Year',
  'RRULE:FREQ=YEARLY',
  'END:VEVENT',
  'BEGIN:VEVENT',
  'DTSTART;VALUE=DATE:20270208',
  'SUMMARY:Pre',
  ' šeren Day',
  'END:VEVENT',
  'END:VCALENDAR',
  '',
].join('\r\n');

async function logDuration(tab, desc, duration, date) {
  await tab.getByRole('main').getByRole('button', { name: 'Log time', exact: true }).click();
  const pane = editor(tab);
  await pane.getByLabel('Entry description').fill(desc);
  await pane.getByLabel('Entry duration').fill(duration);
  await pane.getByLabel('Entry date').fill(date);
  await pane.getByRole('button', { name: 'Save entry' }).click();
  await pane.waitFor({ state: 'detached' });
}

async function openSettings(tab) {
  await rail(tab).getByRole('button', { name: 'Settings', exact: true }).click();
  await settings(tab).waitFor();
  return settings(tab);
}

async function closeSettings(tab) {
  await tab.keyboard.press('Escape');
  await settings(tab).waitFor({ state: 'detached' });
}

describe('working time', () => {
  it('sets a schedule, shows the week against it, credits a vacation, undoes it and exports the months', async () => {
    const profile = await app.profile();
    try {
      const tab = await openTime(profile);
      await setClock(tab, '2027-01-04T10:00:00');
      await logDuration(tab, 'Planning', '9h', '2027-01-04');

      // No schedule yet: the week shows tracked time only.
      await go(tab, '#/time?view=timesheet');
      assert.equal(await footRow(tab, 'Target').count(), 0);

      const section = await openSettings(tab);
      const schedule = section.getByRole('form', { name: 'Work schedule' });
      await schedule.getByLabel('Schedule from').fill('2027-01-01');
      // Refusals show at the day they name, and nothing is stored.
      await schedule.getByLabel('Monday hours').fill('25:00');
      await schedule.getByRole('button', { name: 'Save schedule' }).click();
      await schedule.getByRole('row', { name: /Monday/ }).getByRole('alert').getByText("Monday can't hold more than 24 hours").waitFor();
      await schedule.getByLabel('Monday hours').fill('8');
      await schedule.getByLabel('Friday window end').fill('07:00');
      await schedule.getByRole('button', { name: 'Save schedule' }).click();
      await schedule
        .getByRole('row', { name: /Friday/ })
        .getByRole('alert')
        .getByText("Friday's working window must end after it starts")
        .waitFor();
      assert.equal(await section.getByRole('list', { name: 'Schedule history' }).count(), 0);
      await schedule.getByLabel('Friday window end').fill('16:00');
      await schedule.getByLabel('Saturday hours').fill('lots');
      await schedule.getByRole('button', { name: 'Save schedule' }).click();
      await schedule.getByRole('row', { name: /Saturday/ }).getByRole('alert').getByText('Type hours like 8:00 or 7,5').waitFor();
      await schedule.getByLabel('Saturday hours').fill('0');
      await schedule.getByRole('button', { name: 'Save schedule' }).click();
      await section.getByRole('list', { name: 'Schedule history' }).getByText(/· Mon–Fri 8:00$/).waitFor();
      assert.equal(await schedule.getByRole('alert').count(), 0);
      await schedule.scrollIntoViewIfNeeded();
      await shoot(tab, 'worktime-settings-schedule');

      // A file that is not a calendar is refused; a calendar is previewed, imported once.
      const file = section.getByLabel('Holiday calendar file');
      await file.setInputFiles({ name: 'notes.txt', mimeType: 'text/plain', buffer: Buffer.from('hello') });
      await section.getByRole('alert').getByText('This file is not an iCalendar calendar (.ics)').waitFor();
      const meetings = ['BEGIN:VCALENDAR', 'BEGIN:VEVENT', 'DTSTART:20270301T090000Z', 'SUMMARY:Review', 'END:VEVENT', 'END:VCALENDAR'];
      await file.setInputFiles({ name: 'meetings.ics', mimeType: 'text/calendar', buffer: Buffer.from(meetings.join('\r\n')) });
      await section.getByRole('alert').getByText('No holidays found in this calendar').waitFor();
      await file.setInputFiles({ name: 'holidays.ics', mimeType: 'text/calendar', buffer: Buffer.from(CALENDAR) });
      const preview = section.getByRole('region', { name: 'Holidays to import' });
      await preview.getByText('2 new holidays').waitFor();
      assert.deepEqual(await preview.locator('li > span:nth-child(2)').allTextContents(), ['New Year · every year', 'Prešeren Day']);
      await shoot(tab, 'worktime-settings-preview');
      assert.deepEqual(await axeViolations(tab, '.work-settings'), []);
      await preview.getByRole('button', { name: 'Import 2 holidays' }).click();
      await section.getByText('Imported the holidays of holidays.ics.').waitFor();
      await file.setInputFiles({ name: 'holidays.ics', mimeType: 'text/calendar', buffer: Buffer.from(CALENDAR) });
      await preview.getByText('No new holidays in this calendar').waitFor();
      assert.equal(await preview.getByRole('button', { name: /^Import/ }).isDisabled(), true);
      await preview.getByRole('button', { name: 'Cancel' }).click();
      await closeSettings(tab);

      // Friday 1 January is a holiday, so only Monday counts so far: 9 h worked against 8.
      await footRow(tab, 'Target').waitFor();
      assert.deepEqual(await cells(footRow(tab, 'Target')), ['8:00', '8:00', '8:00', '8:00', '8:00', '0:00', '0:00', '40:00']);
      assert.deepEqual(await cells(footRow(tab, 'Difference')), ['+1:00', '–', '–', '–', '–', '–', '–', '+1:00']);
      await tab.locator('.week-work').getByText('Balance +1:00').waitFor();

      // The Working time place from the rail: a vacation on Tuesday, credited, then undone.
      await rail(tab).getByRole('button', { name: 'Working time', exact: true }).click();
      await place(tab).waitFor();
      assert.equal(await tab.evaluate(() => location.hash), '#/worktime');
      const absences = place(tab).getByRole('form', { name: 'Add an absence' });
      await absences.getByLabel('Absence from').fill('2027-01-05');
      await absences.getByLabel('Absence to').fill('2027-01-04');
      await absences.getByRole('button', { name: 'Add absence' }).click();
      await absences.getByRole('alert').getByText("An absence can't end before it starts").waitFor();
      await absences.getByLabel('Absence to').fill('2027-01-06');
      await absences.getByLabel('Half day').check();
      await absences.getByRole('button', { name: 'Add absence' }).click();
      await absences.getByRole('alert').getByText('A half day covers a single day').waitFor();
      await absences.getByLabel('Half day').uncheck();
      await absences.getByRole('button', { name: 'Add absence' }).click();
      const listed = place(tab).getByRole('list', { name: 'Absences and holidays' });
      await listed.getByText('Vacation').waitFor();
      assert.deepEqual(await listed.locator('.kind').allTextContents(), ['Public holiday', 'Vacation', 'Public holiday']);
      const metrics = place(tab).getByRole('region', { name: 'Balance and vacation' });
      await metrics.getByText('2 days', { exact: true }).waitFor();

      await go(tab, '#/time?view=timesheet');
      assert.deepEqual(await cells(footRow(tab, 'Absence')), ['–', '8:00', '8:00', '–', '–', '–', '–', '16:00']);
      await tab.locator('.week-work').getByText('Balance +1:00').waitFor();
      // The day after, the vacation day counts in full: the balance stays.
      await setClock(tab, '2027-01-05T10:00:00');
      assert.deepEqual(await cells(footRow(tab, 'Difference')), ['+1:00', '+0:00', '–', '–', '–', '–', '–', '+1:00']);
      await tab.locator('.week-work').getByText('Balance +1:00').waitFor();
      await shoot(tab, 'worktime-timesheet');
      await tab.evaluate(() => document.activeElement?.blur());
      await tab.keyboard.press('Control+z');
      await footRow(tab, 'Absence').waitFor({ state: 'detached' });
      assert.deepEqual(await cells(footRow(tab, 'Difference')), ['+1:00', '-8:00', '–', '–', '–', '–', '–', '-7:00']);
      await tab.locator('.week-work').getByText('Balance -7:00').waitFor();

      // The palette's command opens the place; the months export as CSV.
      await tab.keyboard.press('Control+k');
      await tab.getByRole('dialog', { name: 'Search time and commands' }).getByRole('combobox').fill('> Working time');
      await tab.keyboard.press('Enter');
      await place(tab).waitFor();
      assert.deepEqual(await place(tab).getByRole('list', { name: 'Absences and holidays' }).locator('.kind').allTextContents(), [
        'Public holiday',
        'Public holiday',
      ]);
      const january = place(tab).getByRole('row', { name: /^Jan 2027/ });
      assert.deepEqual(await january.locator('td').allTextContents(), ['168:00', '9:00', '8:00', '-7:00', '-7:00']);
      await shoot(tab, 'worktime-place');
      assert.deepEqual(await axeViolations(tab, '.worktime-place'), []);
      const downloading = tab.waitForEvent('download');
      await place(tab).getByRole('button', { name: 'Export CSV' }).click();
      const download = await downloading;
      assert.equal(download.suggestedFilename(), 'working-time-2027.csv');
      const lines = (await readFile(await download.path(), 'utf8')).split('\r\n');
      assert.equal(lines[0], 'Month,Target minutes,Worked minutes,Absence minutes,Difference minutes,Balance minutes');
      assert.equal(lines[1], '2027-01,10080,540,480,-420,-420');
      assert.equal(lines.length, 13);
      assert.deepEqual(profile.problems, []);
    } finally {
      await profile.context.close();
    }
  });

  it('marks a project as not working time from its settings, at once and undoably', async () => {
    const profile = await app.profile();
    try {
      const tab = await openTime(profile);
      await setClock(tab, '2027-01-04T10:00:00');
      await createProject(tab, 'Private');
      const open = async () => {
        await tab.getByRole('button', { name: 'Settings for Private' }).click();
        return tab.getByRole('dialog', { name: 'Project settings' });
      };
      let sheet = await open();
      const box = () => sheet.getByLabel(/Does not count as working time/);
      assert.equal(await box().isChecked(), false);
      await box().check();
      await tab.waitForFunction(() => {
        const input = document.querySelector('dialog .not-work input');
        return input && !input.disabled && input.checked;
      });
      await sheet.getByRole('button', { name: 'Cancel' }).click();
      await sheet.waitFor({ state: 'detached' });
      sheet = await open();
      assert.equal(await box().isChecked(), true, 'the mark is saved without Save changes');
      await sheet.getByRole('button', { name: 'Cancel' }).click();
      await sheet.waitFor({ state: 'detached' });
      await tab.evaluate(() => document.activeElement?.blur());
      await tab.keyboard.press('Control+z');
      sheet = await open();
      await tab.waitForFunction(() => !document.querySelector('dialog .not-work input')?.checked);
      assert.equal(await box().isChecked(), false);
      assert.deepEqual(profile.problems, []);
    } finally {
      await profile.context.close();
    }
  });
});
