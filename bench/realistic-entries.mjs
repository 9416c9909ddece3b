// Realistic time entries for benchmarks and long-history tests: 8 to 25
// sessions on each working day (some on Saturdays), descriptions of 2 to 8
// words, 0 to 3 tags, 20 to 60 projects of which about a third have an hourly
// rate (their time is billable), a few sessions without a project. The
// same arguments always give the same entries. Sessions are placed in
// Central European time (read a Timewarrior export with TZ=Europe/Ljubljana).
//
//   node bench/realistic-entries.mjs N [--end YYYY-MM-DD] [--projects P]
//        [--timewarrior FILE] [--vault DIR] [--json FILE]
//
// --timewarrior writes what `timew export` prints (the project's tag first).
// --vault writes a vault folder (see driver/README.md): the live document
// with the projects and the open years' entries, and the closed years in
// their volumes, made by the core itself (`sarn-engine call moveYear`; set
// SARN_ENGINE to use another build). The open years are the end date's year
// and the one before.
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const engine = process.env.SARN_ENGINE ?? path.join(root, 'build/bin/sarn-engine');

const args = process.argv.slice(2);
const option = (name, fallback) => {
  const i = args.indexOf(name);
  return i >= 0 ? args[i + 1] : fallback;
};
const count = Number(args[0]);
if (!Number.isInteger(count) || count < 1) {
  console.error('usage: node bench/realistic-entries.mjs N [--end YYYY-MM-DD] [--projects P] [--timewarrior FILE] [--vault DIR] [--json FILE]');
  process.exit(2);
}
const end = option('--end', '2026-12-31');
const projectCount = Math.min(60, Math.max(20, Number(option('--projects', 40))));

let x = 20270104;
const rand = (n) => { x = (x * 1103515245 + 12345) % 2147483648; return Math.floor((x / 2147483648) * n); };
const pick = (list) => list[rand(list.length)];
const pad = (n) => String(n).padStart(2, '0');

const words = ('review plan draft call client design fix bug write report meeting sync budget invoice email ' +
  'research prototype test deploy refactor onboarding interview notes slides proposal contract feedback ' +
  'sprint backlog roadmap workshop analytics migration database api screen layout copy edit print ' +
  'support ticket release audit training estimate quote follow-up standup retro demo').split(' ');
const tagWords = ['deep', 'admin', 'remote', 'onsite', 'urgent', 'follow-up', 'billing', 'travel', 'focus', 'pairing'];
const clients = ['acme', 'globex', 'initech', 'umbrella', 'hooli', 'stark', 'wayne', 'wonka', 'tyrell', 'cyberdyne',
  'soylent', 'aperture', 'vandelay', 'pied', 'dunder', 'oscorp', 'gringotts', 'monarch', 'nakatomi', 'zorg'];
const kinds = ['web', 'app', 'brand', 'ops', 'data', 'docs'];

const stamp = { aliases: [], archived: null, created: '2015-01-01T00:00:00', createdBy: 'import',
  updated: '2015-01-01T00:00:00', updatedBy: 'import' };
const projects = [];
for (let p = 0; p < projectCount; p++) {
  const slug = `${clients[p % clients.length]}-${kinds[Math.floor(p / clients.length) % kinds.length]}`;
  const rec = { id: `project:${slug}`, type: 'project', slug, title: slug, folder: 'folder:wiki-projects', tag: slug,
    status: 'Active', color: pick(['blue', 'plum', 'crimson', 'brown', 'teal', 'orange', 'amber', 'green']), ...stamp };
  if (p % 3 === 0) rec.rate = 4000 + 500 * (p % 9);
  projects.push(rec);
}

// Days backwards from the end date until there are enough sessions.
const days = [];
let left = count;
for (let t = Date.parse(`${end}T12:00:00Z`); left > 0; t -= 86400000) {
  const weekday = new Date(t).getUTCDay();
  if (weekday === 0 || (weekday === 6 && rand(4))) continue;
  const n = Math.min(left, 8 + rand(18));
  days.push([new Date(t).toISOString().slice(0, 10), n]);
  left -= n;
}
days.reverse();

