// A page turn in the live form view on a 50-page form, in the real window: the form held open for the view
// (one pdf.js document and one reading of its fields) drawing the next page, against the same page drawn from
// a document opened, read and closed for that turn alone, as every turn was before. The same for the form
// protected by an owner password (qpdf), which was decrypted again by the program for every turn. Prints both
// times and the ratio of each; exits 1 when holding the form open is not clearly faster.
//   APP_BINARY=build/apps/app/app node apps/app/bench/form_page_turn.bench.mjs
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import { pdfFixtures } from '../tests/e2e/forms.mjs';
import { benchWindow } from './window.mjs';

// A turn from the open form takes at most this share of a turn that opens the document again.
const LIMIT = 0.5;

const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'vtn-form-page-turn-bench-'));
const plainFile = pdfFixtures(dir, 'long-form')['long-form'];
const lockedFile = path.join(dir, 'long-form-protected.pdf');
execFileSync('qpdf', ['--encrypt', '', 'owner-secret', '256', '--modify=form', '--', plainFile, lockedFile]);
const forms = {
  plain: fs.readFileSync(plainFile).toString('base64'),
  protected: fs.readFileSync(lockedFile).toString('base64'),
};

const bench = await benchWindow('form-page-turn');
let app;
let status = 0;
try {
  app = await bench.start();
  for (const [kind, form] of Object.entries(forms)) {
    const got = await app.evaluate(
      async (formB64, locked) => {
        const { pdf } = await window.veltraneEngine();
        const lock = locked ? (await window.veltraneScreens()).pdfLock : undefined;
        const data = Uint8Array.from(atob(formB64), (c) => c.charCodeAt(0));
        const turn = (page) => (page % 49) + 1;
        const check = (rendered, page) => {
          if (rendered.numPages !== 50 || rendered.fields[0]?.name !== `p${page + 1}_a1`) throw new Error(`page ${page + 1} was not drawn`);
        };
        const canvas = () => document.createElement('canvas');
        const view = pdf.openFormView(data, lock);
        const held = async (page) => check(await view.renderPage(page, canvas(), 1.3, 720), page);
        const fresh = async (page) => check(await pdf.renderFormPage(data, page, canvas(), 1.3, 720, lock), page);
        const time = async (run, page) => {
          const start = performance.now();
          await run(page);
          return performance.now() - start;
        };
        await held(0);
        for (let i = 0; i < 3; i++) {
          await fresh(turn(i));
          await held(turn(i));
        }
        // Interleaved, so the machine's drift hits both alike; each turn goes to the next page.
        const h = [];
        const f = [];
        for (let i = 0; i < 20; i++) {
          f.push(await time(fresh, turn(i)));
          h.push(await time(held, turn(i)));
        }
        await view.close();
        const median = (xs) => [...xs].sort((x, y) => x - y)[Math.floor(xs.length / 2)];
        return { held: median(h), fresh: median(f), size: data.length };
      },
      form,
      kind === 'protected',
    );
    const ratio = got.held / got.fresh;
    console.log(
      `page turn on a 50-page ${kind} form (${(got.size / 1e3).toFixed(0)} kB): opened again for each turn ${got.fresh.toFixed(1)} ms; ` +
        `held open for the view ${got.held.toFixed(1)} ms; ratio ${ratio.toFixed(2)} (limit ${LIMIT})`,
    );
    if (ratio > LIMIT) status = 1;
  }
} finally {
  await app?.stop();
  bench.remove();
  fs.rmSync(dir, { recursive: true, force: true });
}
process.exit(status);
