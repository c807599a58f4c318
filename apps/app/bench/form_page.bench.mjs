// renderFormPage of page 1 of a 100-field form in the real window (the live form view's page: drawn without
// widgets, each widget read through its field), against pdf.js alone (on the engine's worker) drawing that page
// without widgets and reading its annotations; and the page of a form holding a 2000 x 1500 photo, whose picture the view shows.
// Prints both times and the ratio; exits 1 above the limit.
//   APP_BINARY=build/apps/app/app node apps/app/bench/form_page.bench.mjs
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import { pdfFixtures } from '../tests/e2e/forms.mjs';
import { benchWindow } from './window.mjs';

// The fields are read by a second parser beside the renderer's worker.
const LIMIT = 2;

const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'vtn-form-page-bench-'));
const fixtures = pdfFixtures(dir, 'hundred-fields', 'live-view');
const form = fs.readFileSync(fixtures['hundred-fields']).toString('base64');
const photoForm = fs.readFileSync(fixtures['live-view']).toString('base64');
const photo = execFileSync('convert', ['-size', '2000x1500', 'plasma:', 'png:-'], { maxBuffer: 1 << 28 }).toString('base64');

const bench = await benchWindow('form-page');
let app;
let status = 0;
try {
  app = await bench.start();
  const got = await app.evaluate(
    async (formB64, photoFormB64, photoB64) => {
      const { pdf, pdfjs } = await window.veltraneEngine();
      const bytesOf = (b64) => Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));
      const data = bytesOf(formB64);
      const filled = await pdf.fillPdfForm(bytesOf(photoFormB64), new Map([['photo', `data:image/png;base64,${photoB64}`]]));
      const canvas = document.createElement('canvas');
      const engine = () => pdf.renderFormPage(data, 0, canvas, 1.3, 720);
      const withPhoto = async () => {
        const page = await pdf.renderFormPage(filled.data, 0, canvas, 1.3, 720);
        if (!page.fields.some((f) => f.image)) throw new Error('the photo was not read');
      };
      // The same work on the engine's own pdf.js worker, without reading the fields.
      const bare = () =>
        pdfjs.withPdfJs(data, async (doc) => {
          const page = await doc.getPage(1);
          const viewport = page.getViewport({ scale: 720 / page.getViewport({ scale: 1 }).width });
          canvas.width = viewport.width;
          canvas.height = viewport.height;
          await page.render({ canvasContext: canvas.getContext('2d'), viewport, annotationMode: pdfjs.pdfjs.AnnotationMode.DISABLE }).promise;
          await page.getAnnotations();
        });
      const time = async (run) => {
        const start = performance.now();
        await run();
        return performance.now() - start;
      };
      for (let i = 0; i < 3; i++) {
        await engine();
        await bare();
        await withPhoto();
      }
      // Interleaved, so the machine's drift hits all alike.
      const e = [];
      const b = [];
      const p = [];
      for (let i = 0; i < 15; i++) {
        e.push(await time(engine));
        b.push(await time(bare));
        p.push(await time(withPhoto));
      }
      const median = (xs) => [...xs].sort((x, y) => x - y)[Math.floor(xs.length / 2)];
      return { engine: median(e), bare: median(b), photo: median(p), size: data.length, photoSize: filled.data.length };
    },
    form,
    photoForm,
    photo,
  );
  const ratio = got.engine / got.bare;
  console.log(
    `renderFormPage, page 1 of a 100-field form (${(got.size / 1e3).toFixed(0)} kB): ${got.engine.toFixed(1)} ms; ` +
      `pdf.js alone: ${got.bare.toFixed(1)} ms; ratio ${ratio.toFixed(2)} (limit ${LIMIT}); ` +
      `a page with a 2000 x 1500 photo (${(got.photoSize / 1e6).toFixed(1)} MB): ${got.photo.toFixed(1)} ms`,
  );
  if (ratio > LIMIT) status = 1;
} finally {
  await app?.stop();
  bench.remove();
  fs.rmSync(dir, { recursive: true, force: true });
}
process.exit(status);
