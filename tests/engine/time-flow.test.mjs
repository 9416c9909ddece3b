// A day of tracked time through the engine driver: create a project, start a
// timer, start another (which stops the first), stop, log quick text, correct
// an entry, split a session, undo the split and export the day as CSV.
// Runs against build/bin/sarn-engine, or the binary named by SARN_ENGINE.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { createInterface } from 'node:readline';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const engine = process.env.SARN_ENGINE ?? path.join(root, 'build/bin/sarn-engine');

function call(name, args) {
  const run = spawnSync(engine, ['call', name, '-'], { input: JSON.stringify(args), encoding: 'utf8' });
  assert.equal(run.status, 0, run.stderr || run.stdout);
  return JSON.parse(run.stdout).ok;
}

// One `sarn-engine exec --write` session: send a request, get its reply line.
function openExec(vaultFile) {
  const child = spawn(engine, ['exec', '--vault', vaultFile, '--write'], { stdio: ['pipe', 'pipe', 'inherit'] });
  const lines = createInterface({ input: child.stdout });
  const waiting = [];
  lines.on('line', (line) => waiting.shift()(JSON.parse(line)));
  return {
    send(request) {
      return new Promise((resolve) => {
        waiting.push(resolve);
        child.stdin.write(JSON.stringify({ at: '2026-10-19T18:00:00', ...request }) + '\n');
      });
    },
    close() {
      return new Promise((resolve) => {
        child.on('close', resolve);
        child.stdin.end();
      });
    },
  };
}

// The newest stored value of each record the replies changed.
function remember(records, reply) {
  assert.equal(reply.status, 'applied', JSON.stringify(reply.error));
  for (const change of reply.result.changes) records.set(change.id, change.after);
  return reply.result;
}

test('a tracked day, corrected, split, unsplit and exported', async (t) => {
  const dir = mkdtempSync(path.join(tmpdir(), 'sarn-time-'));
  t.after(() => rmSync(dir, { recursive: true, force: true }));
  const vaultFile = path.join(dir, 'vault.json');
  writeFileSync(vaultFile, JSON.stringify(call('seedVault', [])));
  const records = new Map();

  const first = openExec(vaultFile);
  remember(records, await first.send({ op: 'page.create', args: { id: 'project:p1', type: 'project', boundFolderId: 'folder:p1', title: 'Acme Website' } }));
  remember(records, await first.send({ op: 'time.start', args: { id: 'a', at: '2026-10-19T09:00:00+02:00', desc: 'Design', project: 'project:p1' } }));
  const second = remember(records, await first.send({ op: 'time.start', args: { id: 'b', at: '2026-10-19T10:00:00+02:00', desc: 'Review', project: 'project:p1' } }));
  assert.equal(second.toast.text, 'Started Review · stopped Design (1 h 00)');
  assert.equal(records.get('timeentry:a').end, '2026-10-19T10:00:00+02:00');

  const stopped = remember(records, await first.send({ op: 'time.stop', args: { id: 'timeentry:b', at: '2026-10-19T11:30:00+02:00' } }));
  assert.equal(stopped.toast.text, 'Stopped Review · 1 h 30');

  remember(records, await first.send({ op: 'time.add', args: { id: 'c', text: '13:00–14:00 call #acme', at: '2026-10-19T15:00:00+02:00' } }));
  const call13 = records.get('timeentry:c');
  assert.equal(call13.start, '2026-10-19T13:00:00+02:00');
  assert.equal(call13.project, 'project:p1');
  assert.equal(call13.desc, 'call');

  const stale = await first.send({ op: 'time.correct', args: { id: 'a', expected: '{}', fields: { desc: 'x' } } });
  assert.equal(stale.status, 'rejected');
  assert.equal(stale.error.code, 'conflict');
  remember(records, await first.send({ op: 'time.correct', args: { id: 'a', expected: JSON.stringify(records.get('timeentry:a')), fields: { desc: 'Design work' } } }));
  assert.equal(records.get('timeentry:a').desc, 'Design work');
  await first.close();

  // The split needs the reviewed rate fingerprint of the stored vault.
  let doc = JSON.parse(readFileSync(vaultFile, 'utf8'));
  const session = doc.recs.find((r) => r.id === 'timeentry:b');
  const rates = call('rateFingerprint', [doc, session, null]);

  const again = openExec(vaultFile);
  const split = remember(records, await again.send({ op: 'time.split', args: { id: 'timeentry:b', newId: 'timeentry:b2', expected: JSON.stringify(session), rates, at: '2026-10-19T10:45:00+02:00' } }));
  assert.equal(split.toast.text, 'Session split into two reviewed intervals');
  assert.equal(records.get('timeentry:b').end, '2026-10-19T10:45:00+02:00');
  assert.equal(records.get('timeentry:b2').start, '2026-10-19T10:45:00+02:00');
  remember(records, await again.send({ op: 'undo', args: { txId: split.txId } }));
  await again.close();

  doc = JSON.parse(readFileSync(vaultFile, 'utf8'));
  assert.equal(doc.recs.find((r) => r.id === 'timeentry:b').end, '2026-10-19T11:30:00+02:00');
  assert.equal(doc.recs.find((r) => r.id === 'timeentry:b2'), undefined);

  const csv = call('exportCsv', [doc, '2026-10-19', '2026-10-19', null]);
  assert.equal(csv.name, 'time-2026-10-19-2026-10-19.csv');
  assert.deepEqual(csv.text.split('\r\n'), [
    'Date,Description,Project,Tags,Billable,Minutes,Start,End',
    '"2026-10-19","Design work","Acme Website","","No","60","2026-10-19T09:00:00+02:00","2026-10-19T10:00:00+02:00"',
    '"2026-10-19","Review","Acme Website","","No","90","2026-10-19T10:00:00+02:00","2026-10-19T11:30:00+02:00"',
    '"2026-10-19","call","Acme Website","","No","60","2026-10-19T13:00:00+02:00","2026-10-19T14:00:00+02:00"',
  ]);
});
