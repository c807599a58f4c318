// The vault and backup sections in the real window: data points added, edited and removed, image data points,
// awkward input, and a backup exported as a download and imported into another profile.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import {
  addProfile, erase, ENTER, ESCAPE, exists, shot, startOnLockScreen, textOf, unlockWith, waitFor, waitForText, waitGone,
} from './ui.mjs';
import { call, eventually, makeWorld } from './veltrane.mjs';

const row = (key) => `#vault-table tr[data-key=${JSON.stringify(key)}]`;
const cells = (app, key) =>
  app.execute((s) => [...(document.querySelector(s)?.querySelectorAll('td') ?? [])].map((td) => td.innerText.trim()), row(key));

describe('vault and backup', () => {
  let world;
  let app;
  let profileId;
  const fixtures = {};
  const stored = async () => Object.fromEntries((await call(app, 'list_data_points', { profileId })).map((p) => [p.key, p.value]));

  before(async () => {
    world = await makeWorld();
    const folder = world.dataDir('fixtures');
    fs.mkdirSync(folder);
    fixtures.signature = path.join(folder, 'signature.png');
    execFileSync('convert', ['-size', '120x40', 'xc:white', '-fill', 'navy', '-draw', 'line 5,30 115,8', fixtures.signature]);
    // a second file: choosing the very same file again would not be a change
    fixtures.signature2 = path.join(folder, 'signature-2.png');
    fs.copyFileSync(fixtures.signature, fixtures.signature2);
    fixtures.notBackup = path.join(folder, 'holiday.vtnvault');
    fs.writeFileSync(fixtures.notBackup, 'these are my holiday notes, not a backup');
    app = await startOnLockScreen(world, world.dataDir('vault'));
    await unlockWith(app, 'copper kettle 42');
    await addProfile(app, 'Ada');
    profileId = (await call(app, 'list_profiles'))[0].id;
  });
  after(async () => {
    await app?.stop();
    world?.remove();
  });

  test('a data point is added with its key trimmed and its value as typed, edited (trimmed) and removed', async () => {
    await app.type('#new-key', '  full_name ');
    await app.type('#new-value', ' Ada Lovelace ' + ENTER);
    await waitFor(app, row('full_name'));
    assert.deepEqual((await cells(app, 'full_name')).slice(0, 2), ['full_name', 'Ada Lovelace']);
    assert.equal((await stored()).full_name, ' Ada Lovelace ');
    assert.equal(await app.execute(() => document.querySelector('#new-key').value + document.querySelector('#new-value').value), '');

    await app.click(`${row('full_name')} .edit`);
    await waitFor(app, `${row('full_name')} .edit-value`);
    await erase(app, `${row('full_name')} .edit-value`);
    await app.type(`${row('full_name')} .edit-value`, '  Ada King  ' + ENTER);
    await waitGone(app, `${row('full_name')} .edit-value`);
    await eventually(async () => (await stored()).full_name === 'Ada King', 'the edited value, trimmed');

    await app.type('#new-key', 'email');
    await app.type('#new-value', 'ada@example.org');
    await app.click('#add-data-point');
    await waitFor(app, row('email'));
    await app.click(`${row('email')} .remove`);
    await waitGone(app, row('email'));
    assert.equal('email' in (await stored()), false);
  });

  test('an image data point shows as a picture; editing shows its data URL; a blank key stores nothing', async () => {
    await app.type('#image-file', fixtures.signature);
    await eventually(() => app.execute(() => document.querySelector('#image-file').files.length === 1), 'the file chosen');
    assert.equal('signature' in (await stored()), false, 'nothing stored without a key');

    await app.type('#image-key', 'signature');
    await app.type('#image-file', fixtures.signature2);
    await waitFor(app, `${row('signature')} img[alt="signature"]`);
    assert.match((await stored()).signature, /^data:image\/png;base64,/);
    assert.equal(await app.execute(() => document.querySelector('#image-key').value), '');
    assert.equal(await app.execute(() => document.querySelector('#image-file').files.length), 0, 'the file input is reset');
    const shown = await app.execute((s) => {
      const img = document.querySelector(s);
      return { height: img.clientHeight, loaded: img.complete && img.naturalWidth === 120 };
    }, `${row('signature')} img`);
    assert.deepEqual(shown, { height: 40, loaded: true });

    await app.click(`${row('signature')} .edit`);
    await waitFor(app, `${row('signature')} .edit-value`);
    assert.match(await app.execute((s) => document.querySelector(s).value, `${row('signature')} .edit-value`), /^data:image\/png;base64,/);
    await app.type(`${row('signature')} .edit-value`, ESCAPE);
    await waitFor(app, `${row('signature')} img`);
    await shot(app, 'ui-vault');
  });

  test('a photo of several megabytes is stored whole and shown', async () => {
    const photo = path.join(world.dataDir('fixtures'), 'photo.png');
    // noise does not compress: about 6 MB as a PNG
    execFileSync('convert', ['-size', '1400x1400', 'xc:', '+noise', 'Random', photo]);
    assert.ok(fs.statSync(photo).size > 5_000_000);
    await app.type('#image-key', 'profile_photo');
    await app.type('#image-file', photo);
    await waitFor(app, `${row('profile_photo')} img`, 60000);
    const value = (await stored()).profile_photo;
    assert.deepEqual(Buffer.from(value.slice(value.indexOf(',') + 1), 'base64'), fs.readFileSync(photo));
    assert.equal(await app.execute((s) => document.querySelector(s).naturalWidth, `${row('profile_photo')} img`), 1400);
    await app.click(`${row('profile_photo')} .remove`);
    await waitGone(app, row('profile_photo'));
  });

  test('keys with any characters and a large value are shown as typed and kept', async () => {
    const key = '名前 <b>&"x\'';
    const big = 'x'.repeat(300000);
    await call(app, 'upsert_data_point', { profileId, key: 'notes', value: big });
    await app.type('#new-key', key);
    await app.type('#new-value', '<i>not markup</i>' + ENTER);
    await waitForText(app, '#vault-table', '<i>not markup</i>');
    assert.equal(await app.execute(() => document.querySelector('#vault-table i')), null, 'text, never markup');
    assert.ok((await textOf(app, '#vault-table')).includes(key));
    // the new row and the big one came with a reload: the table is whole and the page still answers
    await eventually(async () => (await textOf(app, row('notes'))).length > 1000, 'the large value shown');
    assert.equal((await stored()).notes.length, big.length);
    await app.click(`${row('notes')} .remove`);
    await waitGone(app, row('notes'));
  });

  test('a backup is exported as a download and imported into another profile', async () => {
    const downloads = world.sandbox.dirs.downloads;
    const file = path.join(downloads, 'veltrane-vault.vtnvault');
    const count = (await call(app, 'list_data_points', { profileId })).length;

    await app.type('#backup-passphrase', 'seven77');
    await app.click('#backup-export');
    await waitForText(app, '#backup-status', 'Choose a backup passphrase (8+ characters).');

    await app.type('#backup-passphrase', '8');
    await app.click('#backup-export');
    await waitForText(app, '#backup-status', `Exported ${count} field(s), encrypted. Keep the passphrase safe.`);
    await eventually(() => fs.existsSync(file) && fs.statSync(file).size > 8, 'the backup file in Downloads', 15000);
    assert.equal(fs.readFileSync(file).subarray(0, 8).toString(), 'VTNVLT01');
    assert.deepEqual(fs.readdirSync(downloads), ['veltrane-vault.vtnvault']);
    await shot(app, 'ui-backup-exported');

    await addProfile(app, 'Grace');
    await erase(app, '#backup-passphrase');
    await app.type('#backup-file', file);
    await waitForText(app, '#backup-status', 'Enter the backup passphrase to import.');

    await app.type('#backup-passphrase', 'not the one');
    await app.type('#backup-file', file);
    await waitForText(app, '#backup-status', 'Import failed: wrong passphrase or the file was tampered with');
    await app.type('#backup-file', fixtures.notBackup);
    await waitForText(app, '#backup-status', 'Import failed: wrong passphrase or the file was tampered with');
    await waitForText(app, '#vault-table', 'No data points.');

    await erase(app, '#backup-passphrase');
    await app.type('#backup-passphrase', 'seven778');
    await app.type('#backup-file', file);
    await waitForText(app, '#backup-status', `Imported ${count} field(s).`);
    await waitFor(app, row('full_name'));
    assert.deepEqual((await cells(app, 'full_name')).slice(0, 2), ['full_name', 'Ada King']);
    await waitFor(app, `${row('signature')} img`);
    await shot(app, 'ui-backup-imported');
  });
});
