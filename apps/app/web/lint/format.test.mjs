// The web project's formatter as its two scripts run it, on a small project of its own: a check that reads no
// settings, or that looks into (or past) the wrong folders, would pass or fail any tree alike.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { copyFileSync, existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before, test } from 'node:test';

const web = dirname(dirname(fileURLToPath(import.meta.url)));
const { scripts } = JSON.parse(readFileSync(join(web, 'package.json'), 'utf8'));
const bin = join(web, 'node_modules', '.bin');

// Already as the settings print it: single quotes, a line of 100 characters kept whole, a trailing comma.
const styled =
  "export const pick = (names: string[], start: string): string => names.find((n) => n.startsWith(start)) ?? '';\n" +
  'export const labels = [\n' +
  "  'a label long enough that the list cannot stay on one line of the width',\n" +
  "  'and a second one that keeps it on lines of its own',\n" +
  '];\n';
const messy = 'export const x = {a:1,b:"two"}\n';
const formatted = "export const x = { a: 1, b: 'two' };\n";

// Files the formatter leaves alone, each as untidy as `messy`.
const leftAlone = [
  'dist/index.js',
  'test-fixtures/writer.mjs',
  'lint/node_modules/tool/index.js',
  'node_modules/lib/index.js',
];
const lockfile = '{"name":"x","lockfileVersion":3,"packages":{"":{"name":"x"}}}\n';

let root;

const run = (script) => {
  const done = spawnSync('sh', ['-c', scripts[script]], {
    cwd: root,
    encoding: 'utf8',
    env: { ...process.env, PATH: `${bin}:${process.env.PATH}` },
  });
  return { status: done.status, output: `${done.stdout}${done.stderr}` };
};

before(() => {
  assert.ok(
    existsSync(join(bin, 'prettier')),
    'Prettier is not installed in apps/app/web: run scripts/setup, or npm ci there',
  );
  root = mkdtempSync(join(tmpdir(), 'vtn-format-'));
  for (const name of ['.prettierrc.json', '.prettierignore']) copyFileSync(join(web, name), join(root, name));
  const files = { 'src/styled.ts': styled, 'src/messy.ts': messy, 'package-lock.json': lockfile };
  for (const name of leftAlone) files[name] = messy;
  for (const [name, text] of Object.entries(files)) {
    mkdirSync(dirname(join(root, name)), { recursive: true });
    writeFileSync(join(root, name), text);
  }
});

after(() => rmSync(root, { recursive: true, force: true }));

test('the check fails on an untidy source file and names it alone', () => {
  const { status, output } = run('format:check');
  assert.notEqual(status, 0);
  assert.match(output, /src\/messy\.ts/);
  for (const name of ['src/styled.ts', 'package-lock.json', ...leftAlone])
    assert.ok(!output.includes(name), `${name} is left alone`);
});

test('formatting tidies the source file, touches nothing else, and the check then passes', () => {
  assert.equal(run('format').status, 0);
  assert.equal(readFileSync(join(root, 'src/messy.ts'), 'utf8'), formatted);
  assert.equal(readFileSync(join(root, 'src/styled.ts'), 'utf8'), styled);
  assert.equal(readFileSync(join(root, 'package-lock.json'), 'utf8'), lockfile);
  for (const name of leftAlone) assert.equal(readFileSync(join(root, name), 'utf8'), messy, name);
  const { status, output } = run('format:check');
  assert.equal(status, 0, output);
});
