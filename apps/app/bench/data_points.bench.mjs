// list_data_points of a 1,000-value profile over ipc://, against lock_status (the bare transport cost),
// from page script in the real window, in alternating blocks of the same run.
//   APP_BINARY=build/apps/app/app node apps/app/bench/data_points.bench.mjs
import { makeWorld } from '../tests/e2e/veltrane.mjs';

const VALUES = 1000;
const CALLS = 400;
const BLOCKS = 8;

const world = await makeWorld();
let app;
try {
  app = await world.start(world.dataDir('data'), { scriptTimeoutMs: 600000 });
  const result = await app.evaluate(
    async ({ values, calls, blocks }) => {
      const call = async (name, args) => {
        const response = await fetch(`ipc://localhost/${name}`, {
          method: 'POST',
          headers: { 'Content-Type': 'application/json' },
          body: JSON.stringify(args),
        });
        const body = await response.json();
        if (!response.ok) throw new Error(`${name}: ${body}`);
        return body;
      };
      await call('set_passphrase', { passphrase: 'bench passphrase' });
      await call('create_profile', { id: 'p', name: 'Bench' });
      for (let i = 0; i < values; ++i) {
        await call('upsert_data_point', { profileId: 'p', key: `key_${String(i).padStart(4, '0')}`, value: `value number ${i}` });
      }
      const listed = await call('list_data_points', { profileId: 'p' });
      if (listed.length !== values) throw new Error(`listed ${listed.length} values`);

      const run = async (name, args, n) => {
        const start = performance.now();
        for (let i = 0; i < n; ++i) await call(name, args);
        return performance.now() - start;
      };
      await run('list_data_points', { profileId: 'p' }, 20);
      await run('lock_status', {}, 20);
      const perBlock = calls / blocks;
      let listMs = 0;
      let statusMs = 0;
      for (let b = 0; b < blocks; ++b) {
        listMs += await run('list_data_points', { profileId: 'p' }, perBlock);
        statusMs += await run('lock_status', {}, perBlock);
      }
      return { listMs, statusMs };
    },
    { values: VALUES, calls: CALLS, blocks: BLOCKS },
  );

  const rate = (ms) => (CALLS / ms) * 1000;
  console.log(`list_data_points of ${VALUES} values over ipc://, ${CALLS} sequential calls`);
  console.log(`  list_data_points  ${rate(result.listMs).toFixed(0).padStart(7)} per second  (${(result.listMs / CALLS).toFixed(2)} ms each)`);
  console.log(`  lock_status       ${rate(result.statusMs).toFixed(0).padStart(7)} per second  (${(result.statusMs / CALLS).toFixed(2)} ms each)`);
  console.log(`  ratio list_data_points / lock_status: ${(result.listMs / result.statusMs).toFixed(2)}`);
} finally {
  await app?.stop();
  world.remove();
}
