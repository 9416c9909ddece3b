// Working time through the engine driver: a schedule from January 1, a
// public-holiday calendar imported (twice: the second adds nothing), a week
// of vacation, a few tracked days, the balance and vacation days read with
// `sarn-engine call`, a refusal that changes nothing, and undo.
// Runs against build/bin/sarn-engine, or the binary named by SARN_ENGINE.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import { createInterface } from 'node:readline';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const engine = process.env.SARN_ENGINE ?? path.join(root, 'build/bin/sarn-engine');

function call(name, args) {
  const run = spawnSync(engine, ['call', name, '-'], { input: JSON.stringify(args), encoding: 'utf8' });
  assert.equal(run.status, 0, run.stderr || run.stdout);
  const reply = JSON.parse(run.stdout);
  assert.ok('ok' in reply, run.stdout);
  return reply.ok;
}

let count = 0;
// One `sarn-engine exec --write` session (the vault file is written after
// each request that changed something): send requests, get their reply lines.
function openExec(vaultFile) {
  const child = spawn(engine, ['exec', '--vault', vaultFile, '--write'], { stdio: ['pipe', 'pipe', 'inherit'] });
  const lines = createInterface({ input: child.stdout });
  const waiting = [];
  lines.on('line', (line) => waiting.shift()(JSON.parse(line)));
  const send = ([op, args]) =>
    new Promise((resolve) => {
      waiting.push(resolve);
      const opId = `tx-work-${String(++count).padStart(4, '0')}`;
      child.stdin.write(JSON.stringify({ opId, op, args, at: '2027-01-04T09:00:00', actor: { who: 'ollen', device: 'cli' } }) + '\n');
    });
  return {
    async run(requests) {
      const replies = [];
      for (const r of requests) replies.push(await send(r));
      return replies;
    },
    close: () =>
      new Promise((resolve) => {
        child.on('close', resolve);
        child.stdin.end();
      }),
  };
}

const calendar = [
  'BEGIN:VCALENDAR',
  'VERSION:2.0',
  'PRODID:-//Example//Holidays//EN',
  'BEGIN:VEVENT',
  'DTSTART;VALUE=DATE:20270101',
  'RRULE:FREQ=YEARLY',
  'SUMMARY:New Year',
  " 's Day",
  'END:VEVENT',
  'BEGIN:VEVENT',
  'DTSTART;VALUE=DATE:20270208',
  'SUMMARY:Culture Day',
  'END:VEVENT',
  'END:VCALENDAR',
  '',
].join('\r\n');

const entry = (key, date, minutes) => [
  'time.add',
  { id: `timeentry:${key}`, fields: { date, minutes, desc: 'Client work', tags: [], billable: false } },
];

test('a schedule, holidays, a vacation and tracked days give the balance a hand count gives', async (t) => {
  const dir = mkdtempSync(path.join(tmpdir(), 'sarn-work-'));
  t.after(() => rmSync(dir, { recursive: true, force: true }));
  const vaultFile = path.join(dir, 'vault.json');
  writeFileSync(vaultFile, JSON.stringify(call('seedVault', [])));

  const preview = call('workHolidaysPreview', [JSON.parse(readFileSync(vaultFile, 'utf8')), calendar]);
  assert.deepEqual(preview.holidays.map((h) => [h.date, h.name, h.yearly]), [
    ['2027-01-01', "New Year's Day", true],
    ['2027-02-08', 'Culture Day', false],
  ]);
  assert.equal(preview.added, 2);

  const seedText = readFileSync(vaultFile, 'utf8');
  const requests = [
    ['work.schedule.set', { from: '2027-01-01', minutes: [480, 480, 480, 480, 480, 0, 0], window: null }],
    ['work.allowance.set', { days: 25 }],
    ['work.holidays.import', { text: calendar }],
    ['work.holidays.import', { text: calendar }],
    ['work.absence.add', { id: 'absence:winter', kind: 'vacation', from: '2027-01-11', to: '2027-01-17' }],
    entry('a', '2027-01-04', 500),
    entry('b', '2027-01-05', 480),
    entry('c', '2027-01-06', 420),
    ['work.absence.add', { id: 'absence:bad', kind: 'sick', from: '2027-01-08', to: '2027-01-07' }],
  ];
  const session = openExec(vaultFile);
  const replies = await session.run(requests);
  await session.close();
  for (const r of replies.slice(0, 8)) assert.equal(r.status, 'applied', JSON.stringify(r));
  assert.equal(replies[2].result.toast.text, 'Imported 2 holidays');
  assert.deepEqual(replies[3].result.changes, []);
  assert.equal(replies[8].status, 'rejected');
  assert.equal(replies[8].error.message, "An absence can't end before it starts");

  const vault = JSON.parse(readFileSync(vaultFile, 'utf8'));
  assert.equal(vault.recs.filter((r) => r.type === 'holiday').length, 2);
  assert.equal(vault.recs.some((r) => r.id === 'absence:bad'), false);

  // Friday January 1 is a holiday (credited); the week of the 4th: +20, 0,
  // -60, and Thursday and Friday not yet tracked.
  const january = call('workBalance', [vault, '2027-01-01', '2027-01-17', '2027-01-08']);
  assert.deepEqual(january.days[0], { date: '2027-01-01', target: 480, worked: 0, absence: 480, diff: 0 });
  assert.deepEqual(january.total, { target: 480 * 11, worked: 1400, absence: 480 * 6, diff: -1000 });
  assert.equal(january.balance, -1000);
  // Later on, the vacation week credits five days and the balance stays.
  assert.equal(call('workBalance', [vault, '2027-01-11', '2027-01-17', '2027-01-17']).balance, -1000);
  assert.deepEqual(call('workVacation', [vault, 2027]), { year: 2027, allowance: 25, taken: 5, left: 20 });

  // The same again, and the vacation undone in the same session.
  const undoFile = path.join(dir, 'undo.json');
  writeFileSync(undoFile, seedText);
  const again = openExec(undoFile);
  const replayed = await again.run(requests);
  const undone = await again.run([['undo', { txId: replayed[4].result.txId }]]);
  await again.close();
  assert.equal(undone[0].status, 'applied', JSON.stringify(undone[0]));
  const after = JSON.parse(readFileSync(undoFile, 'utf8'));
  assert.deepEqual(call('workVacation', [after, 2027]), { year: 2027, allowance: 25, taken: 0, left: 25 });
  assert.equal(call('workBalance', [after, '2027-01-11', '2027-01-17', '2027-01-17']).balance, -1000 - 5 * 480);
});
