import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { dirname, join } from 'node:path';
import type { Plugin } from 'vite';

// ONNX Runtime's WebAssembly module (SIMD; it runs single-threaded here) and its loader, copied into the build
// under /ort/ from the same package whose script side the translation chunk bundles, so the two always match and
// nothing is fetched from a CDN.
const ortDist = (): string => dirname(createRequire(import.meta.url).resolve('onnxruntime-web'));

export const ORT_FILES = ['ort-wasm-simd-threaded.mjs', 'ort-wasm-simd-threaded.wasm'];

export function ortAssets(): Plugin {
  return {
    name: 'veltrane-ort-assets',
    apply: 'build',
    generateBundle() {
      for (const name of ORT_FILES) {
        this.emitFile({ type: 'asset', fileName: `ort/${name}`, source: readFileSync(join(ortDist(), name)) });
      }
    },
  };
}
