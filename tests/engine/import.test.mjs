// Bringing a Timewarrior history in through `sarn-engine import`: the 20000
// sessions of the benchmark data set, exported by Timewarrior itself, imported
// into an empty vault, and the totals compared with `timew summary` over the
// same data. Everything lives in a temporary folder and a temporary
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

test('a Timewarrior export of 20000 sessions imports in one go with the same totals', () => {
  mkdirSync(path.join(timewDb, 'data'), { recursive: true });
  writeFileSync(path.join(timewDb, 'timewarrior.cfg'), '');
  writeFileSync(path.join(work, 'seed.json'), run(engine, ['call', 'seedVault', '[]']));
  run('node', [path.join(root, 'bench/timewarrior-data.mjs'), work, timewDb]);
  const exportFile = path.join(work, 'export.json');
  writeFileSync(exportFile, run('timew', ['export']));
  const vault = path.join(work, 'vault.json');
  writeFileSync(vault, JSON.stringify(JSON.parse(readFileSync(path.join(work, 'seed.json'), 'utf8')).ok));

  const started = Date.now();
  const preview = importFile('timewarrior', exportFile, vault);
  assert.equal(preview.written, false);
  assert.equal(preview.entries, 20000);
  assert.equal(preview.errors, 0);
  // The first tag of a session no project matches is offered as a new project
  // (Timewarrior writes tags in sorted order).
  assert.equal(preview.newProjects, preview.projects.length);
  assert.ok(preview.projects.includes("Project 14"), JSON.stringify(preview).slice(0, 600));
  assert.equal(
    preview.summary,
    `20000 entries, ${preview.newProjects} new projects, 0 already here (skipped), 0 with errors`,
  );
  assert.equal(JSON.parse(readFileSync(vault, 'utf8')).recs.length, JSON.parse(readFileSync(path.join(work, 'seed.json'), 'utf8')).ok.recs.length, 'a preview writes nothing');

  const written = importFile('timewarrior', exportFile, vault, '--write');
  assert.equal(written.written, true);
  const seconds = (Date.now() - started) / 1000;
  assert.ok(seconds < 60, `import took ${seconds} s`);

  const doc = JSON.parse(readFileSync(vault, 'utf8'));
  assert.equal(doc.recs.filter((r) => r.type === 'timeentry').length, 20000);
  for (const [from, to] of [['2024-01-01', '2026-12-31'], ['2026-01-01', '2026-12-31']]) {
    const report = call('reportFor', [doc, from, to, null]);
    // Timewarrior's range end is exclusive.
    const next = call('addDays', [to, 1]);
    assert.equal(report.total, summaryMinutes(from, next), `${from}..${to}`);
  }
  const week = call('weekSheet', [doc, '2026-10-19', null]);
  assert.equal(week.total, summaryMinutes('2026-10-19', '2026-10-26'));

  // The same file again adds nothing.
  const again = importFile('timewarrior', exportFile, vault, '--write');
  assert.equal(again.entries, 0);
  assert.equal(again.skipped, 20000);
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
  const usage = spawnSync(engine, ['import', 'toggl', bad, '--vault', vault], { env, encoding: 'utf8' });
  assert.equal(usage.status, 2);
});
