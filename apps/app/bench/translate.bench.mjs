// Translation with the self-made test model (tests/fixtures/make_translation_models.py), en→hi:
// - in the real window: the first call (library import, WebAssembly compile, model load) against later calls
//   of the cached pipeline (goal: a later call at most 1/10 of the first);
// - the same model and text through the same library on onnxruntime-node in this process, single-threaded like
//   the window: the window's inference time against it (goal: at most 3×).
//   APP_BINARY=build/apps/app/app node apps/app/bench/translate.bench.mjs
import fs from 'node:fs';
import path from 'node:path';
import { performance } from 'node:perf_hooks';

import { makeModels } from '../tests/e2e/translation.mjs';
import { benchWindow } from './window.mjs';

const ROUNDS = 40;
const BATCH = 5;
const TEXT = 'Name Date of birth City Address Name of City Date of birth';
const EXPECTED = 'नाम तिथि की जन्म शहर पता नाम की शहर तिथि की जन्म';
const WEB_DIR = new URL('../web/', import.meta.url).pathname;

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const ms = (value) => `${value.toFixed(2)} ms`;

// The Node side: the same library on onnxruntime-node, one thread like the window.
async function nodeTranslator(models) {
  const library = await import(path.join(WEB_DIR, 'node_modules/@huggingface/transformers/dist/transformers.node.mjs'));
  library.env.allowRemoteModels = false;
  library.env.localModelPath = `${models}/`;
  library.env.useFSCache = false;
  const translator = await library.pipeline('translation', 'opus-mt-en-hi', {
    dtype: 'q8',
    session_options: { intraOpNumThreads: 1, interOpNumThreads: 1 },
  });
  return async (count) => {
    const runs = [];
    for (let i = 0; i < count; ++i) {
      const start = performance.now();
      const [{ translation_text: out }] = await translator(TEXT);
      runs.push({ out, ms: performance.now() - start });
    }
    return runs;
  };
}

// `count` translations in the page, each timed there.
const windowCalls = (app, count) =>
  app.evaluate(
    async (text, count) => {
      const { translate } = await window.veltraneEngine();
      const runs = [];
      for (let i = 0; i < count; ++i) {
        const start = performance.now();
        const out = await translate.translateText(text, 'en', 'hi');
        runs.push({ out, ms: performance.now() - start });
      }
      return runs;
    },
    TEXT,
    count,
  );

const bench = await benchWindow('translate');
let app;
const root = fs.mkdtempSync(path.join(fs.realpathSync(process.env.TMPDIR ?? '/tmp'), 'veltrane-translate-models-'));
try {
  makeModels(root);
  const inNode = await nodeTranslator(root);
  await inNode(3);
  fs.cpSync(root, path.join(bench.sandbox.dirs.data, 'com.orvanta.app', 'models', 'translation'), { recursive: true });
  app = await bench.start({ scriptTimeoutMs: 300000 });
  const [first] = await windowCalls(app, 1);
  // Interleaved, so that a busy machine weighs on both sides alike.
  const window = { first, later: [] };
  const node = { later: [] };
  for (let round = 0; round < ROUNDS / BATCH; ++round) {
    window.later.push(...(await windowCalls(app, BATCH)));
    node.later.push(...(await inNode(BATCH)));
  }
  for (const { out } of [window.first, ...window.later, ...node.later]) {
    if (out !== EXPECTED) throw new Error(`translated to ${JSON.stringify(out)}, not ${JSON.stringify(EXPECTED)}`);
  }
  const cached = median(window.later.map((r) => r.ms));
  const nodeCached = median(node.later.map((r) => r.ms));
  console.log(`translateText en→hi, test model, ${TEXT.split(' ').length} words, median of ${ROUNDS} later calls`);
  console.log(`  window, first call (import, WebAssembly, model load): ${ms(window.first.ms)}`);
  console.log(`  window, later call (cached pipeline):                 ${ms(cached)} = ${(cached / window.first.ms).toFixed(3)} of the first (goal ≤ 0.100)`);
  console.log(`  Node, onnxruntime-node, one thread:                   ${ms(nodeCached)}`);
  console.log(`  window inference against onnxruntime-node: ${(cached / nodeCached).toFixed(2)}× (goal ≤ 3×)`);
} finally {
  await app?.stop();
  bench.remove();
  fs.rmSync(root, { recursive: true, force: true });
}
