#!/usr/bin/env node
// What a running timer costs the page each second, in headless Chromium with
// the built interface on a vault of 20000 entries: script, style and layout
// time from the browser's own counters, and how many nodes of the page the
// tick changes. The one-second tick should touch the running clock and what
// adds it up, nothing else.
//
//   node bench/tick-bench.mjs [--entries=20000] [--seconds=10] [--profile]
// --profile also lists the functions the script time went to.
import { startApp } from '../tests/browser/app/harness.mjs';
import { pageScript } from './support/page-script.mjs';

const option = (name, fallback) =>
  Number(process.argv.find((arg) => arg.startsWith(`--${name}=`))?.split('=')[1] ?? fallback);
const ENTRIES = option('entries', 20000);
const SECONDS = option('seconds', 10);
const PROFILE = process.argv.includes('--profile');

const script = await pageScript();
const app = await startApp();
try {
  const profile = await app.profile();
  const tab = await profile.open('/#/time');
  await tab.locator('.time-page').waitFor();
  await tab.evaluate(`${script}; true`);
  const seeded = await tab.evaluate((n) => window.windowBench.seed(n), ENTRIES);
  await tab.reload();
  const start = tab.getByRole('region', { name: 'Timer' }).getByRole('button', { name: 'Start timer' });
  await start.click();
  await tab.getByRole('region', { name: 'Timer' }).getByRole('button', { name: 'Stop timer' }).waitFor();
  await tab.waitForTimeout(2000);

  const cdp = await tab.context().newCDPSession(tab);
  await cdp.send('Performance.enable');
  const read = async () => Object.fromEntries((await cdp.send('Performance.getMetrics')).metrics.map((m) => [m.name, m.value]));
  if (PROFILE) {
    await cdp.send('Profiler.enable');
    await cdp.send('Profiler.setSamplingInterval', { interval: 100 });
    await cdp.send('Profiler.start');
  }
  const before = await read();
  await tab.waitForTimeout(SECONDS * 1000);
  const after = await read();
  const cpuProfile = PROFILE ? (await cdp.send('Profiler.stop')).profile : null;
  // Then, apart from the figures above, what the tick changes on the page.
  await tab.evaluate(() => {
    window.__changes = { nodes: new Set(), records: 0 };
    new MutationObserver((records) => {
      for (const record of records) {
        window.__changes.records += 1;
        const node = record.target.nodeType === Node.TEXT_NODE ? record.target.parentElement : record.target;
        window.__changes.nodes.add(node);
      }
    }).observe(document.body, { subtree: true, childList: true, characterData: true, attributes: true });
  });
  await tab.waitForTimeout(3000);
  const changes = await tab.evaluate(() => ({
    records: window.__changes.records,
    nodes: [...window.__changes.nodes].map((n) => n.getAttribute?.('aria-label') || n.className || n.tagName).slice(0, 12),
    count: window.__changes.nodes.size,
  }));
  const per = (name, scale = 1) => ((after[name] - before[name]) * scale) / SECONDS;

  console.log(`headless Chromium, ${seeded.records} records, a running timer, per second over ${SECONDS} s`);
  console.log(`script       ${per('ScriptDuration', 1000).toFixed(2).padStart(7)} ms   target under 2 ms`);
  console.log(`style        ${per('RecalcStyleDuration', 1000).toFixed(2).padStart(7)} ms   (${per('RecalcStyleCount').toFixed(1)} recalculations)`);
  console.log(`layout       ${per('LayoutDuration', 1000).toFixed(2).padStart(7)} ms   (${per('LayoutCount').toFixed(1)} layouts)`);
  console.log(`all tasks    ${per('TaskDuration', 1000).toFixed(2).padStart(7)} ms`);
  console.log(`changes      ${(changes.records / 3).toFixed(1).padStart(7)} a second, in ${changes.count} elements: ${changes.nodes.join(', ')}`);
  if (cpuProfile) {
    // Self time by function, from the sampled profile.
    const byId = new Map(cpuProfile.nodes.map((node) => [node.id, node]));
    const self = new Map();
    const deltas = cpuProfile.timeDeltas;
    cpuProfile.samples.forEach((id, i) => {
      const { functionName, url, lineNumber } = byId.get(id).callFrame;
      const name = `${functionName || '(anonymous)'} ${url.split('/').pop()}:${lineNumber + 1}`;
      self.set(name, (self.get(name) ?? 0) + (deltas[i] ?? 0) / 1000);
    });
    const top = [...self].filter(([name]) => !name.startsWith('(idle)') && !name.startsWith('(program)')).sort((a, b) => b[1] - a[1]).slice(0, 15);
    for (const [name, total] of top) console.log(`  ${(total / SECONDS).toFixed(3).padStart(7)} ms/s  ${name}`);
  }
} finally {
  await app.close();
}
