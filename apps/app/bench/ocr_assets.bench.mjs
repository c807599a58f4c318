// `greet` round trips while the recogniser's embedded assets (its worker, a 4 MB engine script and the English
// data) load for the first time, against the same round trips with the window idle, in one run. The first
// round creates the recogniser for real; the later rounds fetch the same assets again from a worker, as its
// worker does.
// Goal: the 99th percentile while loading is at most 3 times the idle one.
//   APP_BINARY=build/apps/app/app node apps/app/bench/ocr_assets.bench.mjs
import { makeWorld } from '../tests/e2e/veltrane.mjs';

const ROUNDS = 12;
const IDLE_CALLS = 3000;
const GOAL = 3;

const world = await makeWorld();
let app;
try {
  app = await world.start(world.dataDir('data'), { scriptTimeoutMs: 600000 });
  const result = await app.evaluate(
    async ({ rounds, idleCalls }) => {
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
      const idleTimes = async (n) => {
        const times = [];
        for (let i = 0; i < n; ++i) times.push(await greet());
        return times;
      };
      // Round trips, one after another, for as long as `work` runs.
      const timesDuring = async (work) => {
        let done = false;
        const running = work().finally(() => {
          done = true;
        });
        const times = [];
        while (!done) times.push(await greet());
        await running;
        return times;
      };
      // The later rounds load the assets from a worker, as the recogniser's worker does, not from the page.
      const assets = ['worker.min.js', 'tesseract-core-simd-lstm.wasm.js', 'tesseract-core-lstm.wasm.js', 'eng.traineddata.gz'];
      const loader = `onmessage = async (e) => {
        const buffers = await Promise.all(e.data.map(async (u) => (await fetch(u, { cache: 'no-store' })).arrayBuffer()));
        postMessage(buffers.reduce((sum, b) => sum + b.byteLength, 0));
      };`;
      const worker = new Worker(URL.createObjectURL(new Blob([loader], { type: 'text/javascript' })));
      const fetchAssets = () =>
        new Promise((resolve) => {
          worker.onmessage = (e) => resolve(e.data);
          worker.postMessage(assets.map((a) => new URL(`/tesseract/${a}`, location.href).href));
        });

      const { ocr } = await window.veltraneEngine();
      await idleTimes(300); // warm-up
      const idle = [];
      const loading = [];
      let bytes = 0;
      for (let r = 0; r < rounds; ++r) {
        idle.push(...(await idleTimes(idleCalls / rounds)));
        if (r === 0) {
          loading.push(...(await timesDuring(() => ocr.getTessWorker('en'))));
        } else {
          loading.push(
            ...(await timesDuring(async () => {
              bytes = await fetchAssets();
            })),
          );
        }
      }
      return { idle, loading, bytes };
    },
    { rounds: ROUNDS, idleCalls: IDLE_CALLS },
  );

  const p99 = (times) => {
    const sorted = [...times].sort((a, b) => a - b);
    return sorted[Math.min(sorted.length - 1, Math.floor(sorted.length * 0.99))];
  };
  const idle = p99(result.idle);
  const loading = p99(result.loading);
  const ratio = loading / idle;
  console.log(`greet round trips while the recogniser's assets load (${(result.bytes / 1048576).toFixed(1)} MiB, ${ROUNDS} rounds)`);
  const q = (t, f) => [...t].sort((a, b) => a - b)[Math.floor(t.length * f)].toFixed(2);
  console.log(`  idle:    ${result.idle.length} calls, 99th percentile ${idle.toFixed(2)} ms (median ${q(result.idle, 0.5)}, p90 ${q(result.idle, 0.9)})`);
  console.log(`  loading: ${result.loading.length} calls, 99th percentile ${loading.toFixed(2)} ms (median ${q(result.loading, 0.5)}, p90 ${q(result.loading, 0.9)})`);
  console.log(`  ratio loading / idle: ${ratio.toFixed(2)} (goal at most ${GOAL}) ${ratio <= GOAL ? 'met' : 'MISSED'}`);
} finally {
  await app?.stop();
  world.remove();
}
