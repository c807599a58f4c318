// The screens act on one form and one profile at a time: a brought scan with nothing on it replaces the
// review of the form before it; a double click stores one version and writes one file; a new form's view starts
// on its first page; choosing another profile leaves nothing of the first one's form or open edits; and the
// review's "Signature" opens the sign pad with the signature in hand. What was saved is read back by pypdf and
// from the backend's own list.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { bring, desktopFiles, makeFormsWorld, openFormsTab, pdfFixtures, readPdf, waitForFile } from './forms.mjs';
import { addProfile, chooseProfile, erase, exists, shot, textOf, waitFor, waitForText, waitGone } from './ui.mjs';
import { call, eventually, sleep, strokeOn } from './veltrane.mjs';

// A small signature drawn by ImageMagick: dark ink on white.
const signaturePng = () =>
  execFileSync('convert', ['-size', '120x40', 'xc:white', '-stroke', '#0b1f66', '-strokewidth', '3', '-draw', 'line 5,30 115,10', 'png:-']);

// The live view's page counter ('' with one page).
const livePage = (app) =>
  app.execute(() => [...document.querySelectorAll('.form-canvas span')].map((s) => s.textContent).find((t) => /^Page \d/.test(t)) ?? '');

describe('one form and one profile at a time', () => {
  let world;
  let app;
  let profileId;
  let desktop;
  let forms;
  let blank;
  before(async () => {
    ({ world, desktop } = await makeFormsWorld());
    const fixtures = world.dataDir('fixtures');
    forms = pdfFixtures(fixtures, 'short-labels', 'hundred-fields');
    // A scan with nothing on it: text recognition finds no field.
    blank = path.join(fixtures, 'blank-scan.png');
    execFileSync('convert', ['-size', '600x400', 'xc:white', blank]);
    ({ app, profileId } = await openFormsTab(world, world.dataDir('vault'), {
      full_name: 'Ada Lovelace',
      city: 'London',
      signature: `data:image/png;base64,${signaturePng().toString('base64')}`,
    }));
  });
  after(async () => {
    await app?.stop();
    world?.remove();
  });

  const typeInLiveView = async (field, text) => {
    const input = `.form-canvas input[data-field="${field}"]`;
    await waitFor(app, input, 30000);
    await erase(app, input);
    await app.type(input, text);
  };

  test('a scan where nothing is found replaces the review: nothing of the old form is applied to it or stored', async () => {
    await bring(app, forms['short-labels']);
    await waitForText(app, '#forms-status', 'This form already had 3 field(s)', 30000);
    await typeInLiveView('name', 'Grace Hopper');
    await waitForText(app, '#pending-count', '1 change(s) pending');
    // The chooser folded away when the form came, so the result is in view.
    assert.equal(await exists(app, '#forms-file'), false);

    await bring(app, blank);
    await waitForText(app, '#forms-status', 'No fields could be detected automatically on this form.', 120000);
    assert.equal(await exists(app, '#review'), false, 'the old review is gone');
    assert.equal(await exists(app, '#apply-edits'), false);
    await shot(app, 'one-at-a-time-blank-scan');
    const saved = await call(app, 'list_saved_forms', { profileId });
    assert.deepEqual(saved.map((s) => [s.name, s.version_no]), [['short-labels.pdf', 1]]);
    assert.deepEqual(desktopFiles(world.sandbox.home), ['short-labels.pdf']);
  });

  test('a double click on "Apply changes & re-export" stores one version and writes one file', async () => {
    await bring(app, forms['short-labels']);
    await waitFor(app, '#review', 30000);
    await eventually(async () => (await call(app, 'list_saved_forms', { profileId }))[0]?.version_no === 2, 'version 2');
    await waitForFile(path.join(desktop, 'short-labels (1).pdf'));
    await typeInLiveView('city', 'Paris');
    await waitForText(app, '#pending-count', '1 change(s) pending');
    const before = desktopFiles(world.sandbox.home);
    const at = await app.execute(() => {
      const button = document.querySelector('#apply-edits');
      button.scrollIntoView({ block: 'center' });
      const r = button.getBoundingClientRect();
      return [Math.round(r.left + r.width / 2), Math.round(r.top + r.height / 2)];
    });
    await app.pointer([
      { type: 'pointerMove', x: at[0], y: at[1] },
      { type: 'pointerDown', button: 0 },
      { type: 'pointerUp', button: 0 },
      { type: 'pointerDown', button: 0 },
      { type: 'pointerUp', button: 0 },
    ]);
    await waitForText(app, '#forms-status', 'Applied your edits — saved to your Desktop as short-labels (2).pdf', 30000);
    // Whatever a second run would have stored has had time to arrive.
    await sleep(1500);
    const added = desktopFiles(world.sandbox.home).filter((name) => !before.includes(name));
    assert.deepEqual(added, ['short-labels (2).pdf']);
    assert.equal(readPdf(path.join(desktop, 'short-labels (2).pdf')).fields.city, 'Paris');
    const [saved] = await call(app, 'list_saved_forms', { profileId });
    assert.equal(saved.version_no, 3, 'one version for the double click');
  });

  test('"Signature" opens the sign pad with the signature in hand, ready to place', async () => {
    // Clicked where a person sees it: in the middle of the window, not under the tab bar that stays on top.
    await app.execute(() => document.querySelector('#review [data-pad="signature"]').scrollIntoView({ block: 'center' }));
    await app.click('#review [data-pad="signature"]');
    await waitFor(app, '.sign-pad', 30000);
    const hand = await app.execute(() => ({
      hint: document.querySelector('.sign-pad').innerText.includes('Click on the form to place the image'),
      stamp: document.querySelector('.sign-pad [data-stamp="signature"]').style.border,
      pen: document.querySelector('.sign-pad [data-tool="pen"]').style.border,
    }));
    assert.equal(hand.hint, true);
    assert.match(hand.stamp, /^2px solid rgb\(15, 118, 110\)$/, 'the signature is the stamp in hand');
    assert.doesNotMatch(hand.pen, /rgb\(15, 118, 110\)/, 'the pen is not');
    await shot(app, 'one-at-a-time-signature-in-hand');
    await app.execute(() => [...document.querySelectorAll('.sign-pad button')].find((b) => b.textContent.trim() === 'Cancel').click());
    await waitGone(app, '.sign-pad');
  });

  test('a double click on the sign pad’s "Done" saves one signed copy', async () => {
    await app.execute(() => document.querySelector('#review [data-pad="pen"]').scrollIntoView({ block: 'center' }));
    await app.click('#review [data-pad="pen"]');
    await waitFor(app, '.sign-pad-ink', 30000);
    await eventually(() => app.execute(() => document.querySelector('.sign-pad-page')?.width > 0), 'the page to render', 30000);
    await strokeOn(app, '.sign-pad-ink', [[100, 500], [300, 520]]);
    const before = desktopFiles(world.sandbox.home);
    const at = await app.execute(() => {
      const r = document.querySelector('.sign-pad [data-action="done"]').getBoundingClientRect();
      return [Math.round(r.left + r.width / 2), Math.round(r.top + r.height / 2)];
    });
    await app.pointer([
      { type: 'pointerMove', x: at[0], y: at[1] },
      { type: 'pointerDown', button: 0 },
      { type: 'pointerUp', button: 0 },
      { type: 'pointerDown', button: 0 },
      { type: 'pointerUp', button: 0 },
    ]);
    await waitForText(app, '#forms-status', 'Signed / annotated — flattened into the PDF and saved to your Desktop as short-labels-signed.pdf.', 60000);
    await sleep(1500);
    assert.deepEqual(desktopFiles(world.sandbox.home).filter((name) => !before.includes(name)), ['short-labels-signed.pdf']);
    // The signed copy is a document of its own: the review of the form it came from is gone.
    assert.equal(await exists(app, '#review'), false);
  });

  test('a new form is shown from its first page', async () => {
    await bring(app, forms['hundred-fields']);
    await waitFor(app, '#review', 30000);
    await eventually(async () => (await livePage(app)) === 'Page 1 / 4', 'page 1 of the long form', 30000);
    await app.execute(() => [...document.querySelectorAll('.form-canvas button')].find((b) => b.textContent.trim() === 'Next ›').click());
    await eventually(async () => (await livePage(app)) === 'Page 2 / 4', 'page 2', 30000);
    await bring(app, forms['hundred-fields']);
    await eventually(async () => (await call(app, 'list_saved_forms', { profileId })).some((s) => s.name === 'hundred-fields.pdf' && s.version_no === 2), 'the second fill');
    await eventually(async () => (await livePage(app)) === 'Page 1 / 4', 'the new form on its first page', 30000);
    await waitFor(app, '.form-canvas input[data-field="q1"]', 30000);
  });

  test('choosing another profile leaves nothing of the first one’s form or open vault edit', async () => {
    // An edit left open in Ada's vault, and a form under review.
    await app.click('#tab-setup');
    await app.execute(() => document.querySelector('#vault-table tr[data-key="city"] button.edit').click());
    await waitFor(app, '.edit-value');
    await erase(app, '.edit-value');
    await app.type('.edit-value', 'Typed for Ada');
    await app.type('#new-key', 'half_typed');

    await addProfile(app, 'Grace');
    assert.equal(await exists(app, '.edit-value'), false, 'the open edit went with Ada');
    assert.equal(await app.execute(() => document.querySelector('#new-key').value), '');
    await app.click('#tab-forms');
    await waitForText(app, '#forms h2', '3 · CHOOSE A FORM TO FILL');
    assert.equal(await exists(app, '#review'), false);
    assert.equal(await exists(app, '#forms-status'), false);
    await shot(app, 'one-at-a-time-other-profile');
    const [grace] = (await call(app, 'list_profiles')).filter((p) => p.name === 'Grace');
    assert.deepEqual(await call(app, 'list_saved_forms', { profileId: grace.id }), []);
    assert.deepEqual(await call(app, 'list_data_points', { profileId: grace.id }), []);
    const ada = await call(app, 'list_data_points', { profileId });
    assert.equal(ada.find((p) => p.key === 'city')?.value, 'London', 'the open edit was never saved');

    // Back to Ada: her form is not brought back into Grace's place, and nothing else was written.
    await app.click('#tab-setup');
    await chooseProfile(app, 'Ada');
    await app.click('#tab-forms');
    await waitForText(app, '#forms h2', '3 · CHOOSE A FORM TO FILL');
    assert.equal(await textOf(app, '#error-line'), '');
  });
});
