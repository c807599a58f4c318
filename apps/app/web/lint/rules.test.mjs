// The lint rules on a small project of their own: a rule that silently stops firing (an import resolver that no
// longer finds .ts files, say) would otherwise look exactly like clean code.
import { ESLint } from 'eslint';
import assert from 'node:assert/strict';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { after, before, test } from 'node:test';
import { webLint } from './rules.mjs';

const files = {
  'tsconfig.json': JSON.stringify({
    compilerOptions: { target: 'ES2022', module: 'ESNext', moduleResolution: 'bundler', strict: true, noEmit: true },
    include: ['src'],
  }),
  'src/ipc.ts': "export async function invoke(name: string): Promise<string> {\n  throw `no ${name}`;\n}\n",
  'src/ui/view.ts': "import { invoke } from '../ipc';\nexport const view = (): Promise<string> => invoke('x');\n",
  'src/ui/stale.ts':
    "import { useCallback, useState } from 'react';\nexport function useStale(n: number) {\n  const [v, setV] = useState(0);\n  return [v, useCallback(() => setV(n), [])] as const;\n}\n",
  'src/ui/conditional.ts':
    "import { useState } from 'react';\nexport function useMaybe(on: boolean) {\n  if (on) useState(0);\n}\n",
  'src/engine/use-param.ts': 'export const run = async (use: () => Promise<void>) => {\n  try {\n    await use();\n  } finally {\n    void 0;\n  }\n};\n',
  'src/engine/clean.ts': "export type Call = (name: string) => Promise<unknown>;\nexport const run = async (call: Call) => await call('x');\n",
  'src/engine/uses-react.ts': "import { useState } from 'react';\nexport const s = useState;\n",
  'src/engine/uses-ui.ts': "import { view } from '../ui/view';\nexport const v = view;\n",
  'src/engine/uses-ipc.ts': "import { invoke } from '../ipc';\nexport const i = invoke;\n",
  'src/engine/cycle-a.ts': "import { b } from './cycle-b';\nexport const a = (): number => b() + 1;\n",
  'src/engine/cycle-b.ts': "import { a } from './cycle-a';\nexport const b = (): number => a();\n",
  'src/engine/throws.ts': "export function f(): never {\n  throw 'text';\n}\n",
  'src/engine/stand-in.test.ts': "export const call = async (name: string): Promise<never> => {\n  throw `no ${name}`;\n};\n",
  'src/engine/floating.ts': "export function g(p: Promise<void>): void {\n  p;\n  void p.then(() => {});\n  p.then(() => {});\n}\n",
  'src/engine/any.ts': 'export function h(x: any): string {\n  return `${x}`;\n}\n',
};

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
  byFile = new Map(results.map((r) => [r.filePath.slice(root.length + 1), r.messages.map((m) => m.ruleId ?? m.message)]));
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
];

for (const [file, rules] of cases) {
  test(`${file}: ${rules.length ? rules.join(', ') : 'clean'}`, () => {
    assert.deepEqual(byFile.get(file), rules);
  });
}
