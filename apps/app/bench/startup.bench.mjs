// Start-up: from the start of the program's process to its page's `load` event, median of 10 starts over
// one data directory (after one start that creates it). Goal: under 400 ms.
// Then memory at rest: the PSS of the program's processes 4 s after it started (on its own, no driver),
// against a bare WebKit window (MiniBrowser on a blank page) in the same session, median of 3 each.
// Goal: at most 1.15 times the bare window.
//   APP_BINARY=build/apps/app/app node apps/app/bench/startup.bench.mjs
import path from 'node:path';

import { binary, makeWorld } from '../tests/e2e/veltrane.mjs';
import { idlePss, MINI_BROWSER } from './idle-memory.mjs';
import { timedStarter } from './timed-start.mjs';

const RUNS = 10;
const GOAL_MS = 400;
const IDLE_RUNS = 3;
const IDLE_AFTER_MS = 4000;
const IDLE_GOAL = 1.15;

const world = await makeWorld();
try {
  const timed = timedStarter(world, world.dataDir('data'));
  const startOnce = async () => {
    const { load } = await timed(async (app) => {
      await app.waitFor(() => document.readyState === 'complete' && performance.getEntriesByType('navigation')[0].loadEventStart > 0, {
        what: 'the load event',
        timeoutMs: 30000,
      });
      return { load: await app.execute(() => performance.timeOrigin + performance.getEntriesByType('navigation')[0].loadEventStart) };
    });
    return load;
  };

  const first = await startOnce();
  const times = [];
  for (let i = 0; i < RUNS; ++i) times.push(await startOnce());
  const sorted = [...times].sort((a, b) => a - b);
  const median = (sorted[RUNS / 2 - 1] + sorted[RUNS / 2]) / 2;

  console.log(`start-up, process start to the page's load event, ${RUNS} starts`);
  console.log(`  first start (new data directory): ${first.toFixed(0)} ms`);
  console.log(`  median ${median.toFixed(0)} ms, fastest ${sorted[0].toFixed(0)} ms, slowest ${sorted[RUNS - 1].toFixed(0)} ms`);
  console.log(`  goal under ${GOAL_MS} ms: ${median < GOAL_MS ? 'met' : 'MISSED'}`);

  const mib = (kib) => (kib / 1024).toFixed(0);
  const medianOf = (runs) => [...runs].sort((a, b) => a.total - b.total)[Math.floor(runs.length / 2)];
  const env = world.env(world.dataDir('data'));
  const app = [];
  const bare = [];
  for (let i = 0; i < IDLE_RUNS; ++i) {
    app.push(await idlePss(path.resolve(binary), [], env, IDLE_AFTER_MS));
    bare.push(await idlePss(MINI_BROWSER, ['about:blank'], env, IDLE_AFTER_MS));
  }
  const a = medianOf(app);
  const b = medianOf(bare);
  const parts = (m) => Object.entries(m.parts).map(([name, kib]) => `${name} ${mib(kib)}`).join(', ');
  const ratio = a.total / b.total;
  console.log(`memory at rest, PSS ${IDLE_AFTER_MS / 1000} s after start, median of ${IDLE_RUNS}`);
  console.log(`  the program: ${mib(a.total)} MiB (${parts(a)})`);
  console.log(`  bare WebKit window: ${mib(b.total)} MiB (${parts(b)})`);
  console.log(`  ratio ${ratio.toFixed(2)} (goal at most ${IDLE_GOAL}: ${ratio <= IDLE_GOAL ? 'met' : 'MISSED'})`);
} finally {
  world.remove();
}
