import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { dirname, join } from 'node:path';
import type { Plugin } from 'vite';

// The recogniser's worker, its LSTM-only engine (with and without SIMD, WebAssembly inlined) and the English
// data, copied into the build under /tesseract/ so that the program embeds them: nothing is fetched from a CDN.
const require = createRequire(import.meta.url);
const packageDir = (name: string): string => dirname(require.resolve(`${name}/package.json`));

export function tesseractAssets(): Plugin {
  const files: Array<[string, string]> = [
    ['worker.min.js', join(packageDir('tesseract.js'), 'dist', 'worker.min.js')],
    ['tesseract-core-simd-lstm.wasm.js', join(packageDir('tesseract.js-core'), 'tesseract-core-simd-lstm.wasm.js')],
    ['tesseract-core-lstm.wasm.js', join(packageDir('tesseract.js-core'), 'tesseract-core-lstm.wasm.js')],
    // The integer "best" models: what the library itself picks for the LSTM-only engine.
    ['eng.traineddata.gz', join(packageDir('@tesseract.js-data/eng'), '4.0.0_best_int', 'eng.traineddata.gz')],
  ];
  return {
    name: 'veltrane-tesseract-assets',
    apply: 'build',
    generateBundle() {
      for (const [name, source] of files) {
        this.emitFile({ type: 'asset', fileName: `tesseract/${name}`, source: readFileSync(source) });
      }
    },
  };
}
