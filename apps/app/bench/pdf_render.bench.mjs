// renderPreview of page 1 of a 50-page form in the real window, against a bare pdf.js render of that page at
// the same scale (open with pdf.js's defaults, draw with annotations, close). The engine copies the bytes and
// keeps one worker for all documents, where the bare call starts a worker of its own. Prints the ratio; exits 1
// above 1.2.
//   APP_BINARY=build/apps/app/app node apps/app/bench/pdf_render.bench.mjs
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import { pdfFixtures } from '../tests/e2e/forms.mjs';
import { benchWindow } from './window.mjs';

const LIMIT = 1.2;

const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'vtn-pdf-bench-'));
const form = Array.from(fs.readFileSync(pdfFixtures(dir, 'long-form')['long-form']));

const bench = await benchWindow('pdf');
let app;
let status = 0;
try {
  app = await bench.start();
  const got = await app.evaluate(async (bytes) => {
    const { pdf, pdfjs } = await window.veltraneEngine();
    const data = new Uint8Array(bytes);
    const canvas = document.createElement('canvas');
    const engine = () => pdf.renderPreview(data, canvas);
    const bare = async () => {
      const doc = await pdfjs.pdfjs.getDocument({ data: data.slice() }).promise;
      const page = await doc.getPage(1);
      const viewport = page.getViewport({ scale: 1.2 });
      canvas.width = viewport.width;
      canvas.height = viewport.height;
      await page.render({ canvasContext: canvas.getContext('2d'), viewport }).promise;
      await doc.destroy();
    };
    const time = async (run) => {
      const start = performance.now();
      await run();
      return performance.now() - start;
    };
    for (let i = 0; i < 3; i++) {
      await engine();
      await bare();
    }
    // Interleaved, so the machine's drift hits both alike.
    const e = [];
    const b = [];
    for (let i = 0; i < 15; i++) {
      e.push(await time(engine));
      b.push(await time(bare));
    }
    const median = (xs) => [...xs].sort((x, y) => x - y)[Math.floor(xs.length / 2)];
    return { engine: median(e), bare: median(b), size: bytes.length };
  }, form);
  const ratio = got.engine / got.bare;
  console.log(
    `renderPreview, page 1 of a 50-page form (${(got.size / 1e3).toFixed(0)} kB): ${got.engine.toFixed(1)} ms; ` +
      `bare pdf.js: ${got.bare.toFixed(1)} ms; ratio ${ratio.toFixed(2)} (limit ${LIMIT})`,
  );
  if (ratio > LIMIT) status = 1;
} finally {
  await app?.stop();
  bench.remove();
  fs.rmSync(dir, { recursive: true, force: true });
}
process.exit(status);
