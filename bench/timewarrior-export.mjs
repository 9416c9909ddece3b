// The benchmark data set (bench/timewarrior-data.mjs) as `timew export`
// writes it, made in a throw-away Timewarrior database. The import tests
// feed it to the app as a person's export file would be.
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));

/** The export's JSON text (Timewarrior must be installed). */
export function benchmarkExport() {
  const work = mkdtempSync(join(tmpdir(), 'sarn-timew-export-'));
  try {
    const db = join(work, 'timewarrior');
    mkdirSync(join(db, 'data'), { recursive: true });
    writeFileSync(join(db, 'timewarrior.cfg'), '');
    // The generator also writes a vault from this seed; only its Timewarrior files are used here.
    writeFileSync(join(work, 'seed.json'), JSON.stringify({ ok: { recs: [] } }));
    execFileSync('node', [join(here, 'timewarrior-data.mjs'), work, db]);
    return execFileSync('timew', ['export'], {
      env: { ...process.env, TIMEWARRIORDB: db },
      encoding: 'utf8',
      maxBuffer: 64 * 1024 * 1024,
    });
  } finally {
    rmSync(work, { recursive: true, force: true });
  }
}
