// A person brings a form its owner protected with an owner password only (any reader opens it without
// asking): it is filled, corrected on the live form, signed on the pad, and every saved copy keeps the
// original's encryption and permissions, as qpdf reads them. Forms that cannot be filled here are refused in
// plain words.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { bring, desktopFiles, makeFormsWorld, openFormsTab, pdfFixtures, readPdf, waitForFile } from './forms.mjs';
import { shot, textOf, waitFor, waitForText } from './ui.mjs';
import { eventually, strokeOn } from './veltrane.mjs';

const showEncryption = (file) => execFileSync('qpdf', ['--show-encryption', file], { encoding: 'utf8' });

// The fields as pypdf reads them from qpdf's decrypted copy (pypdf has no AES here).
function readProtected(file) {
  const plain = `${file}.plain.pdf`;
  execFileSync('qpdf', ['--decrypt', file, plain]);
  return readPdf(plain);
}

// One page as poppler draws it at 72 pixels per PDF unit.
function renderPage(file) {
  const ppm = execFileSync('pdftoppm', ['-r', '72', '-f', '1', '-l', '1', file], { maxBuffer: 64 << 20 });
  const header = ppm.toString('latin1', 0, 64).match(/^P6\s+(\d+)\s+(\d+)\s+255\s/);
  assert.ok(header, 'pdftoppm wrote a PPM');
  const width = Number(header[1]);
  const data = ppm.subarray(header[0].length);
  return (x, y) => {
    const i = (Math.round(y) * width + Math.round(x)) * 3;
    return [data[i], data[i + 1], data[i + 2]];
  };
}
const isInk = ([r, g, b]) => r < 90 && g < 110 && b > 60 && b - r > 30;

describe('a form protected by its owner', () => {
  let world;
  let app;
  let forms;
  let desktop;
  before(async () => {
    ({ world, desktop } = await makeFormsWorld());
    const dir = world.dataDir('fixtures');
    forms = pdfFixtures(dir, 'protected-aes256', 'protected-password', 'protected-no-fill', 'truncated');
    forms.text = path.join(dir, 'notes.pdf');
    fs.writeFileSync(forms.text, 'Meeting notes, not a form.\n');
    ({ app } = await openFormsTab(
      world,
      world.dataDir('vault'),
      { full_name: 'Ada Lovelace', dob: '12/10/1815', nationality: 'British' },
      { scriptTimeoutMs: 120000 },
    ));
  });
  after(async () => {
    await app?.stop();
    world?.remove();
  });

  test('it is filled, edited and signed, and every copy keeps its encryption and permissions', async () => {
    await bring(app, forms['protected-aes256']);
    await waitForText(app, '#forms-status', 'This form already had', 60000);
    const filled = path.join(desktop, 'protected-aes256.pdf');
    await waitForFile(filled);
    assert.equal(showEncryption(filled), showEncryption(forms['protected-aes256']));
    assert.match(showEncryption(filled), /modify forms: allowed\nmodify annotations: not allowed/);
    const read = readProtected(filled);
    assert.equal(read.fields.full_name, 'Ada Lovelace');
    assert.equal(read.fields.nationality, 'British');

    // The live form reads the protected copy as any other.
    await waitFor(app, '.form-canvas input[data-field="full_name"]', 60000);
    assert.equal(await app.execute(() => document.querySelector('.form-canvas input[data-field="full_name"]').value), 'Ada Lovelace');
    await shot(app, 'forms-protected-review');

    // An edit typed on the live form is applied and re-exported with the same protection.
    await app.clear('.form-canvas input[data-field="nationality"]');
    await app.type('.form-canvas input[data-field="nationality"]', 'English');
    await waitFor(app, '#apply-edits');
    // to the middle of the view, clear of the sticky tab bar
    await app.execute(() => document.querySelector('#apply-edits').scrollIntoView({ block: 'center' }));
    await app.click('#apply-edits');
    await waitForText(app, '#forms-status', 'Applied your edits', 60000);
    const edited = path.join(desktop, 'protected-aes256 (1).pdf');
    await waitForFile(edited);
    assert.equal(showEncryption(edited), showEncryption(forms['protected-aes256']));
    assert.equal(readProtected(edited).fields.nationality, 'English');

    // A pen stroke across the name box (x 180-430, y 720-740 on the page; the pad draws 1.3 pixels a unit).
    const pen = '#review button[title="Draw with the pen — colour & size, undo"]';
    await app.execute((s) => document.querySelector(s).scrollIntoView({ block: 'center' }), pen);
    await app.click(pen);
    await waitFor(app, '.sign-pad-ink', 60000);
    await eventually(() => app.execute(() => document.querySelector('.sign-pad-page')?.width > 0), 'the page in the pad', 60000);
    await strokeOn(app, '.sign-pad-ink', [[260, 80], [380, 82], [500, 80]]);
    await app.click('.sign-pad button[data-action="done"]');
    await waitForText(app, '#forms-status', 'Signed / annotated', 60000);
    const signed = path.join(desktop, 'protected-aes256-signed.pdf');
    await waitForFile(signed);
    assert.equal(showEncryption(signed), showEncryption(forms['protected-aes256']));
    // The ink lies over the name box, whose look is now part of the page beneath it.
    const page = renderPage(signed);
    assert.ok(isInk(page(300, 80 / 1.3)) || isInk(page(300, 81 / 1.3)), 'the stroke shows over the field');
    assert.match(execFileSync('pdftotext', [signed, '-'], { encoding: 'utf8' }), /Ada Lovelace[\s\S]*English/);
    await shot(app, 'forms-protected-signed');
  });

  test('a form that cannot be filled here is refused in plain words, and nothing is saved', async () => {
    const before = desktopFiles(world.sandbox.home);
    const cases = [
      [forms['protected-password'], "This PDF is protected with a password, so it can't be filled here."],
      [forms['protected-no-fill'], "This PDF's owner does not allow filling it in."],
      [forms.truncated, "This PDF is damaged, so it can't be opened here. Try a fresh copy of the form."],
      [forms.text, "This file is not a PDF, so it can't be opened here. Choose the form's PDF file."],
    ];
    for (const [file, sentence] of cases) {
      await bring(app, file);
      const error = await waitForText(app, '#error-line', sentence, 60000);
      assert.doesNotMatch(error, /load|Error:|`|qpdf|pdf\.js|pdf-lib/);
      if (file === forms['protected-password']) await shot(app, 'forms-protected-refused');
      await app.click('#error-line');
      await eventually(async () => (await textOf(app, '#error-line')) === '', 'the error line to clear', 10000);
    }
    assert.deepEqual(desktopFiles(world.sandbox.home), before);
  });
});
