// The hooks that the window tests drive are in the page of a build that asks for them and nowhere in one that
// does not: the build's own page is read as it was built, and the web interface is built again without them.
//   VTN_WEB_DIR=<web dir> VTN_DIST_DIR=<the build's page folder> VTN_AUTOMATION_HOOKS=<ON|OFF> node --test automation_hooks.test.mjs
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { test } from 'node:test';

const { VTN_WEB_DIR: webDir, VTN_DIST_DIR: builtDist, VTN_AUTOMATION_HOOKS: builtSetting } = process.env;
// What only the hooks bring into the page: the hooks' own names and the components they mount.
const MARKS = ['veltraneEngine', 'veltraneScreens', 'automation-mount', 'mountFormCanvas', 'mountSignPad'];

function marksIn(dist) {
  const found = new Set();
  for (const entry of fs.readdirSync(dist, { recursive: true, withFileTypes: true })) {
    if (!entry.isFile() || !/\.(js|html)$/.test(entry.name)) continue;
    const text = fs.readFileSync(path.join(entry.parentPath, entry.name), 'utf8');
    for (const mark of MARKS) if (text.includes(mark)) found.add(mark);
  }
  return [...found].sort();
}

test("the build's page carries the hooks exactly when its setting asks for them", () => {
  assert.deepEqual(marksIn(builtDist), builtSetting === 'ON' ? [...MARKS].sort() : []);
});

test('a build without the setting leaves every hook out of the page', () => {
  const out = fs.mkdtempSync(path.join(os.tmpdir(), 'vtn-release-page-'));
  try {
    const env = { ...process.env, VTN_AUTOMATION_HOOKS: 'OFF' };
    execFileSync('npx', ['vite', 'build', '--outDir', out, '--emptyOutDir', '--logLevel', 'error'], { cwd: webDir, env, stdio: 'pipe' });
    assert.ok(fs.existsSync(path.join(out, 'index.html')), 'the page was built');
    assert.deepEqual(marksIn(out), []);
  } finally {
    fs.rmSync(out, { recursive: true, force: true });
  }
});
