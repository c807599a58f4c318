// The lint rules on a small project of their own: a rule that silently stops firing (an import resolver that no
// longer finds .ts files, say) would otherwise look exactly like clean code.
import { ESLint } from 'eslint';
import assert from 'node:assert/strict';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { after, before, test } from 'node:test';
import { ENGINE_LOADER, WORKER_ENTRIES, webLint } from './rules.mjs';

const files = {
  'tsconfig.json': JSON.stringify({
    compilerOptions: { target: 'ES2022', module: 'ESNext', moduleResolution: 'bundler', strict: true, noEmit: true },
    include: ['src'],
  }),
  'src/ipc.ts': 'export async function invoke(name: string): Promise<string> {\n  throw `no ${name}`;\n}\n',
  'src/ui/view.ts': "import { invoke } from '../ipc';\nexport const view = (): Promise<string> => invoke('x');\n",
  'src/ui/stale.ts':
    "import { useCallback, useState } from 'react';\nexport function useStale(n: number) {\n  const [v, setV] = useState(0);\n  return [v, useCallback(() => setV(n), [])] as const;\n}\n",
  'src/ui/conditional.ts':
    "import { useState } from 'react';\nexport function useMaybe(on: boolean) {\n  if (on) useState(0);\n}\n",
  'src/engine/use-param.ts':
    'export const run = async (use: () => Promise<void>) => {\n  try {\n    await use();\n  } finally {\n    void 0;\n  }\n};\n',
  'src/engine/clean.ts':
    "export type Call = (name: string) => Promise<unknown>;\nexport const run = async (call: Call) => await call('x');\n",
  'src/engine/uses-react.ts': "import { useState } from 'react';\nexport const s = useState;\n",
  'src/engine/uses-ui.ts': "import { view } from '../ui/view';\nexport const v = view;\n",
  'src/engine/uses-ipc.ts': "import { invoke } from '../ipc';\nexport const i = invoke;\n",
  'src/engine/cycle-a.ts': "import { b } from './cycle-b';\nexport const a = (): number => b() + 1;\n",
  'src/engine/cycle-b.ts': "import { a } from './cycle-a';\nexport const b = (): number => a();\n",
  'src/engine/throws.ts': "export function f(): never {\n  throw 'text';\n}\n",
  'src/engine/stand-in.test.ts':
    'export const call = async (name: string): Promise<never> => {\n  throw `no ${name}`;\n};\n',
  'src/engine/floating.ts':
    'export function g(p: Promise<void>): void {\n  p;\n  void p.then(() => {});\n  p.then(() => {});\n}\n',
  'src/engine/any.ts': 'export function h(x: any): string {\n  return `${x}`;\n}\n',
  'src/engine/pdf/index.ts':
    "import { PDFDocument } from 'pdf-lib';\nexport type Doc = { pages: number };\nexport const lib = PDFDocument;\n",
  // The loader loads the engine's parts, not their libraries, and only lazily.
  [ENGINE_LOADER]:
    "import type { Doc } from '../engine/pdf';\nimport { lib } from '../engine/pdf';\nexport const pdfEngine = () => import('../engine/pdf');\n" +
    "export const pdfLib = () => import('pdf-lib');\nexport type { Doc };\nexport const l = lib;\n",
  'src/ui/reads-types.ts':
    "import type { Doc } from '../engine/pdf';\nimport type { PDFFont } from 'pdf-lib';\nexport type Font = PDFFont;\nexport const pages = (d: Doc): number => d.pages;\n",
  'src/ui/heavy.test.ts': "import { lib } from '../engine/pdf';\nexport const l = lib;\n",
  ...Object.fromEntries(
    WORKER_ENTRIES.map((entry) => [
      entry,
      "import { lib } from '../engine/pdf';\nexport const l = lib;\nexport const office = () => import('../engine/office');\n",
    ]),
  ),
  // Beside the worker's own modules, another module is held to the interface's rule.
  'src/engine-worker/client.ts': "export const office = () => import('../engine/office');\n",
};

