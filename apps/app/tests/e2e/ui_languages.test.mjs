// Every interface language in the real window: the lock screen and the main view take their texts from the
// language's table, and the page's direction follows it.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before, describe, test } from 'node:test';

import { addProfile, choose, shot, startOnLockScreen, textOf, unlockWith } from './ui.mjs';
import { eventually, makeWorld } from './veltrane.mjs';

const STRINGS = path.join(path.dirname(fileURLToPath(import.meta.url)), '../../web/src/ui/strings');
const CODES = 'en hi bn ta te kn ml gu pa mr ur ar he fa zh ja ko th vi id ru es fr de pt tr'.split(' ');
const RTL = new Set(['ar', 'he', 'ur', 'fa']);

// One text of a language's table, read from its source file (the tables are plain key: 'text' lines).
function catalogue(code, key) {
  const source = fs.readFileSync(path.join(STRINGS, `${code}.ts`), 'utf8');
  const line = source.split('\n').find((l) => l.trimStart().startsWith(`'${key}': `));
  if (!line) throw new Error(`${key} missing from ${code}`);
  return line.trim().slice(key.length + 5, -2).replaceAll("\\'", "'");
}

describe('the 26 interface languages', () => {
  let world;
  let app;
  before(async () => {
    world = await makeWorld();
    app = await startOnLockScreen(world, world.dataDir('vault'));
  });
  after(async () => {
    await app?.stop();
    world?.remove();
  });

  test('the lock screen in each language', async () => {
    for (const code of CODES) {
      await choose(app, '#uilang-lock', code);
      await eventually(() => app.execute((c) => document.documentElement.lang === c, code), `${code} applied`);
      assert.equal(await app.execute(() => document.documentElement.dir), RTL.has(code) ? 'rtl' : 'ltr', code);
      assert.equal(await textOf(app, 'label[for="uilang-lock"]'), catalogue(code, 'lang.choose'), code);
      if (['hi', 'ta', 'th', 'ja'].includes(code)) await shot(app, `ui-lock-${code}`);
    }
  });

  test('the main view in each language', async () => {
    await choose(app, '#uilang-lock', 'en');
    await unlockWith(app, 'copper kettle 42');
    await addProfile(app, 'Ada');
    for (const code of CODES) {
      await choose(app, '#uilang', code);
      await eventually(() => app.execute((c) => document.documentElement.lang === c, code), `${code} applied`);
      const tabs = ['tab.profile', 'tab.forms', 'tab.past', 'tab.docs'].map((key, i) => `${i + 1} · ${catalogue(code, key)}`);
      assert.deepEqual(await app.execute(() => [...document.querySelectorAll('[role="tab"]')].map((t) => t.innerText.trim())), tabs, code);
      assert.equal(await textOf(app, '#add-profile'), catalogue(code, 'profile.add'), code);
      assert.equal(await textOf(app, '#backup-export'), catalogue(code, 'backup.exportEncrypted'), code);
      if (['bn', 'fa', 'ko', 'ru'].includes(code)) await shot(app, `ui-main-${code}`);
    }
  });
});
