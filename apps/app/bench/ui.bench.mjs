// The interface's own speed, in the real window:
// 1. start to the lock screen ready for typing (its input focused, after the first paint), against start to the
//    page's `load` event, in the same starts (median of 10 over one data directory). Goal: at most 1.3×.
// 2. switching tabs with a 1,000-value profile chosen, its vault table drawn: the main thread's work from the
//    click to the new tab laid out (React's render and commit, then style and layout), against one frame (16.7 ms).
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
    await until(() => document.querySelectorAll('#vault-table tr').length === 1000, 'the whole vault table');

    // one switch per script call, each measured inside the page
    const switchTo = (target, values) =>
      app.evaluate(
        async (selector, count) => {
          await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
          const start = performance.now();
          document.querySelector(selector).click();
          await new Promise((resolve) => setTimeout(resolve, 0)); // React's commit for a click is done by now
          void document.body.offsetHeight; // style and layout of the new tab
          const took = performance.now() - start;
          if (selector !== '#tab-setup') return { took };
          // the rest of the table follows frame by frame: the longest gap between frames until it is whole
          let last = performance.now();
          let longest = 0;
          while (document.querySelectorAll('#vault-table tr').length < count) {
            await new Promise((resolve) => requestAnimationFrame(resolve));
            const now = performance.now();
            longest = Math.max(longest, now - last);
            last = now;
            if (now - start > 30000) throw new Error('the vault table was not drawn');
          }
          return { took, longest, whole: performance.now() - start };
        },
        target,
        values,
      );
    const result = { toVault: [], toPast: [], longestFrame: [], whole: [] };
    for (let i = 0; i < SWITCHES; ++i) {
      result.toPast.push((await switchTo('#tab-history', VALUES)).took);
      const back = await switchTo('#tab-setup', VALUES);
      result.toVault.push(back.took);
      result.longestFrame.push(back.longest);
      result.whole.push(back.whole);
    }
    const show = (label, list) =>
      console.log(`  ${label} median ${median(list).toFixed(1)} ms, slowest ${Math.max(...list).toFixed(1)} ms (${(median(list) / FRAME_MS).toFixed(2)} of a frame)`);
    console.log(`tab switch with a ${VALUES}-value profile chosen, ${SWITCHES} switches each way`);
    show('to Profile & Vault (table drawn)', result.toVault);
    show('to Past forms                    ', result.toPast);
    show('longest frame while the table fills', result.longestFrame);
    console.log(`  all ${VALUES} rows drawn after median ${median(result.whole).toFixed(0)} ms`);
    console.log(`  goal under one frame (${FRAME_MS.toFixed(1)} ms): ${median(result.toVault) < FRAME_MS ? 'met' : 'MISSED'}`);
  } finally {
    await app.stop();
    tabs.remove();
  }
} finally {
  world.remove();
}