// How the interface may reach a module: by a value import, or by a loading import() outside the loader.
const reached = [
  ['../engine/pdf', 'heavy'],
  ['../../engine/pdf/form-view', 'heavy'],
  ['../engine/pdfjs', 'heavy'],
  ['../engine/office', 'heavy'],
  ['../engine/ocr/worker', 'heavy'],
  ['./engine/identity', 'heavy'],
  ['../engine/fonts.ts', 'heavy'],
  ['../engine/appearance', 'heavy'],
  ['./engine/automation', 'heavy'],
  ['pdf-lib', 'heavy'],
  ['pdfjs-dist/legacy/build/pdf.mjs', 'heavy'],
  ['tesseract.js', 'heavy'],
  ['@huggingface/transformers', 'heavy'],
  ['fast-xml-parser', 'heavy'],
  ['@zxing/library', 'heavy'],
  ['../engine/translate', 'light'],
  ['../engine/languages', 'light'],
  ['../engine/pdf-bytes', 'light'],
  ['pdf-lib/es/api/StandardFonts', 'light'],
  ['react', 'light'],
];
const named = (source) => source.replace(/^[./]+/, '').replace(/[^\w]+/g, '-');
for (const [source] of reached) {
  files[`src/ui/value-${named(source)}.ts`] = `import { x } from '${source}';\nexport const y = x;\n`;
  files[`src/ui/loads-${named(source)}.ts`] = `export const load = () => import('${source}');\n`;
}

let root;
let byFile;

before(async () => {
  root = mkdtempSync(join(tmpdir(), 'vtn-lint-'));
  for (const [name, text] of Object.entries(files)) {
    mkdirSync(dirname(join(root, name)), { recursive: true });
    writeFileSync(join(root, name), text);
  }
  const eslint = new ESLint({ cwd: root, overrideConfigFile: true, overrideConfig: webLint(root) });
  const results = await eslint.lintFiles(['.']);
  byFile = new Map(
    results.map((r) => [r.filePath.slice(root.length + 1), r.messages.map((m) => m.ruleId ?? m.message)]),
  );
});

after(() => rmSync(root, { recursive: true, force: true }));

const cases = [
  ['src/engine/clean.ts', []],
  ['src/ui/view.ts', []],
  // ipc.ts rejects with the backend's text as a string.
  ['src/ipc.ts', []],
  ['src/ui/stale.ts', ['react-hooks/exhaustive-deps']],
  ['src/ui/conditional.ts', ['react-hooks/rules-of-hooks']],
  // A callback named `use` in the engine is no hook.
  ['src/engine/use-param.ts', []],
  ['src/engine/uses-react.ts', ['no-restricted-imports']],
  ['src/engine/uses-ui.ts', ['no-restricted-imports']],
  ['src/engine/uses-ipc.ts', ['no-restricted-imports']],
  ['src/engine/cycle-a.ts', ['import-x/no-cycle']],
  ['src/engine/cycle-b.ts', ['import-x/no-cycle']],
  ['src/engine/throws.ts', ['no-throw-literal']],
  // A test's stand-in for the command call rejects as the real one does.
  ['src/engine/stand-in.test.ts', []],
  ['src/engine/floating.ts', ['@typescript-eslint/no-floating-promises', '@typescript-eslint/no-floating-promises']],
  ['src/engine/any.ts', ['@typescript-eslint/no-explicit-any']],
  // The engine takes its libraries as it likes; outside it, types are free and the loader alone loads.
  ['src/engine/pdf/index.ts', []],
  [ENGINE_LOADER, ['@typescript-eslint/no-restricted-imports', 'no-restricted-syntax']],
  ['src/ui/reads-types.ts', []],
  ['src/ui/heavy.test.ts', []],
  ...WORKER_ENTRIES.map((entry) => [entry, []]),
  ['src/engine-worker/client.ts', ['no-restricted-syntax']],
  ...reached.flatMap(([source, weight]) => [
    [`src/ui/value-${named(source)}.ts`, weight === 'heavy' ? ['@typescript-eslint/no-restricted-imports'] : []],
    [`src/ui/loads-${named(source)}.ts`, weight === 'heavy' ? ['no-restricted-syntax'] : []],
  ]),
];

for (const [file, rules] of cases) {
  test(`${file}: ${rules.length ? rules.join(', ') : 'clean'}`, () => {
    assert.deepEqual(byFile.get(file), rules);
  });
}
