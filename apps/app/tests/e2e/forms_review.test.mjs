// The review after a fill: the whole form shown in the fill language by the on-device model (labels and
// worded values only; dates and numbers never leave for the model), and back to the original.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { bring, openFormsTab, pdfFixtures } from './forms.mjs';
import { makeModels } from './translation.mjs';
import { choose, exists, shot, textOf, waitFor, waitForText } from './ui.mjs';
import { makeWorld } from './veltrane.mjs';

describe('the form review', () => {
  let world;
  let app;
  let forms;
  before(async () => {
    world = await makeWorld();
    fs.mkdirSync(path.join(world.sandbox.home, 'Desktop'));
    makeModels(path.join(world.sandbox.dirs.data, 'com.orvanta.app', 'models', 'translation'));
    forms = pdfFixtures(world.dataDir('fixtures'), 'short-labels');
    ({ app } = await openFormsTab(world, world.dataDir('vault'), {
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
    await shot(app, 'forms-review-translated');

    await app.click('#review-original');
    assert.equal(await exists(app, '.translated-label'), false);
    assert.equal(await exists(app, '#translation-status'), false);
  });
});
