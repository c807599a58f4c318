// The interface's own speed, in the real window:
// 1. start to the lock screen ready for typing (its input focused, after the first paint), against start to the
//    page's `load` event, in the same starts (median of 10 over one data directory). Goal: at most 1.3×.
// 2. switching tabs with a 1,000-value profile chosen, its vault table drawn: the main thread's work from the
//    click to the new tab laid out (React's render and commit, then style and layout), against one frame (16.7 ms).
// 3. scrolling the page over the whole vault table, a step a frame: the frames' median and the slowest, against one
//    frame (the table draws only the rows near the view, so each step may draw a few).
//   APP_BINARY=build/apps/app/app node apps/app/bench/ui.bench.mjs
import { startApp } from '../../../libs/frame/tests/e2e/harness.mjs';
import { binary, call, makeWorld } from '../tests/e2e/veltrane.mjs';
import { timedStarter } from './timed-start.mjs';

const STARTS = Number(process.env.UI_BENCH_STARTS ?? 10);
const VALUES = 1000;
const SWITCHES = 30;
const FRAME_MS = 1000 / 60;

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
};

const world = await makeWorld();
try {
  const timed = timedStarter(world, world.dataDir('data'));
  const startOnce = () =>
    timed((app) =>
      app.waitFor(
        () => {
          const nav = performance.getEntriesByType('navigation')[0];
          const ready = performance.getEntriesByName('vtn-lock-ready')[0];
          if (!nav || nav.loadEventStart <= 0 || !ready || document.activeElement?.id !== 'lock-input') return null;
          return { load: performance.timeOrigin + nav.loadEventStart, ready: performance.timeOrigin + ready.startTime };
        },
        { what: 'the lock screen', timeoutMs: 30000 },
      ),
    );

  await startOnce();
  const starts = [];
  for (let i = 0; i < STARTS; ++i) starts.push(await startOnce());
  const load = median(starts.map((s) => s.load));
  const ready = median(starts.map((s) => s.ready));
  console.log(`start-up, process start to the lock screen ready for typing, ${STARTS} starts`);
  console.log(`  page load event   median ${load.toFixed(0)} ms`);
  console.log(`  lock screen ready median ${ready.toFixed(0)} ms`);
  console.log(`  ratio lock screen / load: ${(ready / load).toFixed(2)} (goal at most 1.30: ${ready / load <= 1.3 ? 'met' : 'MISSED'})`);

  // a display of its own: the starts above leave the first one with many clients behind them
  const tabs = await makeWorld();
  let app = await startApp({ binary, env: tabs.env(tabs.dataDir('tabs')), scriptTimeoutMs: 600000 });
  try {
    await app.waitFor(() => document.querySelector('#lock-input') !== null, { what: 'the lock screen', timeoutMs: 30000 });
    await call(app, 'set_passphrase', { passphrase: 'bench passphrase' });
    await call(app, 'create_profile', { id: 'bench', name: 'Bench' });
    // in page script, a hundred calls at a time, so that no single script call runs for minutes
    for (let first = 0; first < VALUES; first += 100) {
      await app.evaluate(async (from) => {
        const calls = [];
        for (let i = from; i < from + 100; ++i) {
          const args = { profileId: 'bench', key: `key_${String(i).padStart(4, '0')}`, value: `value number ${i}` };
          calls.push(fetch('ipc://localhost/upsert_data_point', { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(args) })
            .then((response) => { if (!response.ok) throw new Error(`upsert_data_point failed: ${response.status}`); }));
        }
        await Promise.all(calls);
      }, first);
    }
    // a fresh start, which learns that a passphrase is set
    await app.stop();
    app = await startApp({ binary, env: tabs.env(tabs.dataDir('tabs')), scriptTimeoutMs: 600000 });
    await app.waitFor(() => document.querySelector('#lock-submit')?.innerText === 'Unlock', { what: 'the unlock screen', timeoutMs: 30000 });
    const until = async (check, what) => {
      await app.waitFor(check, { what, timeoutMs: 60000 });
    };
    // the page unlocks and the profile is chosen the way a person does it
    await app.type('#lock-input', 'bench passphrase\uE007');
    await until(() => document.querySelector('.profile-pill') !== null, 'the profiles');
    await app.click('.profile-pill');
    // the table draws only the rows near the view; it counts them all
    await until(() => document.querySelector('#vault-table')?.getAttribute('aria-rowcount') === '1000', 'the vault table');

    // one switch per script call, each measured inside the page
    const switchTo = (target) =>
      app.evaluate(async (selector) => {
        await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
        const start = performance.now();
        document.querySelector(selector).click();
        await new Promise((resolve) => setTimeout(resolve, 0)); // React's commit for a click is done by now
        void document.body.offsetHeight; // style and layout of the new tab
        const took = performance.now() - start;
        return { took, rows: document.querySelectorAll('#vault-table tr[data-key]').length };
      }, target);
    const result = { toVault: [], toPast: [], rows: [] };
    for (let i = 0; i < SWITCHES; ++i) {
      result.toPast.push((await switchTo('#tab-history')).took);
      const back = await switchTo('#tab-setup');
      result.toVault.push(back.took);
      result.rows.push(back.rows);
    }
    // the page scrolled from the table's top to its end and back, one step a frame, as a wheel or a dragged bar does
    const scrolling = await app.evaluate(async () => {
      const frame = () => new Promise((resolve) => requestAnimationFrame(resolve));
      const table = document.querySelector('#vault-table');
      const top = table.getBoundingClientRect().top + window.scrollY;
      const bottom = top + table.offsetHeight - window.innerHeight;
      const frames = [];
      for (const [from, to] of [[top, bottom], [bottom, top]]) {
        window.scrollTo(0, from);
        await frame();
        let last = performance.now();
        const steps = Math.ceil(Math.abs(to - from) / 120);
        for (let step = 1; step <= steps; ++step) {
          window.scrollTo(0, from + ((to - from) * step) / steps);
          await frame();
          const now = performance.now();
          frames.push(now - last);
          last = now;
        }
      }
      const keys = [...document.querySelectorAll('#vault-table tr[data-key]')].map((row) => row.dataset.key);
      window.scrollTo(0, 0);
      return { frames, height: table.offsetHeight, keys };
    });
    const show = (label, list) =>
      console.log(`  ${label} median ${median(list).toFixed(1)} ms, slowest ${Math.max(...list).toFixed(1)} ms (${(median(list) / FRAME_MS).toFixed(2)} of a frame)`);
    console.log(`tab switch with a ${VALUES}-value profile chosen, ${SWITCHES} switches each way`);
    show('to Profile & Vault (table drawn)', result.toVault);
    show('to Past forms                    ', result.toPast);
    console.log(`  rows in the page after the switch: median ${median(result.rows)} of ${VALUES}`);
    console.log(`  goal under one frame (${FRAME_MS.toFixed(1)} ms): ${median(result.toVault) < FRAME_MS ? 'met' : 'MISSED'}`);
    console.log(`scrolling over the ${VALUES}-value table (${scrolling.height} px) and back, ${scrolling.frames.length} frames`);
    show('frame', scrolling.frames);
    console.log(`  with the table's top at the view's top, rows in the page: ${scrolling.keys.length}, the first ${scrolling.keys[0]}`);
  } finally {
    await app.stop();
    tabs.remove();
  }
} finally {
  world.remove();
}
