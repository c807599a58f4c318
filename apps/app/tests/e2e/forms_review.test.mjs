// The review after a fill: the whole form shown in the fill language by the on-device model (labels and
// worded values only; dates and numbers never leave for the model); the sign pad's flattened copy saved
// beside the form; and a Desktop that cannot be written, where the file is downloaded instead.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { bring, desktopFiles, makeFormsWorld, openFormsTab, pdfFixtures, readPdf, waitForFile } from './forms.mjs';
import { makeModels } from './translation.mjs';
import { choose, exists, shot, textOf, waitFor, waitForText } from './ui.mjs';
import { call, eventually, strokeOn } from './veltrane.mjs';

describe('the form review', () => {
  let world;
  let app;
  let forms;
  let profileId;
  let desktop;
  before(async () => {
    ({ world, desktop } = await makeFormsWorld());
    makeModels(path.join(world.sandbox.dirs.data, 'com.orvanta.app', 'models', 'translation'));
    forms = pdfFixtures(world.dataDir('fixtures'), 'short-labels');
    ({ app, profileId } = await openFormsTab(world, world.dataDir('vault'), {
      full_name: 'Ada Lovelace',
      date_of_birth: '12/10/1815',
      city: 'London',
    }));
  });
  after(async () => {
    await app?.stop();
    world?.remove();
  });

  test('🌐 shows labels and worded values in the fill language; dates stay as they are', async () => {
    await bring(app, forms['short-labels']);
    await waitFor(app, '#review', 30000);
    assert.equal(await textOf(app, '#review-translate'), '🌐 Already in your language');
    assert.equal(await app.execute(() => document.querySelector('#review-translate').disabled), true);

    await choose(app, '#baselang', 'hi');
    await waitForText(app, '#review-translate', '🌐 Show whole form in Hindi');
    await app.click('#review-translate');
    await waitForText(app, '#translation-status', 'Whole form shown in Hindi — on-device. Reading aid only: the file you save stays in the form\'s original language.', 60000);
    await app.execute(() => document.querySelector('#review details').setAttribute('open', ''));
    const rows = await app.execute(() =>
      [...document.querySelectorAll('#review-table tr')].map((tr) => ({
        label: tr.querySelector('.translated-label')?.innerText ?? null,
        value: tr.querySelector('.translated-value')?.innerText ?? null,
      })),
    );
    assert.deepEqual(rows.map((r) => r.label), ['नाम', 'तिथि की जन्म', 'शहर']);
    assert.equal(rows[1].value, null, 'the date was not sent');
    assert.notEqual(rows[2].value, null, 'the city was');
    // The translation ran in the engine worker, as the fill did.
    const use = await app.evaluate(async () => (await window.veltraneScreens()).engineUse());
    assert.ok(use.worker >= 2 && use.window === 0, `operations in the worker and on the window: ${JSON.stringify(use)}`);
    await shot(app, 'forms-review-translated');

    await app.click('#review-original');
    assert.equal(await exists(app, '.translated-label'), false);
    assert.equal(await exists(app, '#translation-status'), false);
  });

  test('the sign pad draws on the form; "Done" saves a flattened copy named after the form, not stored under Past forms', async () => {
    const versions = await call(app, 'list_saved_forms', { profileId });
    await app.execute(() => [...document.querySelectorAll('#review button')].find((b) => b.textContent.includes('Pen')).click());
    await waitFor(app, '.sign-pad-ink', 30000);
    await eventually(() => app.execute(() => document.querySelector('.sign-pad-page')?.width > 0), 'the page to render', 30000);
    // A thick stroke across the empty lower part of the page.
    await strokeOn(app, '.sign-pad-ink', [[100, 600], [250, 610], [400, 620]]);
    await shot(app, 'forms-sign-pad');
    await app.click('.sign-pad [data-action="done"]');
    await waitForText(app, '#forms-status', 'Signed / annotated — flattened into the PDF and saved to your Desktop as short-labels-signed.pdf.', 60000);
    assert.equal(await exists(app, '.sign-pad'), false, 'the sign pad closed');
    const signed = path.join(desktop, 'short-labels-signed.pdf');
    await waitForFile(signed);
    // Poppler's rendering at 72 dpi: the sign pad draws at 1.3 pixels per unit, so the stroke's middle lies near
    // (250, 610) / 1.3. Dark blue ink there, where the unsigned page is white.
    const ink = (file) => {
      const ppm = execFileSync('pdftoppm', ['-r', '72', '-f', '1', '-l', '1', file], { maxBuffer: 64 << 20 });
      const header = ppm.toString('latin1', 0, 64).match(/^P6\s+(\d+)\s+(\d+)\s+255\s/);
      const width = Number(header[1]);
      const data = ppm.subarray(header[0].length);
      const [cx, cy] = [Math.round(250 / 1.3), Math.round(610 / 1.3)];
      for (let dy = -4; dy <= 4; dy++) {
        for (let dx = -4; dx <= 4; dx++) {
          const i = ((cy + dy) * width + cx + dx) * 3;
          if (data[i + 2] - data[i] > 30 && data[i] < 120) return true;
        }
      }
      return false;
    };
    if (process.env.APP_E2E_ARTIFACTS) fs.copyFileSync(signed, path.join(process.env.APP_E2E_ARTIFACTS, 'forms-signed.pdf'));
    assert.equal(ink(signed), true, 'the ink is in the saved copy');
    assert.equal(ink(path.join(desktop, 'short-labels.pdf')), false, 'and only there');
    assert.deepEqual(await call(app, 'list_saved_forms', { profileId }), versions);
  });

  test('a Desktop that cannot be written: the file is downloaded instead, and the fill goes on to Past forms', async () => {
    fs.renameSync(desktop, `${desktop}-old`);
    fs.writeFileSync(desktop, 'a file where the folder was');
    try {
      await bring(app, forms['short-labels']);
      const error = await waitForText(app, '#error-line', 'Couldn’t save to your Desktop (', 30000);
      assert.match(error, /^Couldn’t save to your Desktop \(.+\) — saved to your Downloads folder instead\. \(click to dismiss\)$/);
      const downloaded = path.join(world.sandbox.dirs.downloads, 'short-labels.pdf');
      await waitForFile(downloaded);
      assert.equal(readPdf(downloaded).fields.name, 'Ada Lovelace');
      await waitForText(app, '#forms-status', 'This form already had 3 field(s)');
      await eventually(async () => (await call(app, 'list_saved_forms', { profileId }))[0]?.version_no === 2, 'version 2');
      await shot(app, 'forms-desktop-refused');
    } finally {
      fs.rmSync(desktop);
      fs.renameSync(`${desktop}-old`, desktop);
    }
  });
});
