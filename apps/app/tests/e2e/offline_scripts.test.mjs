// Offline, in the real window: the build's font store cannot be reached (an .invalid address) and no Hindi
// recognition data is in the model folder or at the remote folder. A Hindi name is drawn from the system's own
// Noto font (found through fontconfig), in the fill and after "Apply changes"; a value no font can draw is named
// in the status; a document scanned with Hindi as the fill language is read in English, with a note saying so.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { bring, makeFormsWorld, openFormsTab, pdfFixtures, readPdf, waitForFile } from './forms.mjs';
import { textImage } from './ocr-fixtures.mjs';
import { choose, exists, shot, textOf, waitFor, waitForText, waitGone } from './ui.mjs';
import { call, eventually } from './veltrane.mjs';

const HINDI = 'राजेश कुमार';
const ENGLISH_INSTEAD = "The 'hin' OCR model is neither on this device nor downloadable now — read in English (built in) instead.";
const shownText = (file) =>
  execFileSync('pdftotext', [file, '-'], { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] }).normalize('NFC').replace(/\s+/g, '');

describe('script values and text recognition without the network', () => {
  let world;
  let app;
  let profileId;
  let desktop;
  let vaultDir;
  let forms;
  let idCard;

  before(async () => {
    ({ world, desktop } = await makeFormsWorld());
    const fixtures = world.dataDir('fixtures');
    forms = pdfFixtures(fixtures, 'acroform');
    idCard = textImage(path.join(fixtures, 'id-card.png'), [
      'IDENTITY CARD', 'Surname: SHARMA', 'Given Names: PRIYA KUMARI', 'Date of Birth: 14/03/1991',
      'Emergency contact: 555 1234 999',
    ]);
    vaultDir = world.dataDir('vault');
    // Ethiopic has no script font at all: it stands for a value that cannot be drawn anywhere.
    ({ app, profileId } = await openFormsTab(world, vaultDir, { full_name: HINDI, nationality: 'ኢትዮጵያዊ' }));
    await choose(app, '#baselang', 'hi');
    await eventually(
      async () => (await call(app, 'list_data_points', { profileId })).some((p) => p.key === 'native_language' && p.value === 'hi'),
      'Hindi as the fill language',
    );
  });
  after(async () => {
    await app?.stop();
    world?.remove();
  });

  test('the Hindi name is drawn with the system font; the value no font can draw is named in the status', async () => {
    await bring(app, forms.acroform);
    const status = await waitForText(app, '#forms-status', 'This form already had', 60000);
    assert.match(status, /Couldn’t draw “ኢትዮጵያዊ” \(nationality\): no font for its script was at hand, so that field was left empty\.$/);
    assert.ok(!status.includes(HINDI), `the Hindi name is not among the undrawn: ${status}`);
    const file = path.join(desktop, 'acroform.pdf');
    await waitForFile(file);
    const { fields } = readPdf(file);
    assert.equal(fields.full_name, HINDI);
    assert.ok(!fields.nationality, `the undrawn value is not left in its field: ${fields.nationality}`);
    assert.ok(shownText(file).includes('राजेशकुमार'), `the drawn name in ${shownText(file)}`);
    // From the system, not the store: nothing was downloaded into the font cache.
    assert.equal(fs.existsSync(path.join(vaultDir, 'fonts')), false);
    await shot(app, 'offline-hindi-filled');
  });

  test('a Hindi value typed into the form is drawn after "Apply changes", and the status says only that', async () => {
    await waitFor(app, '.form-canvas input[data-field="dob"]', 30000);
    await app.clear('.form-canvas input[data-field="dob"]');
    await app.type('.form-canvas input[data-field="dob"]', 'सुनीता देवी');
    await waitForText(app, '#pending-count', '1 change(s) pending');
    await app.click('#apply-edits');
    const status = await waitForText(app, '#forms-status', 'Applied your edits', 60000);
    assert.equal(status, 'Applied your edits — saved to your Desktop as acroform (1).pdf and updated the saved version (on-device).');
    const file = path.join(desktop, 'acroform (1).pdf');
    await waitForFile(file);
    assert.equal(readPdf(file).fields.dob, 'सुनीता देवी');
    for (const text of ['सुनीतादेवी', 'राजेशकुमार']) assert.ok(shownText(file).includes(text), `${text} in ${shownText(file)}`);
  });

  test('an identity document scanned with Hindi as the fill language is read in English, and the screen says so', async () => {
    await app.click('#tab-setup');
    await waitFor(app, '#id-file');
    await app.type('#id-file', idCard);
    await waitForText(app, '#import-note', ENGLISH_INSTEAD, 180000);
    await waitFor(app, '#save-imported', 30000);
    const lines = await app.execute(() => [...document.querySelectorAll('#imported > div')].map((line) => line.innerText.trim()));
    for (const line of ['last_name = SHARMA', 'first_name = PRIYA', 'middle_name = KUMARI', 'date_of_birth = 03/14/1991']) {
      assert.ok(lines.includes(line), `${line} in ${lines.join('; ')}`);
    }
    assert.ok(!lines.some((l) => l.startsWith('cell_phone')), `no phone of the emergency contact: ${lines.join('; ')}`);
    assert.equal(await textOf(app, '#error-line').catch(() => ''), '');
    await shot(app, 'offline-id-read-in-english');

    await app.click('#save-imported');
    await waitGone(app, '#imported');
    assert.equal(await exists(app, '#import-note'), false, 'the note goes with what it was about');
    const stored = Object.fromEntries((await call(app, 'list_data_points', { profileId })).map((p) => [p.key, p.value]));
    assert.equal(stored.date_of_birth, '03/14/1991');
    assert.equal(stored.middle_name, 'KUMARI');
  });
});
