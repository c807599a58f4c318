// Start-up: from the start of the program's process to its page's `load` event, median of 10 starts over
// one data directory (after one start that creates it). Goal: under 400 ms.
//   APP_BINARY=build/apps/app/app node apps/app/bench/startup.bench.mjs
import { makeWorld } from '../tests/e2e/veltrane.mjs';
import { timedStarter } from './timed-start.mjs';

const RUNS = 10;
const GOAL_MS = 400;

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
} finally {
  world.remove();
}
