// Recognising the demo flat page (rendered at scale 2) in the real window, where Tesseract runs single-threaded
// from WebAssembly in a web worker, against Debian's `tesseract` program on the same image with the same
// recognition data, LSTM engine, one thread, in one run. The program's model loading is taken out: it reads the
// image once and eleven times, and the difference is ten recognitions. Goal: at most 2.5 times the program.
//   APP_BINARY=build/apps/app/app node apps/app/bench/ocr_recognition.bench.mjs
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { createRequire } from 'node:module';
import zlib from 'node:zlib';

import { makeWorld } from '../tests/e2e/veltrane.mjs';

const RUNS = 10;
const GOAL = 2.5;

// The embedded English data, unpacked for the program, so that both sides run the same model.
const require = createRequire(new URL('../web/package.json', import.meta.url));
const engPackage = path.dirname(require.resolve('@tesseract.js-data/eng/package.json'));
const engData = path.join(engPackage, '4.0.0_best_int', 'eng.traineddata.gz');

const world = await makeWorld();
let app;
try {
  const dir = world.dataDir('bench');
  fs.mkdirSync(path.join(dir, 'tessdata'), { recursive: true });
  fs.writeFileSync(path.join(dir, 'tessdata', 'eng.traineddata'), zlib.gunzipSync(fs.readFileSync(engData)));

  app = await world.start(world.dataDir('data'), { scriptTimeoutMs: 600000 });
  const page = await app.evaluate(
    async ({ runs }) => {
      const { ocr, pdf } = await window.veltraneEngine();
      const bytes = await pdf.makeDemoFlatPdf();
      const canvas = document.createElement('canvas');
      await pdf.renderPage(bytes, 0, canvas, 2);
      const worker = await ocr.getTessWorker('en');
      await worker.recognize(canvas); // warm-up
      const times = [];
      let text = '';
      for (let i = 0; i < runs; ++i) {
        const start = performance.now();
        text = (await worker.recognize(canvas)).data.text;
        times.push(performance.now() - start);
      }
      return { times, text, png: canvas.toDataURL('image/png'), width: canvas.width, height: canvas.height };
    },
    { runs: RUNS },
  );
  const image = path.join(dir, 'page.png');
  fs.writeFileSync(image, Buffer.from(page.png.split(',')[1], 'base64'));

  const env = { ...process.env, OMP_THREAD_LIMIT: '1' };
  // `data`: the tessdata folder, or none for Debian's own English data.
  const program = (copies, data) => {
    const list = path.join(dir, `list-${copies}.txt`);
    fs.writeFileSync(list, `${Array(copies).fill(image).join('\n')}\n`);
    const dataArgs = data ? ['--tessdata-dir', data] : [];
    const start = process.hrtime.bigint();
    const args = [list, path.join(dir, `out-${copies}`), '--oem', '1', ...dataArgs, '-l', 'eng'];
    execFileSync('tesseract', args, { env, stdio: 'ignore' });
    return Number(process.hrtime.bigint() - start) / 1e6;
  };
  const perPage = (data) => {
    program(1, data); // warm the file cache
    const once = Math.min(program(1, data), program(1, data));
    const eleven = Math.min(program(RUNS + 1, data), program(RUNS + 1, data));
    return (eleven - once) / RUNS;
  };
  const debianMs = perPage(undefined);
  const programMs = perPage(path.join(dir, 'tessdata'));
  const pageMs = page.times.reduce((a, b) => a + b, 0) / page.times.length;
  const ratio = pageMs / programMs;
  const words = (t) => t.split(/\s+/).filter(Boolean).join(' ');
  const programText = fs.readFileSync(path.join(dir, 'out-1.txt'), 'utf8');
  const sameText = words(programText) === words(page.text);
  if (!sameText) console.log(`  texts differ:\n    window:  ${words(page.text)}\n    program: ${words(programText)}`);
  console.log(`recognising the demo flat page at scale 2 (${page.width}×${page.height} pixels), ${RUNS} runs each`);
  console.log(`  in the window (WebAssembly worker, one thread):  ${pageMs.toFixed(0)} ms per page`);
  console.log(`  tesseract program (LSTM, one thread, same data): ${programMs.toFixed(0)} ms per page`);
  console.log(`  (the program with Debian's own, faster English data: ${debianMs.toFixed(0)} ms per page)`);
  console.log(`  same text from both: ${sameText ? 'yes' : 'no'}`);
  const verdict = ratio <= GOAL ? 'met' : 'MISSED';
  console.log(`  ratio window / program: ${ratio.toFixed(2)} (goal at most ${GOAL}) ${verdict}`);
} finally {
  await app?.stop();
  world.remove();
}
