// Finding the fields of flat pages in the real window (detectFieldsByOcr: page drawn, ruled lines found, words read
// from the page's text or recognised, blanks found), against recognising the same page drawn at scale 2 with
// the same recogniser in the same run: what detection cost before it looked for blanks. Pages: the blank-shapes
// fixture, a scanner's picture of it, and the shared real flat forms when they are on this machine. Goal: the
// median page at most as slow as recognition alone.
//   APP_BINARY=build/apps/app/app node apps/app/bench/flat_detect.bench.mjs
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { pdfFixtures } from '../tests/e2e/forms.mjs';
import { pictureOf } from '../tests/e2e/ocr-fixtures.mjs';
import { makeWorld } from '../tests/e2e/veltrane.mjs';

const RUNS = 3;
const GOAL = 1;
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

function corpusFiles() {
  for (let dir = path.dirname(fileURLToPath(import.meta.url)); dir !== path.dirname(dir); dir = path.dirname(dir)) {
    const flat = path.join(dir, 'shared', 'corpus', 'realworld-flat');
    if (fs.existsSync(flat)) return fs.readdirSync(flat).filter((f) => /\.(pdf|png|jpe?g)$/i.test(f)).map((f) => path.join(flat, f));
  }
  return [];
}

const world = await makeWorld();
let app;
try {
  const fixtures = world.dataDir('fixtures');
  fs.mkdirSync(fixtures, { recursive: true });
  const { blanks } = pdfFixtures(fixtures, 'blanks');
  const files = [blanks, pictureOf(blanks, path.join(fixtures, 'blanks-scan.jpg')), ...corpusFiles()];
  app = await world.start(world.dataDir('data'), { scriptTimeoutMs: 600000 });
  const rows = [];
  for (const file of files) {
    const row = await app.evaluate(
      async ({ b64, type, runs }) => {
        const { ocr, pdf } = await window.veltraneEngine();
        const raw = Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));
        const bytes = type === 'application/pdf' ? raw : await pdf.imageToPdf(raw, type);
        const canvas = document.createElement('canvas');
        await pdf.renderPage(bytes, 0, canvas, 2);
        const worker = await ocr.getTessWorker('en');
        await worker.recognize(canvas); // warm-up
        const detect = [];
        const recognise = [];
        let fields = 0;
        for (let i = 0; i < runs; ++i) {
          let start = performance.now();
          fields = (await ocr.detectFieldsByOcr(bytes)).fields.length;
          detect.push(performance.now() - start);
          start = performance.now();
          await worker.recognize(canvas, {}, { blocks: true });
          recognise.push(performance.now() - start);
        }
        return { detect: Math.min(...detect), recognise: Math.min(...recognise), fields };
      },
      {
        b64: fs.readFileSync(file).toString('base64'),
        type: /\.pdf$/i.test(file) ? 'application/pdf' : /\.png$/i.test(file) ? 'image/png' : 'image/jpeg',
        runs: RUNS,
      },
    );
    rows.push({ name: path.basename(file), ...row, ratio: row.detect / row.recognise });
  }
  console.log(`finding the fields of flat pages, best of ${RUNS} runs each, against recognising the page at scale 2`);
  for (const r of rows) {
    console.log(
      `  ${r.name.padEnd(32)} ${String(r.fields).padStart(2)} field(s)  ${r.detect.toFixed(0).padStart(6)} ms  ` +
        `recognition alone ${r.recognise.toFixed(0).padStart(6)} ms  ratio ${r.ratio.toFixed(2)}`,
    );
  }
  const ratio = median(rows.map((r) => r.ratio));
  console.log(`  median ratio ${ratio.toFixed(2)} (goal at most ${GOAL}) ${ratio <= GOAL ? 'met' : 'MISSED'}`);
} finally {
  await app?.stop();
  world.remove();
}
