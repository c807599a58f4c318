// Importing identity documents on the vault screen in the real window: a licence back read by its barcode, a
// passport read by text recognition, a capture from the camera (WebKit's fake camera, which the program uses
// only under automation), locking that stops the camera, and a camera that is refused.
import assert from 'node:assert/strict';
import path from 'node:path';
import fs from 'node:fs';
import { after, before, describe, test } from 'node:test';

import { pdf417, textImage } from './ocr-fixtures.mjs';
import { addProfile, exists, shot, startOnLockScreen, textOf, unlockWith, waitFor, waitForText, waitGone } from './ui.mjs';
import { call, eventually, makeWorld } from './veltrane.mjs';

const PASSPHRASE = 'copper kettle 42';
const LICENCE_BACK = '@\\n\\x1E\\rANSI 636014080102DL00410288ZC03290034DLDAQD1234562\\nDCSPUBLIC\\nDACJOHN\\nDBB01151990\\nDAK958231234\\nDCGUSA\\r';
const importedLines = (app) =>
  app.execute(() => [...document.querySelectorAll('#imported > div')].map((line) => line.innerText.trim()));

describe('identity documents and the camera', () => {
  let world;
  let app;
  let profileId;
  const files = {};
  const stored = async () => Object.fromEntries((await call(app, 'list_data_points', { profileId })).map((p) => [p.key, p.value]));

  before(async () => {
    world = await makeWorld();
    const folder = world.dataDir('fixtures');
    fs.mkdirSync(folder);
    files.back = pdf417(path.join(folder, 'licence-back.png'), LICENCE_BACK);
    files.passport = textImage(path.join(folder, 'passport.png'), [
      'PASSPORT', 'Passport No: P1234567', 'Surname: LOVELACE', 'Given Names: ADA', 'Date of Birth: 10/12/1985',
    ]);
    app = await startOnLockScreen(world, world.dataDir('vault'));
    await unlockWith(app, PASSPHRASE);
    await addProfile(app, 'Ada');
    profileId = (await call(app, 'list_profiles'))[0].id;
  });
  after(async () => {
    await app?.stop();
    world?.remove();
  });

  test('a licence back is read from its barcode; the fields and the picture are saved', async () => {
    await app.type('#id-file', files.back);
    await waitFor(app, '#save-imported');
    const lines = await importedLines(app);
    assert.ok(lines.includes('last_name = PUBLIC'), lines.join('; '));
    assert.ok(lines.includes('first_name = JOHN'), lines.join('; '));
    assert.match(await textOf(app, '#imported'), /Also save the Driver’s licence — back \(barcode\) image itself \(driver_license_back\)/);
    const fields = lines.length;
    assert.equal(await textOf(app, '#save-imported'), `Save ${fields + 1} to vault`);
    await app.click('#save-image');
    await waitForText(app, '#save-imported', `Save ${fields} to vault`);
    await app.click('#save-image');
    await waitForText(app, '#save-imported', `Save ${fields + 1} to vault`);
    await shot(app, 'ui-id-barcode');

    await app.click('#save-imported');
    await waitGone(app, '#imported');
    await waitFor(app, '#vault-table tr[data-key="driver_license_back"] img');
    const vault = await stored();
    assert.equal(vault.last_name, 'PUBLIC');
    assert.equal(vault.first_name, 'JOHN');
    assert.match(vault.driver_license_back, /^data:image\/png;base64,/);
  });

  test('a passport is read by text recognition, with its progress shown', async () => {
    await app.type('#id-file', files.passport);
    await waitFor(app, '#reading-progress', 20000);
    await waitFor(app, '#save-imported', 120000);
    assert.equal(await exists(app, '#reading-progress'), false);
    const lines = await importedLines(app);
    for (const line of ['passport_no = P1234567', 'last_name = LOVELACE', 'first_name = ADA']) {
      assert.ok(lines.includes(line), `${line} in ${lines.join('; ')}`);
    }
    assert.match(await textOf(app, '#imported'), /\(passport_image\)/);
    await shot(app, 'ui-id-passport');
  });

  test('a capture from the camera is read, and the camera is off afterwards', async () => {
    await app.click('#camera-start');
    await waitFor(app, '#camera-preview');
    await eventually(() => app.execute(() => document.querySelector('#camera-preview').videoWidth > 0), 'camera frames', 15000);
    await app.execute(() => window.scrollTo(0, document.documentElement.scrollHeight));
    await shot(app, 'ui-camera');
    await app.click('#camera-capture');
    await waitGone(app, '#camera-preview');
    // the fake camera shows a test pattern, no document: whatever text it reads, the capture itself is offered
    await waitFor(app, '#save-imported', 120000);
    const lines = await importedLines(app);
    assert.equal(await textOf(app, '#save-imported'), `Save ${lines.length + 1} to vault`, lines.join('; '));
    assert.match(await textOf(app, '#imported'), /Also save the .+ image itself \((document_image|driver_license_front|driver_license_back|passport_image)\)/);
    assert.match(await app.execute(() => document.querySelector('#imported img').src), /^data:image\/png;base64,/);
    assert.equal(await exists(app, '#camera-start'), true);
  });

  test('locking stops the camera', async () => {
    await app.click('#camera-start');
    await waitFor(app, '#camera-preview');
    await eventually(() => app.execute(() => {
      const stream = document.querySelector('#camera-preview').srcObject;
      window.heldStream = stream;
      return stream !== null && stream.getVideoTracks().some((track) => track.readyState === 'live');
    }), 'a live camera track');
    await app.click('#lock-now');
    await waitFor(app, '#lock-input');
    assert.equal(await app.execute(() => window.heldStream.getTracks().every((track) => track.readyState === 'ended')), true);
    await unlockWith(app, PASSPHRASE);
    await app.execute(() => document.querySelector('.profile-pill').click());
    await waitFor(app, '#camera-start');
    assert.equal(await exists(app, '#camera-preview'), false);
  });

  test('a refused camera is reported on the error line', async () => {
    await app.execute(() => {
      navigator.mediaDevices.getUserMedia = () => Promise.reject(new DOMException('Permission denied', 'NotAllowedError'));
    });
    await app.click('#camera-start');
    await waitForText(app, '#error-line', 'Camera unavailable (grant permission?): Permission denied (click to dismiss)');
    assert.equal(await exists(app, '#camera-preview'), false);
  });
});
