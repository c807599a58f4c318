import { readdirSync, readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { dirname, join } from 'node:path';
import type { Plugin } from 'vite';

// pdf.js's character maps, copied into the build under /pdfjs/cmaps/ so that the program embeds them: without
// them a PDF whose Chinese, Japanese or Korean text uses a font the file does not carry shows and yields no text.
const require = createRequire(import.meta.url);
const cmaps = join(dirname(require.resolve('pdfjs-dist/package.json')), 'cmaps');

export function pdfjsAssets(): Plugin {
  return {
    name: 'veltrane-pdfjs-assets',
    apply: 'build',
    generateBundle() {
      for (const name of readdirSync(cmaps)) {
        if (!name.endsWith('.bcmap')) continue;
        this.emitFile({ type: 'asset', fileName: `pdfjs/cmaps/${name}`, source: readFileSync(join(cmaps, name)) });
      }
    },
  };
}
