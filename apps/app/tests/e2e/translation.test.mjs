// Translation in the real window: transformers.js imported on first need, ONNX Runtime's WebAssembly from the
// embedded /ort/ files, and small self-made models (tests/fixtures/make_translation_models.py) read over
// vtnmodel:// from the models folder of the application-data folder.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';

import { makeModels, PAIR_STATUS, translateInPage, UNIVERSAL_STATUS } from './translation.mjs';
import { makeWorld } from './veltrane.mjs';

describe('translation in the window', () => {
  let world;
  let app;
  let translation;

  before(async () => {
    world = await makeWorld();
    translation = path.join(world.sandbox.dirs.data, 'com.orvanta.app', 'models', 'translation');
    app = await world.start(world.dataDir('vault'));
  });

  after(async () => {
    await app?.stop();
    world?.remove();
  });

  // No model exists yet, so any load would have failed with the library's error.
  test('blank text, equal languages and pairs without a model answer without loading anything', async () => {
    const cases = [
      ['   ', 'en', 'hi', { out: '' }],
      ['', 'xx', 'yy', { out: '' }],
      ['  Name ', 'en', 'en', { out: '  Name ' }],
      ['Name', 'en', 'xx', { error: 'no translation path en\u2192xx' }],
      ['Name', 'qq', 'hi', { error: 'no translation path qq\u2192hi' }],
    ];
    for (const [text, from, to, expected] of cases) {
      assert.deepEqual(await translateInPage(app, text, from, to), { ...expected, statuses: [] }, `${from}→${to}`);
    }
  });

  test('a missing model fails with the library error; once the files are there the next call loads them', async () => {
    const missing = await translateInPage(app, 'Name', 'en', 'hi');
    assert.match(missing.error, /not found locally at "vtnmodel:\/\/localhost\/translation\/opus-mt-en-hi\//);
    assert.deepEqual(missing.statuses, [PAIR_STATUS]);

    makeModels(translation);
    assert.deepEqual(await translateInPage(app, 'Name', 'en', 'hi'), { out: 'नाम', statuses: [PAIR_STATUS] });
    // Loaded once: later calls send no status.
    assert.deepEqual(await translateInPage(app, 'Date of birth', 'en', 'hi'), { out: 'तिथि की जन्म', statuses: [] });

    // Why ONNX Runtime runs single-threaded here: the page has no cross-origin isolation, hence no shared memory.
    const runtime = await app.evaluate(async () => {
      const wasm = await fetch('/ort/ort-wasm-simd-threaded.wasm');
      return {
        isolated: globalThis.crossOriginIsolated,
        shared: typeof SharedArrayBuffer,
        wasm: [wasm.status, wasm.headers.get('content-type'), (await wasm.arrayBuffer()).byteLength > 1e6],
      };
    });
    assert.deepEqual(runtime, { isolated: false, shared: 'undefined', wasm: [200, 'application/wasm', true] });
  });

  test('other pairs go through the universal model, loaded once, with the FLORES codes deciding the output', async () => {
    assert.deepEqual(await translateInPage(app, 'नाम पता', 'hi', 'mr'), { out: 'नाव पत्ता', statuses: [UNIVERSAL_STATUS] });
    assert.deepEqual(await translateInPage(app, 'नाम शहर', 'hi', 'gu'), { out: 'નામ શહેર', statuses: [] });
    assert.deepEqual(await translateInPage(app, 'पता', 'hi', 'mr'), { out: 'पत्ता', statuses: [] });
  });

  test('a model with a broken config or weights fails with the library error and the others keep working', async () => {
    const copy = (name) => {
      const dir = path.join(translation, name);
      fs.cpSync(path.join(translation, 'opus-mt-en-hi'), dir, { recursive: true });
      return dir;
    };
    fs.writeFileSync(path.join(copy('opus-mt-en-es'), 'config.json'), '{"model_type": "marian",');
    const weights = path.join(copy('opus-mt-en-fr'), 'onnx', 'decoder_model_merged_quantized.onnx');
    fs.truncateSync(weights, Math.floor(fs.statSync(weights).size / 2));

    const brokenConfig = await translateInPage(app, 'Name', 'en', 'es');
    assert.match(brokenConfig.error, /JSON/);
    const brokenWeights = await translateInPage(app, 'Name', 'en', 'fr');
    // ONNX Runtime's WebAssembly build does not always hand over its detail ("protobuf parsing failed"): some
    // runs end the text after "ERROR_MESSAGE: ". The session failing to be made is what every run reports.
    assert.match(brokenWeights.error, /^Can't create a session\b/);

    assert.deepEqual(await translateInPage(app, 'City', 'en', 'hi'), { out: 'शहर', statuses: [] });
    // Mended on disk: the failed pair loads on its next call.
    fs.copyFileSync(path.join(translation, 'opus-mt-en-hi', 'config.json'), path.join(translation, 'opus-mt-en-es', 'config.json'));
    assert.deepEqual(await translateInPage(app, 'Name', 'en', 'es'), { out: 'नाम', statuses: [PAIR_STATUS] });
  });

  test('a very long text is cut to the model’s input limit and still comes back', async () => {
    const got = await translateInPage(app, 'Name '.repeat(3000), 'en', 'hi');
    const words = got.out.split(' ');
    assert.ok(words.length > 100 && words.length < 512, `${words.length} words`);
    assert.ok(words.every((w) => w === 'नाम'));
  });
});