const summer = (date) => { const m = Number(date.slice(5, 7)); return m >= 4 && m <= 10; };
const entries = [];
const intervals = [];
for (const [date, n] of days) {
  const offset = summer(date) ? '+02:00' : '+01:00';
  const slot = Math.floor((12 * 60) / n);
  let minute = 8 * 60 + rand(30);
  for (let i = 0; i < n; i++) {
    const length = Math.max(5, Math.floor(slot * (0.55 + rand(40) / 100)));
    const from = minute, to = minute + length;
    minute += slot;
    const local = (m) => `${date}T${pad(Math.floor(m / 60))}:${pad(m % 60)}:00${offset}`;
    const project = rand(12) ? projects[rand(projects.length)] : null;
    const desc = Array.from({ length: 2 + rand(7) }, () => pick(words)).join(' ');
    const tags = [...new Set(Array.from({ length: rand(4) }, () => pick(tagWords)))];
    const key = `g${entries.length}`;
    const entry = { id: `timeentry:${key}`, type: 'timeentry', slug: key, title: null, desc, date,
      start: local(from), end: local(to), tags, billable: Boolean(project?.rate), ...stamp };
    if (project) entry.project = project.id;
    entries.push(entry);
    const utc = (m) => new Date(Date.parse(local(m))).toISOString().replace(/[-:]/g, '').replace('.000', '');
    intervals.push({ id: intervals.length + 1, start: utc(from), end: utc(to),
      tags: [...(project ? [project.tag] : []), ...tags], annotation: desc });
  }
}

const timewarrior = option('--timewarrior');
if (timewarrior) fs.writeFileSync(timewarrior, JSON.stringify([...intervals].reverse().map((iv, i) => ({ ...iv, id: i + 1 }))));

// --json writes {projects, entries}: the records, for a vault made elsewhere.
const json = option('--json');
if (json) fs.writeFileSync(json, JSON.stringify({ projects, entries }));

const vaultDir = option('--vault');
if (vaultDir) {
  const call = (name, callArgs) => {
    const r = spawnSync(engine, ['call', name, '-'], { input: JSON.stringify(callArgs), encoding: 'utf8', maxBuffer: 1 << 30 });
    const reply = r.stdout ? JSON.parse(r.stdout) : null;
    if (r.status !== 0 || !reply?.ok) throw new Error(`${name}: ${r.stderr || JSON.stringify(reply?.error)}`);
    return reply.ok;
  };
  const openFrom = Number(end.slice(0, 4)) - 1;
  let live = call('seedVault', []);
  live.recs.push(...projects, ...entries.filter((e) => Number(e.date.slice(0, 4)) >= openFrom));
  const byYear = new Map();
  for (const e of entries) {
    const year = Number(e.date.slice(0, 4));
    if (year < openFrom) (byYear.get(year) ?? byYear.set(year, []).get(year)).push(e);
  }
  const volumes = [];
  for (const [year, list] of byYear) {
    const moved = call('moveYear', [live, year, [], list]);
    live = moved.live;
    volumes.push(...moved.volumes);
  }
  fs.mkdirSync(path.join(vaultDir, 'volumes'), { recursive: true });
  for (const v of volumes) {
    const name = v.meta.volume;
    const key = name.firstMonth === 1 && name.lastMonth === 12
      ? `${name.year}` : `${name.year}.${pad(name.firstMonth)}-${pad(name.lastMonth)}`;
    fs.writeFileSync(path.join(vaultDir, 'volumes', `${key}.${v.meta.rev}.json`), JSON.stringify(v));
  }
  fs.writeFileSync(path.join(vaultDir, 'live.json'), JSON.stringify(live));
}
console.log(JSON.stringify({ entries: entries.length, projects: projects.length, first: days[0][0], last: days.at(-1)[0] }));
