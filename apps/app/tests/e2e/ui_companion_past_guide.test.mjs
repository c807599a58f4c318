// The forms tab's companion section, the Past forms tab and the Guide tab without a network, in the real window.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { addProfile, shot, startOnLockScreen, textOf, unlockWith, waitFor, waitForText, waitGone } from './ui.mjs';
import { call, eventually, makeWorld } from './veltrane.mjs';

const EXTENSION_ID = 'abcdefghijklmnopabcdefghijklmnop';

// Every file under a folder, as paths relative to it.
const filesUnder = (root) =>
  fs.readdirSync(root, { recursive: true }).filter((name) => fs.statSync(path.join(root, name)).isFile());

describe('companion, past forms and guide', () => {
  let world;
  let app;
  let profileId;
  let pdf;

  before(async () => {
    world = await makeWorld();
    const made = world.dataDir('w9.pdf');
    execFileSync('/usr/bin/python3', ['-c', `
from reportlab.pdfgen import canvas
c = canvas.Canvas(${JSON.stringify(made)})
c.drawString(72, 720, "Request for Taxpayer Identification Number")
c.save()
`]);
    pdf = fs.readFileSync(made);
    app = await startOnLockScreen(world, world.dataDir('vault'));
    await unlockWith(app, 'copper kettle 42');
    await addProfile(app, 'Ada');
    profileId = (await call(app, 'list_profiles'))[0].id;
  });
  after(async () => {
    await app?.stop();
    world?.remove();
  });

  test('registering the companion: a blank id shows the backend refusal, a valid one writes the manifest', async () => {
    await app.click('#tab-forms');
    await waitFor(app, '#companion');
    assert.match(await textOf(app, '#forms'), /\S/, 'the forms tab shows a line, not nothing');
    await app.click('#register-companion');
    await waitForText(app, '#error-line', 'Enter your extension id (from chrome://extensions). (click to dismiss)');
    assert.equal(await textOf(app, '#companion-status'), '');

    await app.type('#extension-id', `  ${EXTENSION_ID} `);
    await app.click('#register-companion');
    const status = await waitForText(app, '#companion-status', /^Companion registered\. Host: \//);
    const manifest = path.join(world.sandbox.dirs.data, 'com.orvanta.app', 'com.orvanta.host.json');
    const chrome = path.join(world.sandbox.dirs.config, 'google-chrome', 'NativeMessagingHosts', 'com.orvanta.host.json');
    for (const file of [manifest, chrome]) {
      const written = JSON.parse(fs.readFileSync(file, 'utf8'));
      assert.deepEqual(written.allowed_origins, [`chrome-extension://${EXTENSION_ID}/`], file);
      assert.equal(status, `Companion registered. Host: ${written.path}`);
    }
    await shot(app, 'ui-companion');
  });

  test('a saved form is re-downloaded as "{stem}-filled" and signed with its digest shown', async () => {
    const saved = await call(app, 'save_brought_form', {
      profileId, name: 'w9.pdf', fieldsFilled: 3, fieldsTotal: 5, pdf: Array.from(pdf),
    });
    // the page learns of saved forms when a profile is chosen
    await app.click('#tab-setup');
    await app.execute(() => document.querySelector('.profile-pill').click());
    await app.click('#tab-history');
    await waitFor(app, '.past-form');
    assert.match(await textOf(app, '.past-form'), /^w9\.pdf\s+v1 · 1 save\(s\) · filled 3\/5 field\(s\) · /);

    const before = new Set(filesUnder(world.sandbox.home));
    await app.click('.past-form .redownload');
    await waitForText(app, '#past-status', 'Re-downloaded “w9.pdf” (version 1) — saved to your Desktop as w9-filled.pdf.');
    const added = filesUnder(world.sandbox.home).filter((name) => !before.has(name) && name.endsWith('.pdf'));
    assert.equal(added.length, 1, `one new PDF: ${added}`);
    assert.equal(path.basename(added[0]), 'w9-filled.pdf');
    assert.deepEqual(fs.readFileSync(path.join(world.sandbox.home, added[0])), pdf);
    await waitForText(app, '#saved-file', 'Saved to your Desktop as w9-filled.pdf');

    await app.click('.past-form .sign');
    const values = `{"fields_filled":"3","fields_total":"5","name":"w9.pdf"}`;
    const digest = crypto.createHash('sha256').update(values).digest('hex');
    await waitForText(app, '#past-status', `Signed “w9.pdf” v${saved.version_no} · doc ${digest.slice(0, 12)}… (on-device Ed25519).`);
    await waitForText(app, '.past-form .signed-mark', '· ✓ signed');
    await waitGone(app, '.past-form .sign');
    await shot(app, 'ui-past-forms');
  });

  test('the Guide without a network shows the offline text and the written guide', async () => {
    await app.click('#tab-docs');
    await waitForText(app, '#guide-status', 'The guide video isn’t on this device yet. Connect to the internet and reopen this tab');
    assert.match(await textOf(app, '#guide'), /How it works, tab by tab/i);
    assert.match(await textOf(app, '#guide'), /1 · Profile & Vault — create\/choose a profile at the top/);
    await shot(app, 'ui-guide-offline');
    // the button tries again, with the same outcome
    await app.click('#guide-load');
    await waitForText(app, '#guide-status', 'The guide video isn’t on this device yet.');
    await eventually(async () => !(await app.execute(() => document.querySelector('#guide-video'))), 'no player');
  });
});
