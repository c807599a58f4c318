// A person brings a fillable PDF: it is filled from the vault, saved to the Desktop and stored under Past
// forms; bringing it again stores the next version; edits in the review are re-exported as a new version,
// and a newly typed value kept in the vault fills the next form that asks for it.
import assert from 'node:assert/strict';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { bring, desktopFiles, makeFormsWorld, openFormsTab, pdfFixtures, readPdf, waitForFile } from './forms.mjs';
import { chooseProfile, exists, shot, textOf, unlockWith, waitFor, waitForText } from './ui.mjs';
import { call } from './veltrane.mjs';


describe('bringing a fillable PDF', () => {
  let world;
  let app;
  let profileId;
  let forms;
  let desktop;
  before(async () => {
    ({ world, desktop } = await makeFormsWorld());
    forms = pdfFixtures(world.dataDir('fixtures'), 'acroform', 'postcode', 'truncated');
    ({ app, profileId } = await openFormsTab(world, world.dataDir('vault'), {
      full_name: 'Ada Lovelace',
      dob: '12/10/1815',
      nationality: 'British',
    }));
  });
  after(async () => {
    await app?.stop();
    world?.remove();
  });

  test('the form is filled, saved to the Desktop and stored as version 1; again, version 2 of the same form', async () => {
    assert.equal(await textOf(app, '#forms h2'), '3 · CHOOSE A FORM TO FILL');
    await shot(app, 'forms-chooser');
    await bring(app, forms.acroform);
    const status = await waitForText(app, '#forms-status', 'This form already had', 30000);
    assert.match(status, /^This form already had \d+ field\(s\) — filled \d+ from your vault; saved to your Desktop as acroform\.pdf\./);
    await waitFor(app, '#review');
    await waitForText(app, '#saved-file', 'Saved to your Desktop as acroform.pdf');
    await shot(app, 'forms-filled-review');

    const file = path.join(desktop, 'acroform.pdf');
    await waitForFile(file);
    const read = readPdf(file);
    assert.equal(read.fields.full_name, 'Ada Lovelace');
    assert.equal(read.fields.dob, '12/10/1815');
    assert.equal(read.fields.nationality, 'British');
    // The fill ran in the engine worker, away from the window's thread.
    const use = await app.evaluate(async () => (await window.veltraneScreens()).engineUse());
    assert.ok(use.worker >= 1 && use.window === 0, `operations in the worker and on the window: ${JSON.stringify(use)}`);

    let saved = await call(app, 'list_saved_forms', { profileId });
    assert.equal(saved.length, 1);
    assert.equal(saved[0].name, 'acroform.pdf');
    assert.equal(saved[0].version_no, 1);
    const [, total, filled] = status.match(/had (\d+) field\(s\) — filled (\d+)/);
    assert.equal(saved[0].fields_total, Number(total));
    assert.equal(saved[0].fields_filled, Number(filled));

    await bring(app, forms.acroform);
    await waitForText(app, '#saved-file', 'acroform (1).pdf', 30000);
    saved = await call(app, 'list_saved_forms', { profileId });
    assert.equal(saved.length, 1, 'the same saved form');
    assert.equal(saved[0].version_no, 2);
    assert.deepEqual(desktopFiles(world.sandbox.home), ['acroform (1).pdf', 'acroform.pdf']);

    await app.click('#tab-history');
    await waitForText(app, '#past-status', 'Saved “acroform.pdf” to Past forms (version 2, on-device).');
    await shot(app, 'forms-past-forms');
    await app.click('#tab-forms');
    await waitFor(app, '#review');
  });

  test('edits on the live form and in the table: a typed value is kept in the vault, the edits are re-exported as a new version, and the next form fills it', async () => {
    await waitFor(app, '.form-canvas input[data-field="zip"]', 30000);
    // The live form names a field by its label, as the table does, not by its name inside the file.
    assert.equal(await app.execute(() => document.querySelector('.form-canvas input[data-field="zip"]').title), 'Postcode');
    await app.type('.form-canvas input[data-field="zip"]', '10115');
    await app.clear('.form-canvas input[data-field="nationality"]');
    await app.type('.form-canvas input[data-field="nationality"]', 'English');
    await app.execute(() => document.querySelector('#review details').setAttribute('open', ''));
    // The table shows what was typed on the form, and takes an edit of its own.
    assert.equal(await app.execute(() => document.querySelector('#review-table [data-field="zip"]').value), '10115');
    await app.clear('#review-table [data-field="dob"]');
    await app.type('#review-table [data-field="dob"]', '10/12/1815');
    await waitForText(app, '#pending-count', '3 change(s) pending · ');
    await waitFor(app, '#learn');
    const rows = await app.execute(() => [...document.querySelectorAll('#learn .learn-row')].map((r) => r.innerText.replace(/\s+/g, ' ').trim()));
    assert.deepEqual(rows, ['Postcode postcode 10115', 'Nationality nationality English replaces “British”', 'dob dob 10/12/1815 replaces “12/10/1815”']);
    await shot(app, 'forms-learn-panel');
    // Only the postcode is kept: the other rows are unticked.
    await app.click('#learn input[data-key="nationality"]');
    await app.click('#learn input[data-key="dob"]');
    await app.click('#learn-save');
    await waitForText(app, '#learn-status', 'Saved 1 new item(s) to your vault — they\'ll fill automatically next time.');
    const points = await call(app, 'list_data_points', { profileId });
    assert.equal(points.find((p) => p.key === 'postcode')?.value, '10115');
    assert.equal(points.find((p) => p.key === 'nationality')?.value, 'British');
    assert.equal(points.find((p) => p.key === 'dob')?.value, '12/10/1815');

    await app.click('#apply-edits');
    await waitForText(app, '#forms-status', 'Applied your edits — saved to your Desktop as acroform (2).pdf and updated the saved version (on-device).', 30000);
    await waitForText(app, '#saved-file', 'acroform (2).pdf');
    const read = readPdf(path.join(desktop, 'acroform (2).pdf'));
    assert.equal(read.fields.zip, '10115');
    assert.equal(read.fields.nationality, 'English');
    assert.equal(read.fields.dob, '10/12/1815');
    const [saved] = await call(app, 'list_saved_forms', { profileId });
    assert.equal(saved.version_no, 3);
    assert.equal(saved.fields_filled, 5, 'the counted fields: name, birth date, nationality, postcode, country');
    assert.equal(await textOf(app, '#pending-count'), `0 change(s) pending · ${saved.fields_total} field(s)`);
    assert.equal(await exists(app, '#learn'), false);
    await shot(app, 'forms-applied');

    await bring(app, forms.postcode);
    await waitForText(app, '#saved-file', 'postcode.pdf', 30000);
    const next = readPdf(path.join(desktop, 'postcode.pdf'));
    assert.equal(next.fields.applicant_postcode, '10115');
    assert.equal(next.fields.applicant_fullname, 'Ada Lovelace');
  });

  test('a broken PDF ends on the error line; nothing is saved or stored and the screen stays', async () => {
    const before = desktopFiles(world.sandbox.home);
    const [savedBefore] = await call(app, 'list_saved_forms', { profileId });
    await bring(app, forms.truncated);
    const error = await waitFor(app, '#error-line', 30000).then(() => textOf(app, '#error-line'));
    assert.match(error, /\(click to dismiss\)$/);
    assert.deepEqual(desktopFiles(world.sandbox.home), before);
    const saved = await call(app, 'list_saved_forms', { profileId });
    assert.equal(saved.length, 2);
    assert.equal(saved.find((s) => s.instance_id === savedBefore.instance_id)?.version_no, savedBefore.version_no);
    assert.equal(await exists(app, '#forms'), true);
    await shot(app, 'forms-broken-pdf');
  });

  test('the form in progress outlives a lock: after unlocking and choosing the profile it is still there', async () => {
    const name = await textOf(app, '#saved-file');
    await app.click('#lock-now');
    await waitFor(app, '#lock-input');
    await unlockWith(app, 'copper kettle 42');
    // No profile is chosen after unlocking: the forms tab, still current, says what to do instead of staying blank.
    await waitForText(app, '#forms-no-profile', 'Choose a profile first, on the Profile & Vault tab.');
    // The pills are on the first tab.
    await app.click('#tab-setup');
    await chooseProfile(app, 'Ada');
    await app.click('#tab-forms');
    await waitFor(app, '#review');
    assert.equal(await app.execute(() => document.querySelectorAll('#review-table tr').length), 2, 'the postcode form');
    assert.equal(await textOf(app, '#saved-file'), name);
  });
});
