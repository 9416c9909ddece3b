// A month of time through the engine driver: log sessions with tags under two
// projects, ask for the month by project then description and by tag, merge a
// mistyped tag into the right one and undo it, merge it again, and read the tag
// list, the month by tag and the summary CSV. Runs against build/bin/sarn-engine, or the binary named by SARN_ENGINE.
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
  const reply = JSON.parse(run.stdout);
  assert.ok('ok' in reply, run.stdout);
  return reply.ok;
}

function openExec(vaultFile) {
  const child = spawn(engine, ['exec', '--vault', vaultFile, '--write'], { stdio: ['pipe', 'pipe', 'inherit'] });
  const lines = createInterface({ input: child.stdout });
  const waiting = [];
  lines.on('line', (line) => waiting.shift()(JSON.parse(line)));
  let n = 0;
  return {
    async send(op, args) {
      const reply = await new Promise((resolve) => {
        waiting.push(resolve);
        child.stdin.write(JSON.stringify({ opId: `op-${++n}-0123456789`, op, args, at: '2027-01-04T18:00:00' }) + '\n');
      });
      if (reply.status !== 'applied') {
        child.stdin.end();
        assert.fail(`${op}: ${JSON.stringify(reply.error)}`);
      }
      return reply.result;
    },
    close: () => new Promise((resolve) => { child.on('close', resolve); child.stdin.end(); }),
  };
}

test('last month by project then description, a mistyped tag merged, and undone', async (t) => {
  const dir = mkdtempSync(path.join(tmpdir(), 'sarn-reports-'));
  t.after(() => rmSync(dir, { recursive: true, force: true }));
  const vaultFile = path.join(dir, 'vault.json');
  writeFileSync(vaultFile, JSON.stringify(call('seedVault', [])));

  const exec = openExec(vaultFile);
  await exec.send('page.create', { id: 'project:acme', type: 'project', boundFolderId: 'folder:acme', title: 'Acme' });
  await exec.send('page.create', { id: 'project:blue', type: 'project', boundFolderId: 'folder:blue', title: 'Blue' });
  const log = (id, date, minutes, desc, project, tags) =>
    exec.send('time.add', { id, fields: { date, minutes, desc, project, tags, billable: false } });
  await log('a', '2026-12-01', 60, 'Design', 'project:acme', ['client']);
  await log('b', '2026-12-02', 30, 'Design', 'project:acme', ['clinet', 'deep']);
  await log('c', '2026-12-03', 45, 'Review', 'project:blue', ['clinet']);
  await log('d', '2027-01-02', 15, 'Later', 'project:blue', ['client']);
  await exec.close();

  const query = { range: 'Last month', today: '2027-01-04', group: ['project', 'description'] };
  const month = call('reportGroups', [JSON.parse(readFileSync(vaultFile, 'utf8')), query, null]);
  assert.deepEqual(month.query.from, '2026-12-01');
  assert.deepEqual(month.query.to, '2026-12-31');
  assert.deepEqual(
    month.groups.map((g) => [g.name, g.minutes, g.groups.map((s) => `${s.name} ${s.minutes}`)]),
    [['Acme', 90, ['Design 90']], ['Blue', 45, ['Review 45']]],
  );
  assert.equal(month.total.minutes, 135);
  assert.equal(month.series.unit, 'day');
  assert.equal(month.series.periods.length, 31);

  // Merged and undone in one session (the undo journal lives with it) …
  const upkeep = openExec(vaultFile);
  const merged = await upkeep.send('time.tag.rename', { from: 'clinet', to: 'client' });
  assert.equal(merged.toast.text, 'Merged clinet into client on 2 entries');
  assert.deepEqual(merged.changes.find((c) => c.id === 'timeentry:b').after.tags, ['client', 'deep']);
  await upkeep.send('undo', { txId: merged.txId });
  await upkeep.close();
  let doc = JSON.parse(readFileSync(vaultFile, 'utf8'));
  assert.deepEqual(doc.recs.find((r) => r.id === 'timeentry:b').tags, ['clinet', 'deep']);
  assert.deepEqual(call('tagList', [doc]).map((u) => u.tag), ['client', 'clinet', 'deep']);

  // … then merged for good.
  const again = openExec(vaultFile);
  await again.send('time.tag.rename', { from: 'clinet', to: 'client' });
  await again.close();
  doc = JSON.parse(readFileSync(vaultFile, 'utf8'));
  assert.deepEqual(call('tagList', [doc]), [
    { tag: 'client', count: 4, minutes: 150 },
    { tag: 'deep', count: 1, minutes: 30 },
  ]);
  const byTag = call('reportGroups', [doc, { ...query, group: ['tag'] }]);
  assert.deepEqual(byTag.groups.map((g) => `${g.name} ${g.minutes}`), ['client 135', 'deep 30']);
  assert.equal(byTag.multiTagged, 1);
  assert.ok(byTag.note);

  const csv = call('summaryCsv', [doc, query]);
  assert.equal(csv.name, 'time-summary-2026-12-01-2026-12-31.csv');
  assert.deepEqual(csv.text.split('\r\n'), [
    'Project,Description,Minutes,Billable minutes,Amount,Share,Entries',
    '"Acme","","90","0","0.00","66.7","2"',
    '"Acme","Design","90","0","0.00","100.0","2"',
    '"Blue","","45","0","0.00","33.3","1"',
    '"Blue","Review","45","0","0.00","100.0","1"',
    '"Total","","135","0","0.00","100.0","3"',
  ]);
});
