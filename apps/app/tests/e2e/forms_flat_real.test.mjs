// Real printed forms nobody here made, and a picture of one: fields made only in the blanks their labels own,
// read back by pypdf, checked against the words poppler reads on the page, and drawn by poppler to be looked at.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';

import { bring, makeFormsWorld, openFormsTab, readWidgets, waitForFile } from './forms.mjs';
import { shot, waitForText } from './ui.mjs';
import { firstOf } from './veltrane.mjs';

// The shared corpus lies beside the repository (or beside the folder of its work trees).
function findCorpus() {
  for (let dir = path.dirname(fileURLToPath(import.meta.url)); dir !== path.dirname(dir); dir = path.dirname(dir)) {
    const corpus = path.join(dir, 'shared', 'corpus');
    if (fs.existsSync(path.join(corpus, 'realworld-flat'))) return corpus;
  }
  return undefined;
}
const CORPUS = findCorpus();

// The words poppler reads on page 1 of a PDF, in PDF units with the origin at the lower left.
function popplerWords(file) {
  const html = execFileSync('pdftotext', ['-bbox', '-f', '1', '-l', '1', file, '-'], { encoding: 'utf8' });
  const height = Number(/<page width="[\d.]+" height="([\d.]+)"/.exec(html)?.[1] ?? 0);
  return [...html.matchAll(/<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)<\/word>/g)].map(
    (m) => ({ text: m[5], x0: Number(m[1]), x1: Number(m[3]), y0: height - Number(m[4]), y1: height - Number(m[2]) }),
  );
}

// Each form: the cells its fields must lie in ([x0, y0, x1, y1], PDF units), and whether every one must be found.
const FORMS = [
  ['i8821_instructions_flat.pdf', {}, true],
  [
    'fw4_2025_flat.pdf',
    { first_name: [90, 680, 276, 702], last_name: [272, 680, 476, 702], address: [90, 656, 476, 678] },
    true,
  ],
  ['w9_flattened.pdf', { full_name: [55, 655, 580, 682], address: [55, 488, 390, 508] }, true],
  // a picture 471 pixels wide: its seven-point labels are four pixels high, read only now and then
  [
    'w4_2020_template.png',
    { first_name: [50, 505, 212, 550], last_name: [200, 505, 380, 550], address: [50, 485, 380, 530] },
    false,
  ],
];

describe('real flat forms', { skip: CORPUS === undefined && 'the shared corpus is not on this machine' }, () => {
  let world;
  let app;
  let desktop;
  let fixtures;
  before(async () => {
    ({ world, desktop } = await makeFormsWorld());
    fixtures = world.dataDir('fixtures');
    fs.mkdirSync(fixtures);
    const profile = JSON.parse(fs.readFileSync(path.join(CORPUS, 'realworld', 'profile.json'), 'utf8'));
    ({ app } = await openFormsTab(world, world.dataDir('vault'), profile));
  });
  after(async () => {
    await app?.stop();
    world?.remove();
  });

  for (const [file, cells, everyOne] of FORMS) {
    test(`${file}: a field only in a blank its label owns`, async () => {
      const brought = path.join(fixtures, file);
      fs.copyFileSync(path.join(CORPUS, 'realworld-flat', file), brought);
      const saved = path.join(desktop, file.replace(/\.(png|jpe?g)$/i, '') + (file.endsWith('.pdf') ? '' : '.pdf'));
      const started = Date.now();
      await bring(app, brought);
      const keys = Object.keys(cells);
      if (keys.length === 0) {
        await waitForText(app, '#forms-status', 'No fields could be detected automatically on this form.', 180000);
        console.log(`${file}: no field, ${((Date.now() - started) / 1000).toFixed(1)} s`);
        assert.equal(fs.existsSync(saved), false);
        return;
      }
      // Whichever comes first ends both waits.
      const found = await firstOf(
        // Recognising a picture takes much longer on a loaded machine; the same budget as the refusal line.
        (signal) => waitForFile(saved, saved, 180000, { signal }).then(() => true),
        (signal) =>
          waitForText(app, '#forms-status', 'No fields could be detected automatically on this form.', 180000, { signal }).then(
            () => false,
          ),
      );
      console.log(`${file}: ${((Date.now() - started) / 1000).toFixed(1)} s`);
      if (!found) {
        assert.equal(everyOne, false, `${file}: no field found`);
        return;
      }
      await waitForText(app, '#forms-status', 'No form fields found — created', 30000);
      // widgets the file had already (annotations without a form) are not ours
      const had = new Set(file.endsWith('.pdf') ? readWidgets(brought).widgets.map((w) => w.name) : []);
      const { width, height, widgets: all } = readWidgets(saved);
      const widgets = all.filter((w) => !had.has(w.name));
      const printed = file.endsWith('.pdf') ? popplerWords(brought) : [];
      console.log(`${file}: ${widgets.map((w) => `${w.name}=${JSON.stringify(w.value)} @${w.rect.map(Math.round)}`).join('; ')}`);
      for (const { name, rect: [x, y, w, h] } of widgets) {
        const cell = cells[name.replace(/_\d+$/, '')];
        assert.ok(cell, `${file}: a field only where a blank is: ${name}`);
        assert.ok(x >= cell[0] && y >= cell[1] && x + w <= cell[2] && y + h <= cell[3], `${file}: ${name} at ${[x, y, w, h]} inside ${cell}`);
        assert.ok(x >= 0 && y >= 0 && x + w <= width && y + h <= height, `${file}: ${name} inside the page`);
        const under = printed.filter((p) => p.x0 < x + w && x < p.x1 && p.y0 < y + h && y < p.y1).map((p) => p.text);
        assert.deepEqual(under, [], `${file}: ${name} over printed text`);
      }
      if (everyOne) assert.deepEqual(widgets.map((w) => w.name).sort(), keys.sort());
      const values = Object.fromEntries(widgets.map((w) => [w.name, w.value]));
      if (values.first_name !== undefined) assert.equal(values.first_name, 'Priya');
      if (values.last_name !== undefined) assert.equal(values.last_name, 'Sharma');
      if (values.full_name !== undefined) assert.equal(values.full_name, 'Priya Anand Sharma');
      await shot(app, `forms-real-${file.replace(/\W+/g, '-')}`);
      const folder = process.env.APP_E2E_ARTIFACTS;
      if (folder) {
        fs.mkdirSync(folder, { recursive: true });
        execFileSync('pdftoppm', ['-r', '100', '-png', '-singlefile', '-f', '1', '-l', '1', saved, path.join(folder, `forms-real-page-${file.replace(/\W+/g, '-')}`)]);
      }
    });
  }
});
