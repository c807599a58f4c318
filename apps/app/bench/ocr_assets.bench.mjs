// `greet` round trips while the recogniser's embedded assets (its worker, a 4 MB engine script and the English
// data) load for the first time, against the same round trips with the window idle just before, in one run.
// Each round is a fresh program with a fresh home, so nothing is cached yet. Goal: the 99th percentile while
// loading is at most 3 times the idle one.
//   APP_BINARY=build/apps/app/app node apps/app/bench/ocr_assets.bench.mjs
import { makeWorld } from '../tests/e2e/veltrane.mjs';

const ROUNDS = 6;
const IDLE_CALLS = 600;
const GOAL = 3;

async function round() {
  const world = await makeWorld();
  let app;
  try {
    app = await world.start(world.dataDir('data'), { scriptTimeoutMs: 600000 });
    return await app.evaluate(
      async ({ idleCalls }) => {
        const greet = async () => {
          const start = performance.now();
          const response = await fetch('ipc://localhost/greet', {
            method: 'POST',
            headers: { 'Content-Type': 'application/json' },
            body: '{"name":"Ada"}',
          });
          await response.json();
          return performance.now() - start;
        };
        const { ocr } = await window.veltraneEngine();
        for (let i = 0; i < 200; ++i) await greet(); // warm-up
        const idle = [];
        for (let i = 0; i < idleCalls; ++i) idle.push(await greet());
        // Round trips, one after another, for as long as the recogniser is being made.
        let done = false;
        const making = ocr.getTessWorker('en').finally(() => {
          done = true;
        });
        const loading = [];
        while (!done) loading.push(await greet());
        await making;
        return { idle, loading };
      },
      { idleCalls: IDLE_CALLS },
    );
  } finally {
    await app?.stop();
    world.remove();
  }
}

const idle = [];
const loading = [];
for (let r = 0; r < ROUNDS; ++r) {
  const got = await round();
  idle.push(...got.idle);
  loading.push(...got.loading);
}

const quantile = (times, f) =>
  [...times].sort((a, b) => a - b)[Math.min(times.length - 1, Math.floor(times.length * f))];
const line = (what, times) =>
  `  ${what} ${times.length} calls, 99th percentile ${quantile(times, 0.99).toFixed(2)} ms ` +
  `(median ${quantile(times, 0.5).toFixed(2)}, p90 ${quantile(times, 0.9).toFixed(2)}, ` +
  `longest ${Math.max(...times).toFixed(2)})`;
const ratio = quantile(loading, 0.99) / quantile(idle, 0.99);
console.log(`greet round trips while the recogniser's assets load for the first time (${ROUNDS} fresh programs)`);
console.log(line('idle:   ', idle));
console.log(line('loading:', loading));
const verdict = ratio <= GOAL ? 'met' : 'MISSED';
console.log(`  ratio loading / idle: ${ratio.toFixed(2)} (goal at most ${GOAL}) ${verdict}`);
