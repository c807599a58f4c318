// The interface's shell in the real window: the lock screen, profiles, the interface language and its
// direction across a restart, locking, and removing a profile with the lock passphrase.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import {
  addProfile, erase, choose, chooseProfile, chosenPill, ENTER, exists, pillNames, shot, startOnLockScreen, textOf, unlockWith,
  waitFor, waitForText, waitGone,
} from './ui.mjs';
import { call, eventually, makeWorld } from './veltrane.mjs';

const PASSPHRASE = 'copper kettle 42';
const WRONG = 'Incorrect passphrase — nothing was deleted.';

describe('lock screen, profiles and languages', () => {
  let world;
  let app;
  let dataDir;
  before(async () => {
    world = await makeWorld();
    dataDir = world.dataDir('vault');
  });
  after(async () => {
    await app?.stop();
    world?.remove();
  });

  test('first start: a too-short passphrase is refused with the backend text, then one is set', async () => {
    app = await startOnLockScreen(world, dataDir);
    assert.equal(await textOf(app, '#lock-submit'), 'Set passphrase & continue');
    assert.equal(await textOf(app, '#lock-title'), 'Set a passphrase to protect your vault.');
    assert.equal(await app.execute(() => document.activeElement?.id), 'lock-input', 'ready for typing');
    await shot(app, 'ui-lock-first-start');

    await app.type('#lock-input', 'abcde');
    await app.click('#lock-submit');
    await waitForText(app, '#lock-error', 'Passphrase must be at least 6 characters.');
    assert.equal(await exists(app, '#tab-setup'), false, 'still locked');
    assert.equal(await app.execute(() => document.querySelector('#lock-input').value), 'abcde', 'the input keeps its text');
    await shot(app, 'ui-lock-too-short');

    await unlockWith(app, PASSPHRASE);
    assert.match(await textOf(app, 'h1'), /Veltrane/);
  });

  test('the forms and past tabs wait for a profile; a new profile is chosen at once with its empty vault', async () => {
    for (const tab of ['forms', 'history']) {
      assert.equal(await app.execute((id) => document.querySelector(id).disabled, `#tab-${tab}`), true, tab);
    }
    assert.equal(await textOf(app, '#profile-pills'), 'No profiles yet.');
    await app.execute(() => document.querySelector('#tab-forms').click());
    assert.equal(await app.execute(() => document.querySelector('#tab-setup').getAttribute('aria-selected')), 'true');

    await addProfile(app, 'Ada');
    await waitForText(app, '#vault-table', 'No data points. Add one (key = ontology key, e.g. full_name).');
    await app.type('#new-profile', 'Grace');
    await app.click('#add-profile');
    await eventually(async () => (await chosenPill(app)) === 'Grace', 'Grace to be chosen');
    assert.deepEqual(await pillNames(app), ['Ada', 'Grace']);
    assert.equal(await app.execute(() => document.querySelector('#new-profile').value), '');
    assert.equal(await app.execute(() => document.querySelector('#tab-forms').disabled), false);
    await waitForText(app, '#vault', '2 · VAULT — GRACE (ENCRYPTED AT REST)');
    await shot(app, 'ui-profiles');
  });

  test('the fill language is stored with the chosen profile and comes back with it', async () => {
    const nativeOf = async (name) => {
      const profile = (await call(app, 'list_profiles')).find((p) => p.name === name);
      return (await call(app, 'list_data_points', { profileId: profile.id })).find((p) => p.key === 'native_language')?.value;
    };
    const fillLang = () => app.execute(() => document.querySelector('#baselang').value);
    await choose(app, '#baselang', 'hi');
    await eventually(async () => (await nativeOf('Grace')) === 'hi', 'Grace to keep Hindi');
    await chooseProfile(app, 'Ada');
    assert.equal(await fillLang(), 'hi', 'a profile without one leaves the choice as it is');
    assert.equal(await nativeOf('Ada'), undefined);
    await choose(app, '#baselang', 'fr');
    await eventually(async () => (await nativeOf('Ada')) === 'fr', 'Ada to keep French');
    await chooseProfile(app, 'Grace');
    await eventually(async () => (await fillLang()) === 'hi', 'Hindi with Grace');
    assert.equal(await textOf(app, '#baselang option:checked'), 'Hindi');
  });

  test('Arabic turns the page right-to-left, and it still is after a restart', async () => {
    await choose(app, '#uilang', 'ar');
    await eventually(() => app.execute(() => document.documentElement.dir === 'rtl' && document.documentElement.lang === 'ar'), 'rtl');
    assert.equal(await textOf(app, '#tab-setup'), '1 · الملف الشخصي والخزنة');
    assert.equal(await textOf(app, '#lock-now'), '🔒 قفل');
    await shot(app, 'ui-arabic-main');

    await app.stop();
    app = await startOnLockScreen(world, dataDir);
    assert.equal(await app.execute(() => document.documentElement.dir), 'rtl', 'right-to-left from the first paint');
    assert.equal(await app.execute(() => document.querySelector('#uilang-lock').value), 'ar');
    // until the lock status answers, the screen offers to set a passphrase
    await waitForText(app, '#lock-title', 'أدخل عبارة المرور لفتح القفل.');
    assert.equal(await textOf(app, '#lock-submit'), 'فتح القفل');
    await shot(app, 'ui-arabic-lock');
    await choose(app, '#uilang-lock', 'en');
    await eventually(() => app.execute(() => document.documentElement.dir === 'ltr'), 'ltr again');
    assert.equal(await textOf(app, '#lock-title'), 'Enter your passphrase to unlock.');
  });

  test('Lock, then the same passphrase unlocks with no profile chosen', async () => {
    await unlockWith(app, PASSPHRASE);
    await chooseProfile(app, 'Ada');
    await app.click('#lock-now');
    await waitFor(app, '#lock-input');
    assert.equal(await textOf(app, '#lock-submit'), 'Unlock');
    await app.type('#lock-input', 'not the passphrase' + ENTER);
    await waitForText(app, '#lock-error', 'Incorrect passphrase.');
    await unlockWith(app, PASSPHRASE);
    assert.equal(await chosenPill(app), null);
    assert.equal(await exists(app, '#vault'), false);
  });

  test('removing a profile takes the lock passphrase; a blank or wrong one shows the one message', async () => {
    await chooseProfile(app, 'Ada');
    await app.click('#remove-profile');
    await waitFor(app, '#remove-confirm');
    assert.match(await textOf(app, '#remove-confirm'), /Permanently delete “Ada” and every detail and saved form under it\?/);
    assert.equal(await app.execute(() => document.querySelector('#remove-yes').disabled), true, 'blank: the button is disabled');

    await app.type('#remove-passphrase', '   ' + ENTER);
    await waitForText(app, '#remove-error', WRONG);
    await shot(app, 'ui-remove-blank');

    // another profile hides the confirmation; coming back shows it with the passphrase still typed
    await chooseProfile(app, 'Grace');
    assert.equal(await exists(app, '#remove-confirm'), false);
    await chooseProfile(app, 'Ada');
    await waitFor(app, '#remove-confirm');
    assert.equal(await app.execute(() => document.querySelector('#remove-passphrase').value), '   ');

    await erase(app, '#remove-passphrase');
    await app.type('#remove-passphrase', 'wrong passphrase');
    assert.equal(await exists(app, '#remove-error'), false, 'typing clears the error');
    await app.click('#remove-yes');
    await waitForText(app, '#remove-error', WRONG);
    assert.deepEqual(await pillNames(app), ['Ada', 'Grace'], 'still listed');

    await erase(app, '#remove-passphrase');
    await app.type('#remove-passphrase', PASSPHRASE);
    await app.click('#remove-yes');
    await eventually(async () => (await pillNames(app)).join() === 'Grace', 'Ada to be removed');
    assert.equal(await chosenPill(app), null);
    await waitGone(app, '#vault');
    await shot(app, 'ui-removed');
  });

  test('a profile that could not be created is never chosen', async () => {
    await chooseProfile(app, 'Grace');
    // the backend locks behind the page's back, so the create is refused
    await call(app, 'lock_app');
    await app.type('#new-profile', 'Hopper' + ENTER);
    await waitForText(app, '#error-line', 'locked — unlock the app first (click to dismiss)');
    assert.deepEqual(await pillNames(app), ['Grace']);
    assert.equal(await chosenPill(app), 'Grace');
    await call(app, 'unlock', { passphrase: PASSPHRASE });
  });
});
