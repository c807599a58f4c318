// Filling a form its owner protected (owner password only) in the real window, through the program's qpdf lock as
// the screens fill it, against filling its decrypted copy: the two real forms of the corpus that carry an owner
// password, with the corpus's profile. Interleaved rounds; prints the medians and the ratio of each.
//   APP_BINARY=build/apps/app/app node apps/app/bench/forms_protected.bench.mjs
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { benchWindow } from './window.mjs';

const ROUNDS = 7;
const FORMS = ['i90_replace_green_card.pdf', 'ar11_change_of_address.pdf'];

function corpus() {
  let dir = path.dirname(fileURLToPath(import.meta.url));
  for (;;) {
    const candidate = path.join(dir, 'shared', 'corpus', 'realworld');
    if (fs.existsSync(path.join(candidate, 'profile.json'))) return candidate;
    if (path.dirname(dir) === dir) throw new Error('the real-world forms (shared/corpus/realworld) are not beside the repository');
    dir = path.dirname(dir);
  }
}

const realworld = corpus();
const profile = JSON.parse(fs.readFileSync(path.join(realworld, 'profile.json'), 'utf8'));
const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'vtn-forms-protected-bench-'));
const bench = await benchWindow('forms-protected');
let app;
try {
  app = await bench.start();
  for (const file of FORMS) {
    const locked = path.join(realworld, file);
    const plain = path.join(dir, file);
    try {
      execFileSync('qpdf', ['--decrypt', locked, plain], { stdio: 'ignore' });
    } catch {
      // qpdf ends with status 3 after warnings and has still written the file
    }
    const got = await app.evaluate(
      async (lockedB64, plainB64, values, rounds) => {
        const { pdf } = await window.veltraneEngine();
        const { pdfLock } = await window.veltraneScreens();
        const bytes = (b64) => Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));
        const protectedForm = bytes(lockedB64);
        const plainForm = bytes(plainB64);
        const person = new Map(Object.entries(values));
        const time = async (run) => {
          const start = performance.now();
          const result = await run();
          return [performance.now() - start, result.filled];
        };
        const viaLock = () => time(() => pdf.fillPdfForm(protectedForm, person, pdfLock));
        const plainly = () => time(() => pdf.fillPdfForm(plainForm, person));
        const [, lockedFilled] = await viaLock();
        const [, plainFilled] = await plainly();
        if (lockedFilled !== plainFilled) throw new Error(`filled ${lockedFilled} through the lock, ${plainFilled} plainly`);
        const l = [];
        const p = [];
        for (let r = 0; r < rounds; r++) {
          l.push((await viaLock())[0]);
          p.push((await plainly())[0]);
        }
        const median = (xs) => [...xs].sort((x, y) => x - y)[Math.floor(xs.length / 2)];
        return { locked: median(l), plain: median(p), size: protectedForm.length, filled: plainFilled };
      },
      fs.readFileSync(locked).toString('base64'),
      fs.readFileSync(plain).toString('base64'),
      profile,
      ROUNDS,
    );
    console.log(
      `${file} (${(got.size / 1e3).toFixed(0)} kB, ${got.filled} values): protected ${got.locked.toFixed(0)} ms, ` +
        `its decrypted copy ${got.plain.toFixed(0)} ms, ratio ${(got.locked / got.plain).toFixed(2)}`,
    );
  }
} finally {
  await app?.stop();
  bench.remove();
  fs.rmSync(dir, { recursive: true, force: true });
}
