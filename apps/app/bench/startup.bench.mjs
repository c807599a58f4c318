// Start-up: from the start of the program's process to its page's `load` event, median of 10 starts over
// one data directory (after one start that creates it). Goal: under 400 ms.
//   APP_BINARY=build/apps/app/app node apps/app/bench/startup.bench.mjs
//
// WebKitWebDriver starts the program (it is how a page's timing can be read); it starts a small wrapper
// that notes the wall-clock time and then execs the program in the same process.
import fs from 'node:fs';
import path from 'node:path';

import { startApp } from '../../../libs/frame/tests/e2e/harness.mjs';
import { binary, makeWorld } from '../tests/e2e/veltrane.mjs';

const RUNS = 10;
const GOAL_MS = 400;

const world = await makeWorld();
try {
  const dataDir = world.dataDir('data');
  const stampFile = world.dataDir('process-start');
  const wrapper = world.dataDir('timed-app');
  fs.writeFileSync(wrapper, `#!/bin/sh\ndate +%s%N > '${stampFile}'\nexec '${path.resolve(binary)}' "$@"\n`, { mode: 0o755 });

  const startOnce = async () => {
    fs.rmSync(stampFile, { force: true });
    const app = await startApp({ binary: wrapper, env: world.env(dataDir) });
    try {
      await app.waitFor(() => document.readyState === 'complete' && performance.getEntriesByType('navigation')[0].loadEventStart > 0, {
        what: 'the load event',
        timeoutMs: 30000,
      });
      const loadAt = await app.execute(() => performance.timeOrigin + performance.getEntriesByType('navigation')[0].loadEventStart);
      const startedAt = Number(BigInt(fs.readFileSync(stampFile, 'utf8').trim()) / 1000n) / 1000;
      return loadAt - startedAt;
    } finally {
      await app.stop();
    }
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
} finally {
  world.remove();
}
