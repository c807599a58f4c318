// Command round trip against the asset path, from page script in the real window: sequential `greet`
// calls over ipc:// and sequential fetches of a small embedded file over app://, in alternating blocks of
// the same run. Goal: a command costs at most 1.5 times an asset fetch.
//   APP_BINARY=build/apps/app/app node apps/app/bench/roundtrip.bench.mjs
import { makeWorld } from '../tests/e2e/veltrane.mjs';

const CALLS = 10000;
const BLOCKS = 10;
const WARMUP = 500;
const GOAL = 1.5;

const world = await makeWorld();
let app;
try {
  app = await world.start(world.dataDir('data'), { scriptTimeoutMs: 600000 });
  const result = await app.evaluate(
    async ({ calls, blocks, warmup }) => {
      const greet = async () => {
        const response = await fetch('ipc://localhost/greet', {
          method: 'POST',
          headers: { 'Content-Type': 'application/json' },
          body: '{"name":"Ada"}',
        });
        return response.json();
      };
      // no-store: every fetch reaches the scheme handler, as a command call does.
      const asset = async () => (await fetch('app://localhost/index.html', { cache: 'no-store' })).text();
      const answer = await greet();
      if (answer !== 'Hello, Ada! Veltrane native core is wired and on-device.') throw new Error(`greet answered ${answer}`);
      const assetBytes = new TextEncoder().encode(await asset()).length;

      const run = async (fn, n) => {
        const start = performance.now();
        for (let i = 0; i < n; ++i) await fn();
        return performance.now() - start;
      };
      await run(greet, warmup);
      await run(asset, warmup);
      // Alternating blocks, so that a drift of the machine's speed weighs on both paths alike.
      const perBlock = calls / blocks;
      let greetMs = 0;
      let assetMs = 0;
      for (let b = 0; b < blocks; ++b) {
        if (b % 2 === 0) {
          greetMs += await run(greet, perBlock);
          assetMs += await run(asset, perBlock);
        } else {
          assetMs += await run(asset, perBlock);
          greetMs += await run(greet, perBlock);
        }
      }
      return { greetMs, assetMs, assetBytes };
    },
    { calls: CALLS, blocks: BLOCKS, warmup: WARMUP },
  );

  const rate = (ms) => (CALLS / ms) * 1000;
  const ratio = result.greetMs / result.assetMs;
  const line = (what, ms) =>
    `  ${what.padEnd(44)} ${rate(ms).toFixed(0).padStart(7)} per second  (${((ms / CALLS) * 1000).toFixed(1)} µs each)`;
  console.log(`command round trip from page script, ${CALLS} sequential calls of each kind`);
  console.log(line('ipc://localhost/greet (command)', result.greetMs));
  console.log(line(`app://localhost/index.html (${result.assetBytes}-byte asset)`, result.assetMs));
  console.log(`  ratio command time / asset time: ${ratio.toFixed(2)} (goal at most ${GOAL}) ${ratio <= GOAL ? 'met' : 'MISSED'}`);
} finally {
  await app?.stop();
  world.remove();
}
