// Forms without fields of their own: a scanned page gets fields by text recognition, the demo's flat page
// through the manual tools, and Word and Excel files are filled and offered as downloads, then exported as PDFs.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { bring, makeFormsWorld, officeFixtures, openFormsTab, pdfFixtures, readOffice, readPdf, readWidgets, waitForFile } from './forms.mjs';
import { pictureOf } from './ocr-fixtures.mjs';
import { shot, textOf, waitFor, waitForText, waitGone } from './ui.mjs';
import { call, eventually } from './veltrane.mjs';

const pdfText = (file) => execFileSync('pdftotext', ['-layout', file, '-'], { encoding: 'utf8' });

describe('flat pages, Word and Excel', () => {
  let world;
  let app;
  let profileId;
  let desktop;
  let fixtures;
  before(async () => {
    ({ world, desktop } = await makeFormsWorld());
    fixtures = world.dataDir('fixtures');
    fs.mkdirSync(fixtures);
    ({ app, profileId } = await openFormsTab(world, world.dataDir('vault'), {
      full_name: 'Ada Lovelace',
      date_of_birth: '12/10/1815',
      nationality: 'British',
    }));
  });
  after(async () => {
    await app?.stop();
    world?.remove();
  });

  test('the demo’s flat page is drawn in the preview, with the sign button beside it while nothing is under review', async () => {
    await app.click('#forms-tools');
    await app.click('#tool-demo');
    await waitForText(app, '#forms-status', 'Loaded a FLAT sample PDF (no form fields).');
    const drawn = await eventually(
      () =>
        app.execute(() => {
          const canvas = document.querySelector('#forms-preview');
          if (canvas.offsetParent === null || canvas.width === 0) return null;
          const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
          let dark = 0;
          for (let i = 0; i < data.length; i += 4) if (data[i] < 100 && data[i + 3] > 0) dark += 1;
          return dark > 500 ? { width: canvas.width, dark } : null;
        }),
      'the demo page in the preview',
      30000,
    );
    assert.ok(drawn.width > 600, 'page 1 at preview scale');
    assert.match(await textOf(app, '#sign-open'), /^Sign \/ annotate ✍︎ — draw, type, or place your signature & photo/);
    await shot(app, 'forms-demo-preview');
    await app.click('#forms-tools');
    await waitGone(app, '#tool-demo');
  });

  test('a scanned page: fields found by text recognition in its blanks, created, filled and stored', async () => {
    const { blanks } = pdfFixtures(fixtures, 'blanks');
    const scan = pictureOf(blanks, path.join(fixtures, 'scan.jpg'));
    await bring(app, scan);
    await waitForText(app, '#forms-busy', /OCR/, 20000);
    await shot(app, 'forms-busy-ocr');
    const status = await waitForText(app, '#forms-status', 'No form fields found — created', 120000);
    await shot(app, 'forms-scan-filled');
    const [, created, filled] = status.match(/created (\d+) by OCR and filled (\d+)/).map(Number);
    await waitForFile(path.join(desktop, 'scan.pdf'));
    const { width, height, widgets } = readWidgets(path.join(desktop, 'scan.pdf'));
    assert.equal(widgets.length, created);
    // The blanks as the page draws them, in points of the picture (150 pixels an inch): each field inside its own.
    const at150 = (n) => (n * 150) / 72;
    const BLANKS = {
      full_name: [150, 698, 400, 720], first_name: [72, 600, 300, 622], last_name: [300, 600, 540, 622],
      address: [72, 570, 540, 592], passport_no: [168, 514, 316, 532], date_of_birth: [150, 458, 330, 476],
      phone: [525, 398, 600, 414],
    };
    for (const { name, rect: [x, y, w, h] } of widgets) {
      const blank = BLANKS[name]?.map(at150);
      assert.ok(blank, `a field only where a blank is: ${name}`);
      const [x0, y0, x1, y1] = blank;
      assert.ok(x >= x0 - 3 && y >= y0 - 3 && x + w <= x1 + 3 && y + h <= y1 + 3, `${name} at ${[x, y, w, h]} inside ${blank}`);
      assert.ok(x + w <= width && y + h <= height);
    }
    assert.ok(created >= 4, `found ${created} of the 7 blanks`);
    const values = Object.fromEntries(widgets.map((w) => [w.name, w.value]));
    if ('full_name' in values) assert.equal(values.full_name, 'Ada Lovelace');
    if ('date_of_birth' in values) assert.equal(values.date_of_birth, '12/10/1815');
    assert.equal(filled, widgets.filter((w) => w.value !== '').length);
    const [saved] = await call(app, 'list_saved_forms', { profileId });
    assert.deepEqual([saved.name, saved.fields_filled, saved.fields_total], ['scan.pdf', filled, created]);
    await waitFor(app, '#review');
    // The live view puts the page on after the review shows; the screen moves until it has.
    await waitFor(app, '.form-canvas input', 30000);
  });

  test('a Korean form set in a font the file does not carry: its labels are read and its fields made on their lines', async () => {
    const { korean } = pdfFixtures(fixtures, 'korean');
    await bring(app, korean);
    await waitForFile(path.join(desktop, 'korean.pdf'), 'korean.pdf on the Desktop');
    const status = await waitForText(app, '#forms-status', 'No form fields found — created 4 by OCR and filled 3', 30000);
    assert.match(status, /saved to your Desktop as korean\.pdf/);
    const { widgets } = readWidgets(path.join(desktop, 'korean.pdf'));
    assert.deepEqual(
      widgets.map((w) => [w.name, w.value, Math.round(w.rect[1])]),
      [['full_name', 'Ada Lovelace', 718], ['date_of_birth', '12/10/1815', 678], ['nationality', 'British', 638], ['address', '', 598]],
    );
    await shot(app, 'forms-korean-filled');
  });

  test('the manual tools: the flat demo page, then fields detected on it and saved under their own name', async () => {
    const stored = (await call(app, 'list_saved_forms', { profileId })).length;
    await app.click('#forms-tools');
    await waitFor(app, '#tool-demo');
    await app.click('#tool-demo');
    await waitForText(app, '#forms-status', 'Loaded a FLAT sample PDF (no form fields). Use “Detect fields (OCR)” below to create its fields and fill them from your vault.');
    // the scanned page's review (a tall page) goes, and the tools move up with it
    await waitGone(app, '#review');
    // brought into the middle of the view: at its top edge the sticky tab bar may lie over it
    await app.execute(() => document.querySelector('#tool-fill').scrollIntoView({ block: 'center' }));
    await app.click('#tool-fill');
    await waitForText(app, '#forms-status', 'No AcroForm fields in this PDF (flat/scanned), so nothing was saved — use “Detect fields (OCR)” below to create them.');
    assert.equal(fs.existsSync(path.join(desktop, 'filled.pdf')), false, 'no unfilled copy was written');
    await app.click('#tool-detect');
    const status = await waitForText(app, '#forms-status', 'from the vault; saved to your Desktop as detected-filled.pdf. Review & correct', 120000);
    assert.match(status, /^Detected \d+ field\(s\) from \d+ OCR lines \(label → nearest input\)\. Created \d+, filled \d+ from the vault;/);
    await waitForFile(path.join(desktop, 'detected-filled.pdf'));
    assert.ok(Object.values(readPdf(path.join(desktop, 'detected-filled.pdf')).fields).includes('Ada Lovelace'));
    assert.equal((await call(app, 'list_saved_forms', { profileId })).length, stored, 'the tools store nothing under Past forms');
    await shot(app, 'forms-demo-detected');
  });

  test('a Word file is filled and downloaded, then exported as a PDF on the Desktop', async () => {
    const { 'labels.docx': docx } = officeFixtures(fixtures, 'labels.docx');
    await bring(app, docx);
    const status = await waitForText(app, '#forms-status', 'from your vault; downloaded to your Downloads folder as filled.docx (numbered if that name was taken).', 30000);
    assert.match(status, /^Filled \d+ of \d+ field\(s\) from your vault; downloaded to your Downloads folder as filled\.docx \(numbered if that name was taken\)\. \(.*Full name ✓.*\) — “Export as PDF” below to make a signable PDF\.$/);
    const downloaded = path.join(world.sandbox.dirs.downloads, 'filled.docx');
    await waitForFile(downloaded);
    const read = readOffice('docx', downloaded);
    assert.ok(JSON.stringify(read).includes('Ada Lovelace'));
    await shot(app, 'forms-docx-filled');

    await app.click('#office-export');
    await waitForText(app, '#forms-status', 'Exported a PDF from the filled docx (on-device, content export); saved to your Desktop as filled.pdf. It’s previewed below and can be signed/submitted like any PDF.', 30000);
    await waitForText(app, '#saved-file', 'filled.pdf');
    await waitForFile(path.join(desktop, 'filled.pdf'));
    assert.match(pdfText(path.join(desktop, 'filled.pdf')), /Ada Lovelace/);
    await shot(app, 'forms-docx-exported');
  });

  test('an Excel workbook is filled and downloaded; a legacy .doc is refused unread', async () => {
    const { 'labels.xlsx': xlsx } = officeFixtures(fixtures, 'labels.xlsx');
    await bring(app, xlsx);
    await waitForText(app, '#forms-status', 'downloaded to your Downloads folder as filled.xlsx (numbered if that name was taken).', 30000);
    const downloaded = path.join(world.sandbox.dirs.downloads, 'filled.xlsx');
    await waitForFile(downloaded);
    assert.ok(JSON.stringify(readOffice('xlsx', downloaded).sheets).includes('Ada Lovelace'));

    const legacy = path.join(fixtures, 'old.doc');
    fs.writeFileSync(legacy, 'not read');
    await bring(app, legacy);
    await waitForText(app, '#forms-status', 'Legacy .doc/.xls (binary) aren’t supported — please save as .docx/.xlsx.');
    assert.equal(await textOf(app, '#error-line'), '');
  });

  test('a file of another kind ends on the error line and the screen stays whole', async () => {
    const other = path.join(fixtures, 'notes.pdf');
    fs.writeFileSync(other, 'plain text, not a PDF\n');
    await bring(app, other);
    await eventually(async () => (await textOf(app, '#error-line')) !== '', 'the error line', 30000);
    assert.ok(await app.execute(() => document.querySelector('#forms') !== null));
    await shot(app, 'forms-not-a-pdf');
  });
});
