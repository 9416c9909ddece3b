// The driver on a vault folder (live.json and one file per volume): an import
// of several years puts the closed ones straight into their volumes, `call
// --vault DIR` reads every year, `exec --vault DIR --write` keeps the
// volumes and edits a sealed entry where it lies, and a damaged volume is
// refused without anything written. The entries come from
// bench/realistic-entries.mjs and end on the last day of the year before the
// clock's, so the same years are open and closed on any day.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const engine = process.env.SARN_ENGINE ?? path.join(root, 'build/bin/sarn-engine');
const work = mkdtempSync(path.join(tmpdir(), 'sarn-folder-'));
const env = { ...process.env, TZ: 'Europe/Ljubljana', SARN_ENGINE: engine };
test.after(() => rmSync(work, { recursive: true, force: true }));

// The driver's clock reads Central European time, and so does this year.
const thisYear = Number(new Intl.DateTimeFormat('en', { timeZone: 'Europe/Ljubljana', year: 'numeric' }).format(new Date()));
const closed = (y) => y < thisYear - 1;

function run(args, input, status = 0) {
  const r = spawnSync(args[0], args.slice(1), { env, input, encoding: 'utf8', maxBuffer: 1 << 30 });
  assert.equal(r.status, status, `${args.join(' ')}: ${r.stderr || r.stdout}`);
  return r;
}
const sarn = (args, input, status) => run([engine, ...args], input, status);
const call = (name, args, dir) => JSON.parse(sarn(['call', name, JSON.stringify(args), '--vault', dir]).stdout).ok;
const files = (dir) => readdirSync(path.join(dir, 'volumes')).sort();

// Two and a half years of sessions: the year before this one stays live, the
// two before it are closed.
const export_ = path.join(work, 'timew.json');
const generated = path.join(work, 'generated');
run(['node', path.join(root, 'bench/realistic-entries.mjs'), '12000', '--end', `${thisYear - 1}-12-31`,
  '--timewarrior', export_, '--vault', generated]);

test('an import into a new folder sends closed years to their volumes and reads back the same totals', () => {
  const dir = path.join(work, 'imported');
  const preview = JSON.parse(sarn(['import', 'timewarrior', export_, '--vault', dir]).stdout);
  assert.equal(preview.entries, 12000);
  assert.equal(preview.written, false);
  assert.ok(preview.years.length >= 3);
  for (const y of preview.years) assert.equal(y.to, closed(y.year) ? 'volume' : 'live', `${y.year}`);

  const written = JSON.parse(sarn(['import', 'timewarrior', export_, '--vault', dir, '--write']).stdout);
  assert.equal(written.written, true);
  const closedYears = preview.years.filter((y) => closed(y.year)).map((y) => y.year);
  assert.deepEqual(files(dir), closedYears.map((y) => `${y}.1.json`));
  const live = JSON.parse(readFileSync(path.join(dir, 'live.json'), 'utf8'));
  assert.ok(live.recs.every((r) => r.type !== 'timeentry' || !closed(Number(r.date.slice(0, 4)))));

  // The index answers as the generator's own folder does (same sessions;
  // the import knows no rates, so billable time differs).
  const index = call('vaultVolumes', [], dir);
  assert.deepEqual(index.map((v) => v.key), closedYears.map(String));
  assert.deepEqual(index.map((v) => v.count), preview.years.filter((y) => closed(y.year)).map((y) => y.entries));
  const years = (d) => call('yearTotals', [], d).map(({ year, minutes, count }) => ({ year, minutes, count }));
  assert.deepEqual(years(dir), years(generated));
  // The whole vault is the first argument: a report over a closed year reads its volume.
  const oldest = closedYears[0];
  const report = call('reportFor', [`${oldest}-01-01`, `${oldest}-12-31`], dir);
  assert.equal(report.rows.length, index[0].count);

  // Again: every session is already there, in a volume or live.
  const again = JSON.parse(sarn(['import', 'timewarrior', export_, '--vault', dir]).stdout);
  assert.equal(again.entries, 0);
  assert.equal(again.skipped, 12000);
});

test('exec on a folder keeps its volumes, and a missing folder starts from a seeded vault', () => {
  const fresh = path.join(work, 'fresh');
  const start = { op: 'time.start', args: { id: 'a', at: `${thisYear}-01-04T09:00:00+01:00`, desc: 'First' } };
  const line = JSON.parse(sarn(['exec', '--vault', fresh, '--write'], JSON.stringify(start) + '\n').stdout);
  assert.equal(line.status, 'applied');
  assert.deepEqual(files(fresh), []);
  assert.equal(call('runningEntry', [], fresh).desc, 'First');

  const dir = path.join(work, 'imported');
  const before = files(dir);
  const stop = { op: 'time.start', args: { id: 'b', at: `${thisYear}-01-04T10:00:00+01:00`, desc: 'Second' } };
  assert.equal(JSON.parse(sarn(['exec', '--vault', dir, '--write'], JSON.stringify(stop) + '\n').stdout).status, 'applied');
  assert.deepEqual(files(dir), before);
  assert.equal(call('runningEntry', [], dir).desc, 'Second');
  assert.equal(call('vaultVolumes', [], dir).length, before.length);

  // An entry of a closed year is edited where it lies: its volume is
  // rewritten under its next revision, the live document gains no copy.
  const [key] = before[0].split('.');
  const sealed = JSON.parse(readFileSync(path.join(dir, 'volumes', before[0]), 'utf8')).recs[5];
  const edit = { op: 'time.edit', args: { id: sealed.id, fields: { desc: 'Edited where it lies' } } };
  assert.equal(JSON.parse(sarn(['exec', '--vault', dir, '--write'], JSON.stringify(edit) + '\n').stdout).status, 'applied');
  assert.deepEqual(files(dir), [`${key}.2.json`, ...before.slice(1)]);
  const live = JSON.parse(readFileSync(path.join(dir, 'live.json'), 'utf8'));
  assert.ok(!live.recs.some((r) => r.id === sealed.id));
  const report = call('reportFor', [sealed.date, sealed.date], dir);
  assert.equal(report.rows.find((r) => r.id === sealed.id).desc, 'Edited where it lies');
  assert.equal(call('vaultVolumes', [], dir)[0].rev, 2);
});

test('a damaged volume is refused with its year named, and nothing is written', () => {
  const dir = path.join(work, 'imported');
  const [first] = files(dir);
  const file = path.join(dir, 'volumes', first);
  const volume = JSON.parse(readFileSync(file, 'utf8'));
  volume.recs[0].end = volume.recs[0].start;
  writeFileSync(file, JSON.stringify(volume));
  const livePath = path.join(dir, 'live.json');
  const liveBefore = readFileSync(livePath, 'utf8');
  const r = sarn(['exec', '--vault', dir, '--write'], '', 2);
  assert.match(r.stderr, new RegExp(`${first}: Volume ${first.split('.')[0]}: Invalid time end`));
  assert.equal(readFileSync(livePath, 'utf8'), liveBefore);
  assert.deepEqual(JSON.parse(readFileSync(file, 'utf8')), volume);
});
