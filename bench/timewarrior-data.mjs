// The benchmark data set shared with Timewarrior: 20000 completed sessions
// over three years (2024 to 2026) and 50 projects, written both as a Sarn vault
// document (DIR/vault.json, from the seed in DIR/seed.json) and as
// Timewarrior's own monthly data files in TIMEWARRIORDB/data. Sessions are
// placed in Central European time (summer and winter offsets), so read them
// with TZ=Europe/Ljubljana.
//
//   node bench/timewarrior-data.mjs DIR TIMEWARRIORDB
import fs from 'node:fs';
const dir = process.argv[2];
const timewDb = process.argv[3];
const seed = JSON.parse(fs.readFileSync(`${dir}/seed.json`, 'utf8')).ok;
let x = 20261019;
const rand = (n) => { x = (x * 1103515245 + 12345) % 2147483648; return x % n; };
const pad = (n) => String(n).padStart(2, '0');
const stamp = { aliases: [], archived: null, created: '2024-01-01T00:00:00', updated: '2024-01-01T00:00:00', createdBy: 'import', updatedBy: 'import' };
const projects = [];
for (let p = 0; p < 50; p++) {
  const rec = { id: `project:p${p}`, type: 'project', slug: `p${p}`, title: `Project ${p}`, folder: 'folder:wiki-projects', tag: `p${p}`, status: 'Active', color: 'blue', ...stamp };
  if (p % 3) rec.rate = 4000 + 500 * (p % 7);
  projects.push(rec);
}
const day0 = Date.UTC(2024, 0, 1);
const entries = [], intervals = [];
for (let i = 0; i < 20000; i++) {
  const day = new Date(day0 + Math.floor(i * 1095 / 20000) * 86400000);
  const date = day.toISOString().slice(0, 10);
  const summer = date.slice(5) >= '03-29' && date.slice(5) < '10-26';
  const offset = summer ? 2 : 1;
  const startMin = 7 * 60 + (i % 18) * 40 + rand(10);
  const endMin = startMin + 20 + rand(30);
  const local = (m) => `${date}T${pad(Math.floor(m / 60))}:${pad(m % 60)}:00+0${offset}:00`;
  const utc = (m) => new Date(Date.parse(local(m))).toISOString().replace(/[-:]/g, '').replace('.000', '');
  const project = rand(8) ? `p${rand(50)}` : null;
  const tags = i % 4 === 0 ? ['deep', 'client'] : [];
  const desc = `Session ${i % 97}`;
  const entry = { id: `timeentry:e${i}`, type: 'timeentry', slug: `e${i}`, title: null, desc, date, start: local(startMin), end: local(endMin), tags, billable: false, ...stamp };
  if (project) { entry.project = `project:${project}`; entry.billable = rand(2) === 0; }
  entries.push(entry);
  intervals.push({ start: utc(startMin), end: utc(endMin), tags: [...(project ? [`Project ${project.slice(1)}`] : []), ...tags], annotation: desc });
}
seed.recs.push(...projects, ...entries);
fs.writeFileSync(`${dir}/vault.json`, JSON.stringify(seed));
// Timewarrior's own data files: one per month, intervals in start order, and the tag counts.
const quote = (t) => (/[\s"#]/.test(t) ? JSON.stringify(t) : t);
const months = new Map(), tagCounts = {};
for (const iv of intervals.sort((a, b) => (a.start < b.start ? -1 : 1))) {
  const month = `${iv.start.slice(0, 4)}-${iv.start.slice(4, 6)}`;
  if (!months.has(month)) months.set(month, []);
  months.get(month).push(`inc ${iv.start} - ${iv.end} # ${iv.tags.map(quote).join(' ')} # ${JSON.stringify(iv.annotation)}`);
  for (const t of iv.tags) tagCounts[t] = { count: (tagCounts[t]?.count ?? 0) + 1 };
}
for (const [month, lines] of months) fs.writeFileSync(`${timewDb}/data/${month}.data`, lines.join('\n') + '\n');
fs.writeFileSync(`${timewDb}/data/tags.data`, JSON.stringify(tagCounts));
