// Bringing a Timewarrior history in through `sarn-engine import`: the 20000
// sessions of the benchmark data set, exported by Timewarrior itself, checked,
// and a year of them imported into an empty vault with the totals compared
// with `timew summary` over the same data. Everything lives in a temporary folder and a temporary
// TIMEWARRIORDB; the sessions are read in Central European time.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const engine = process.env.SARN_ENGINE ?? path.join(root, 'build/bin/sarn-engine');

const work = mkdtempSync(path.join(tmpdir(), 'sarn-import-'));
const timewDb = path.join(work, 'timewarrior');
const env = { ...process.env, TZ: 'Europe/Ljubljana', TIMEWARRIORDB: timewDb };

function run(cmd, args, input) {
  const r = spawnSync(cmd, args, { env, input, encoding: 'utf8', maxBuffer: 256 * 1024 * 1024 });
  assert.equal(r.status, 0, `${cmd} ${args.join(' ')}: ${r.stderr || r.stdout}`);
  return r.stdout;
}
const call = (name, args) => JSON.parse(run(engine, ['call', name, '-'], JSON.stringify(args))).ok;
const importFile = (format, file, vault, ...flags) =>
  JSON.parse(run(engine, ['import', format, file, '--vault', vault, ...flags]));

// "1234:05:00" at the foot of `timew summary` → minutes.
function summaryMinutes(from, to) {
  const lines = run('timew', ['summary', from, '-', to]).trim().split('\n');
  const [h, m, s] = lines.at(-1).trim().split(':').map(Number);
  assert.equal(s, 0);
  return h * 60 + m;
}

test.after(() => rmSync(work, { recursive: true, force: true }));

