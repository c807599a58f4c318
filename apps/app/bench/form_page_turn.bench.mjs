// A page turn in the live form view on a 50-page form, in the real window: the form held open for the view
// (one pdf.js document and one reading of its fields) drawing the next page, against the same page drawn from
// a document opened, read and closed for that turn alone, as every turn was before. The same for the form
// protected by an owner password (qpdf), which was decrypted again by the program for every turn. And the sign
// pad's page turn on the same form: its pages held open against a document opened for each page. Prints both
// times and the ratio of each; exits 1 when holding the form open is not clearly faster.
//   APP_BINARY=build/apps/app/app node apps/app/bench/form_page_turn.bench.mjs
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import { pdfFixtures } from '../tests/e2e/forms.mjs';
import { benchWindow } from './window.mjs';

// A turn from the open form takes at most this share of a turn that opens the document again. The sign pad
// draws each page with its widgets' appearances, which holding the document open does not shorten.
const LIMIT = { form: 0.5, pages: 0.6 };

const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'vtn-form-page-turn-bench-'));
const plainFile = pdfFixtures(dir, 'long-form')['long-form'];
const lockedFile = path.join(dir, 'long-form-protected.pdf');
execFileSync('qpdf', ['--encrypt', '', 'owner-secret', '256', '--modify=form', '--', plainFile, lockedFile]);
const plain = fs.readFileSync(plainFile).toString('base64');
// [what is measured, the form, whether it is protected, the view that turns its pages]
const runs = [
  ['the live view on a 50-page plain form', plain, false, 'form'],
  ['the live view on a 50-page protected form', fs.readFileSync(lockedFile).toString('base64'), true, 'form'],
  ['the sign pad on a 50-page form', plain, false, 'pages'],
];

const bench = await benchWindow('form-page-turn');
let app;
let status = 0;
try {
  app = await bench.start();
  for (const [what, form, locked, viewKind] of runs) {
    const got = await app.evaluate(
      async (formB64, locked, viewKind) => {
        const { pdf } = await window.veltraneEngine();
        const lock = locked ? (await window.veltraneScreens()).pdfLock : undefined;
        const data = Uint8Array.from(atob(formB64), (c) => c.charCodeAt(0));
        const turn = (page) => (page % 49) + 1;
        const check = (rendered, page) => {
          const named = viewKind === 'pages' || rendered.fields[0]?.name === `p${page + 1}_a1`;
          if (rendered.numPages !== 50 || !named) throw new Error(`page ${page + 1} was not drawn`);
        };
        const canvas = () => document.createElement('canvas');
        const forms = {
          form: {
            view: () => pdf.openFormView(data, lock),
            held: (view, page) => view.renderPage(page, canvas(), 1.3, 720),
            fresh: (page) => pdf.renderFormPage(data, page, canvas(), 1.3, 720, lock),
          },
          pages: {
            view: () => pdf.openPageView(data),
            held: (view, page) => view.renderPage(page, canvas(), 1.3),
            fresh: (page) => pdf.renderPage(data, page, canvas(), 1.3),
          },
        };
        const way = forms[viewKind];
        const view = way.view();
        const held = async (page) => check(await way.held(view, page), page);
        const fresh = async (page) => check(await way.fresh(page), page);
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
      locked,
      viewKind,
    );
    const ratio = got.held / got.fresh;
    console.log(
      `page turn in ${what} (${(got.size / 1e3).toFixed(0)} kB): opened again for each turn ${got.fresh.toFixed(1)} ms; ` +
        `held open for the view ${got.held.toFixed(1)} ms; ratio ${ratio.toFixed(2)} (limit ${LIMIT[viewKind]})`,
    );
    if (ratio > LIMIT[viewKind]) status = 1;
  }
} finally {
  await app?.stop();
  bench.remove();
  fs.rmSync(dir, { recursive: true, force: true });
}
process.exit(status);
