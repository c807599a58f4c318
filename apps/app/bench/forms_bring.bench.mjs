// Bringing a 100-field PDF through the forms tab's file input until its review is shown with the live form
// view drawn (fill, Desktop save, field listing, review), against fillPdfForm alone on the same bytes in the same window; interleaved rounds.
//   APP_BINARY=build/apps/app/app node apps/app/bench/forms_bring.bench.mjs
import fs from 'node:fs';
import path from 'node:path';

import { bring, openFormsTab, pdfFixtures } from '../tests/e2e/forms.mjs';
import { call, eventually, makeWorld } from '../tests/e2e/veltrane.mjs';

const ROUNDS = 11;
const FIELDS = 100;
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

const world = await makeWorld();
let app;
try {
  fs.mkdirSync(path.join(world.sandbox.home, 'Desktop'));
  const file = pdfFixtures(world.dataDir('fixtures'), 'hundred-fields')['hundred-fields'];
  const values = Object.fromEntries(Array.from({ length: FIELDS }, (_, i) => [`question_${i + 1}`, `Answer number ${i + 1}`]));
  let profileId;
  ({ app, profileId } = await openFormsTab(world, world.dataDir('vault'), values, { scriptTimeoutMs: 600000 }));
  const base64 = fs.readFileSync(file).toString('base64');

  // The screen's way, timed in the page from the file input's change to the fresh review (no pending edit).
  const throughScreen = async (round) => {
    if (round > 0) {
      // An edit marks the old review, so the new one is recognised by its cleared count.
      await app.execute(() => document.querySelector('#review details').setAttribute('open', ''));
      await app.type('#review-table [data-field="q1"]', 'x');
      await eventually(() => app.execute(() => document.querySelector('#pending-count')?.innerText.startsWith('1 change')), 'the edit');
    }
    await app.execute(() => {
      const bench = { start: null, listed: null, end: null, drawing: false };
      window.formsBench = bench;
      document.addEventListener('change', (e) => {
        if (e.target.id === 'forms-file' && bench.start === null) bench.start = performance.now();
      }, { capture: true, once: true });
      // Shown: the fresh review's count, and the live view done drawing the new document (textContent: no layout).
      const seen = new MutationObserver(() => {
        if (bench.start === null) return;
        const fresh = document.querySelector('#pending-count')?.textContent.startsWith('0 change');
        if (fresh && bench.listed === null) bench.listed = performance.now();
        const note = document.querySelector('.form-canvas-note')?.textContent ?? '';
        if (note.startsWith('Rendering')) bench.drawing = true;
        if (bench.drawing && !note.startsWith('Rendering') && document.querySelector('#pending-count')?.textContent.startsWith('0 change')) {
          bench.end = performance.now();
          seen.disconnect();
        }
      });
      seen.observe(document.body, { subtree: true, childList: true, characterData: true });
    });
    await bring(app, file);
    const ms = await eventually(
      () => app.execute(() => window.formsBench.end !== null && [window.formsBench.listed - window.formsBench.start, window.formsBench.end - window.formsBench.start]),
      'the review',
      120000,
    );
    // The version is stored after the review shows; the next round starts once it is.
    await eventually(async () => (await call(app, 'list_saved_forms', { profileId }))[0]?.version_no === round + 1, 'the stored version', 60000);
    return ms;
  };

  const fillAlone = () =>
    app.evaluate(async (b64, vals) => {
      const { pdf } = await window.veltraneEngine();
      const bytes = Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));
      const start = performance.now();
      const result = await pdf.fillPdfForm(bytes, new Map(Object.entries(vals)));
      const ms = performance.now() - start;
      if (result.filled !== 100) throw new Error(`filled ${result.filled}`);
      return ms;
    }, base64, values);

  await fillAlone();
  const screen = [];
  const alone = [];
  for (let round = 0; round < ROUNDS; ++round) {
    screen.push(await throughScreen(round));
    alone.push(await fillAlone());
  }
  // The first round also loads the engine's chunks; it is left out of the figures.
  const listed = median(screen.slice(1).map(([l]) => l));
  const drawn = median(screen.slice(1).map(([, d]) => d));
  const a = median(alone.slice(1));
  console.log(`a ${FIELDS}-field PDF, ${ROUNDS - 1} measured rounds (medians)`);
  console.log(`  file input to review listing the fields  ${listed.toFixed(0).padStart(6)} ms`);
  console.log(`  ... and the live form view drawn         ${drawn.toFixed(0).padStart(6)} ms`);
  console.log(`  fillPdfForm alone                        ${a.toFixed(0).padStart(6)} ms`);
  console.log(`  ratio review listed / fill alone: ${(listed / a).toFixed(2)} (target at most 2)`);
  console.log(`  ratio live view drawn / fill alone: ${(drawn / a).toFixed(2)}`);
} finally {
  await app?.stop();
  world.remove();
}