test('a Timewarrior export of 20000 sessions is checked in one go, and a year of it imports with the same totals', () => {
  mkdirSync(path.join(timewDb, 'data'), { recursive: true });
  writeFileSync(path.join(timewDb, 'timewarrior.cfg'), '');
  writeFileSync(path.join(work, 'seed.json'), run(engine, ['call', 'seedVault', '[]']));
  run('node', [path.join(root, 'bench/timewarrior-data.mjs'), work, timewDb]);
  const seed = JSON.stringify(JSON.parse(readFileSync(path.join(work, 'seed.json'), 'utf8')).ok);
  const vault = path.join(work, 'vault.json');
  writeFileSync(vault, seed);

  // All 20000: every interval read and checked, but a vault holds at most
  // 20000 records, so the preview says there is no room and --write refuses.
  const everything = path.join(work, 'everything.json');
  writeFileSync(everything, run('timew', ['export']));
  let started = Date.now();
  const all = importFile('timewarrior', everything, vault);
  assert.ok((Date.now() - started) / 1000 < 30, 'the preview of 20000 intervals takes seconds');
  assert.equal(all.entries, 20000);
  assert.equal(all.errors, 0);
  assert.match(all.blocked, /^The vault holds at most 20000 records and has room for \d+ more; this import needs \d+\. /);
  const refused = spawnSync(engine, ['import', 'timewarrior', everything, '--vault', vault, '--write'], { env, encoding: 'utf8' });
  assert.equal(refused.status, 1);
  assert.equal(JSON.parse(refused.stdout).error.message, all.blocked);
  assert.equal(readFileSync(vault, 'utf8'), seed, 'nothing written');

  // One year of it.
  const yearFile = path.join(work, 'year.json');
  writeFileSync(yearFile, run('timew', ['export', '2026-01-01', '-', '2027-01-01']));
  const year = JSON.parse(readFileSync(yearFile, 'utf8')).length;
  const preview = importFile('timewarrior', yearFile, vault);
  assert.equal(preview.written, false);
  assert.equal(preview.entries, year);
  assert.equal(preview.errors, 0);
  assert.equal(preview.blocked, undefined);
  // No project of the empty vault is named by a tag: every tag stays a tag,
  // and the preview lists them with their counts.
  assert.equal(preview.newProjects, 0);
  assert.equal(preview.summary, `${year} entries, 0 new projects, 0 already here (skipped), 0 with errors`);
  const projectTags = preview.tags.filter((t) => t.tag.startsWith('Project ')).map((t) => t.tag);
  assert.ok(projectTags.length > 1, JSON.stringify(preview.tags));
  assert.deepEqual(
    preview.tags.map((t) => t.count),
    preview.tags.map((t) => t.count).sort((a, b) => b - a),
    'most used first',
  );
  // The "Project NN" tags chosen as projects; "client" and "deep" sort after
  // them (Timewarrior writes tags in sorted order) and stay tags.
  const choice = projectTags.flatMap((tag) => ['--project-tag', tag]);
  const chosen = importFile('timewarrior', yearFile, vault, ...choice);
  assert.deepEqual([...chosen.projects].sort(), [...projectTags].sort());
  assert.equal(chosen.summary, `${year} entries, ${projectTags.length} new projects, 0 already here (skipped), 0 with errors`);

  started = Date.now();
  const written = importFile('timewarrior', yearFile, vault, '--write', ...choice);
  assert.equal(written.written, true);
  assert.ok((Date.now() - started) / 1000 < 30, 'the write takes seconds');

  const doc = JSON.parse(readFileSync(vault, 'utf8'));
  const entries = doc.recs.filter((r) => r.type === 'timeentry');
  assert.equal(entries.length, year);
  const titles = new Map(doc.recs.filter((r) => r.type === 'project').map((p) => [p.id, p.title]));
  for (const entry of entries) {
    assert.ok(!entry.tags.some((t) => t.startsWith('Project ')), JSON.stringify(entry));
    if (entry.project) assert.match(titles.get(entry.project), /^Project \d+$/);
  }
  const report = call('reportFor', [doc, '2026-01-01', '2026-12-31', null]);
  // Timewarrior's range end is exclusive.
  assert.equal(report.total, summaryMinutes('2026-01-01', '2027-01-01'));
  for (const monday of ['2026-03-23', '2026-03-30', '2026-10-19', '2026-10-26']) {
    const week = call('weekSheet', [doc, monday, null]);
    assert.equal(week.total, summaryMinutes(monday, call('addDays', [monday, 7])), monday);
  }

  // The same file again adds nothing.
  const again = importFile('timewarrior', yearFile, vault, '--write');
  assert.equal(again.entries, 0);
  assert.equal(again.skipped, year);
  assert.equal(again.written, false);
});

test('a file that is not an export is refused in words, and the vault is left alone', () => {
  const vault = path.join(work, 'small.json');
  writeFileSync(vault, JSON.stringify(call('seedVault', [])));
  const before = readFileSync(vault, 'utf8');
  const bad = path.join(work, 'bad.json');
  writeFileSync(bad, '{"start": "20261019T070000Z"');
  const r = spawnSync(engine, ['import', 'timewarrior', bad, '--vault', vault, '--write'], { env, encoding: 'utf8' });
  assert.equal(r.status, 1);
  assert.match(JSON.parse(r.stdout).error.message, /^This is not a Timewarrior export: /);
  assert.equal(readFileSync(vault, 'utf8'), before);
  const picture = path.join(work, 'photo.png');
  writeFileSync(picture, Buffer.from('89504e470d0a1a0a0000000d4948445200000001000000010806000000', 'hex'));
  for (const format of ['timewarrior', 'csv']) {
    const p = spawnSync(engine, ['import', format, picture, '--vault', vault, '--write'], { env, encoding: 'utf8' });
    assert.equal(p.status, 1);
    assert.equal(JSON.parse(p.stdout).error.message, 'This file is not a Timewarrior export or a CSV file');
  }
  assert.equal(readFileSync(vault, 'utf8'), before);
  const usage = spawnSync(engine, ['import', 'toggl', bad, '--vault', vault], { env, encoding: 'utf8' });
  assert.equal(usage.status, 2);
});
