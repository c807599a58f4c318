// "Done — flatten & save" on a 10-page document with ink on every page, in the real window, against stampPages
// alone with ten ready PNG overlays of the same pages and strokes (goal: at most 1.5×).
//   APP_BINARY=build/apps/app/app node apps/app/bench/sign_pad.bench.mjs
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';

import { strokeOn } from '../tests/e2e/veltrane.mjs';
import { benchWindow } from './window.mjs';

const PAGES = 10;
const ROUNDS = 8;

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

function tenPages(file) {
  execFileSync('/usr/bin/python3', ['-c', `
import sys
from reportlab.lib.pagesizes import letter
from reportlab.pdfgen import canvas
c = canvas.Canvas(sys.argv[1], pagesize=letter)
for n in range(${PAGES}):
    c.drawString(72, 720, "Page %d" % (n + 1))
    c.showPage()
c.save()
`, file]);
  return fs.readFileSync(file);
}

const bench = await benchWindow('sign-pad');
let app;
try {
  const pdf = tenPages(path.join(bench.sandbox.root, 'ten.pdf'));
  app = await bench.start({ scriptTimeoutMs: 300000 });
  await app.evaluate(async (bytes) => {
    window.signPadExports = [];
    const screens = await window.veltraneScreens();
    screens.mountSignPad(new Uint8Array(bytes), [], (out) => window.signPadExports.push(out));
  }, [...pdf]);

  // Ink on every page, drawn with the pointer.
  for (let page = 0; page < PAGES; ++page) {
    await app.waitFor(`return document.querySelector('.sign-pad-page[data-page="${page}"]')?.width > 0`, { what: `page ${page + 1}` });
    await strokeOn(app, '.sign-pad-ink', [[100, 120], [400, 300], [600, 150]]);
    if (page < PAGES - 1) {
      await app.execute(() => [...document.querySelectorAll('.sign-pad button')].find((b) => b.textContent.trim() === 'Next ›').click());
    }
  }

  // Interleaved rounds: "Done" (ink read back, PNGs encoded, stamped) and stampPages alone on ready PNGs.
  const timings = await app.evaluate(
    async (bytes, rounds, pages) => {
      const { pdf } = await window.veltraneEngine();
      const ink = document.querySelector('.sign-pad-ink');
      const { overlayPng } = await window.veltraneScreens();
      const encoder = overlayPng.createOverlayEncoder();
      const overlays = {};
      const canvases = [];
      const encodeStart = performance.now();
      for (let p = 0; p < pages; ++p) {
        const c = document.createElement('canvas');
        c.width = ink.width;
        c.height = ink.height;
        const g = c.getContext('2d');
        g.strokeStyle = '#0b1f66';
        g.lineWidth = 4;
        g.lineCap = 'round';
        g.beginPath();
        g.moveTo(100, 120);
        g.lineTo(400, 300);
        g.lineTo(600, 150);
        g.stroke();
        overlays[String(p)] = c.toDataURL('image/png');
        canvases.push(c);
      }
      const encodeMs = performance.now() - encodeStart;
      const workerMade = canvases.map((c) =>
        encoder.encode({ width: c.width, height: c.height, ink: c.getContext('2d').getImageData(0, 0, c.width, c.height), images: [] }),
      );
      // The same pages as the pad's encoding workers write them: pdf-lib's decoding must not be slower on them.
      const workerOverlays = Object.fromEntries((await Promise.all(workerMade)).map((e, p) => [String(p), e.url]));
      encoder.close();
      const done = [...document.querySelectorAll('.sign-pad button')].find((b) => b.textContent.trim() === 'Done — flatten & save');
      const out = { done: [], stamp: [], stampBrowserMade: [], stampWorkerMade: [], encodeMs };
      for (let i = 0; i < rounds; ++i) {
        // The button is disabled until the last export's state has been drawn; a click before that is ignored.
        while (done.disabled) await new Promise((r) => setTimeout(r, 1));
        const before = window.signPadExports.length;
        let t = performance.now();
        done.click();
        while (window.signPadExports.length === before) await new Promise((r) => setTimeout(r, 1));
        out.done.push(performance.now() - t);
        t = performance.now();
        await pdf.stampPages(new Uint8Array(bytes), overlays);
        out.stamp.push(performance.now() - t);
      }
      // Apart from the rounds above, so that they stay as they were: the window's PNGs against the workers'.
      for (let i = 0; i < rounds; ++i) {
        let t = performance.now();
        await pdf.stampPages(new Uint8Array(bytes), overlays);
        out.stampBrowserMade.push(performance.now() - t);
        t = performance.now();
        await pdf.stampPages(new Uint8Array(bytes), workerOverlays);
        out.stampWorkerMade.push(performance.now() - t);
      }
      return out;
    },
    [...pdf],
    ROUNDS,
    PAGES,
  );
  const done = median(timings.done);
  const stamp = median(timings.stamp);
  console.log(`sign pad, ${PAGES} pages with ink on each, median of ${ROUNDS} interleaved rounds`);
  console.log(`  "Done — flatten & save": ${done.toFixed(1)} ms`);
  console.log(`  stampPages alone, ready PNGs: ${stamp.toFixed(1)} ms`);
  console.log(`  (drawing and encoding the ten ready PNGs took ${timings.encodeMs.toFixed(1)} ms)`);
  console.log(`  ratio: ${(done / stamp).toFixed(2)}× (goal ≤ 1.5×)`);
  console.log(`stampPages on the window's PNGs against the same pages as the pad's workers encode them, ${ROUNDS} rounds`);
  console.log(`  window's: ${median(timings.stampBrowserMade).toFixed(1)} ms, workers': ${median(timings.stampWorkerMade).toFixed(1)} ms`);
} finally {
  await app?.stop();
  bench.remove();
}
