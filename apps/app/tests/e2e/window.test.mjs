// The program's window and its page: size and title, command calls over ipc://, and the page kept inside
// its own origin (no fetch, no navigation elsewhere).
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import http from 'node:http';

import { xWindows } from '../../../../libs/frame/tests/e2e/harness.mjs';
import { eventually, makeWorld, sleep } from './veltrane.mjs';

const START_PAGE = 'app://localhost/index.html';

describe('the app window', () => {
  let world;
  let app;
  let outside; // a listener on 127.0.0.1 that the page must never reach
  const outsideHits = [];

  before(async () => {
    world = await makeWorld();
    outside = http.createServer((req, res) => {
      outsideHits.push(req.url);
      res.setHeader('Access-Control-Allow-Origin', '*');
      res.end('<p>outside</p>');
    });
    await new Promise((resolve) => outside.listen(0, '127.0.0.1', resolve));
    app = await world.start(world.dataDir('data'));
  });

  after(async () => {
    await app?.stop();
    await new Promise((resolve) => (outside ? outside.close(resolve) : resolve()));
    world?.remove();
  });

  const outsideUrl = (host, p) => `http://${host}:${outside.address().port}${p}`;

  test('is titled Veltrane and sized 1100×760', async () => {
    const window = await eventually(
      () => xWindows(world.display.name).find((w) => w.name === 'Veltrane'),
      'the Veltrane window on the X server',
    );
    assert.deepEqual([window.width, window.height], [1100, 760]);
    const rect = await app.windowRect();
    assert.deepEqual([rect.width, rect.height], [1100, 760]);
    assert.deepEqual(await app.execute(() => [innerWidth, innerHeight]), [1100, 760]);
    assert.equal(await app.title(), 'Veltrane');
    assert.equal(await app.url(), START_PAGE);
  });

  test('answers greet and refuses unknown command names', async () => {
    const cases = [
      { name: 'greet', body: { name: 'Ada' }, want: { ok: true, json: 'Hello, Ada! Veltrane native core is wired and on-device.' } },
      { name: 'greet', body: { name: '' }, want: { ok: true, json: 'Hello, ! Veltrane native core is wired and on-device.' } },
      { name: 'greet', body: {}, want: { ok: false, status: 400, error: 'invalid args `name` for command `greet`: command greet missing required key name' } },
      { name: 'no_such_command', want: { ok: false, status: 400, error: 'Command no_such_command not found' } },
      { name: 'Greet', body: { name: 'Ada' }, want: { ok: false, status: 400, error: 'Command Greet not found' } },
    ];
    for (const c of cases) {
      const got = await app.callCommand(c.name, c.body ?? {});
      assert.equal(got.thrown, undefined, `${c.name}: ${got.thrown}`);
      for (const [key, value] of Object.entries(c.want)) assert.deepEqual(got[key], value, `${c.name} ${JSON.stringify(c.body)}: ${key}`);
      assert.equal(got.contentType, 'application/json');
    }
  });

  // Bodies that are no JSON object are answered by the command dispatcher, in its own words.
  test('malformed call bodies get the dispatcher\'s invalid-args texts', async () => {
    const invalid = (key, command, reason) => `invalid args \`${key}\` for command \`${command}\`: ${reason}`;
    const cases = [
      { name: 'script_font', body: '{"name":', error: invalid('name', 'script_font', "the call's body is not valid JSON") },
      { name: 'script_font', body: '[1,2]', error: invalid('name', 'script_font', 'command script_font missing required key name') },
      { name: 'greet', body: '', error: invalid('name', 'greet', 'command greet missing required key name') },
      { name: 'greet', body: '{} {}', error: invalid('name', 'greet', "the call's body is not valid JSON") },
    ];
    for (const c of cases) {
      const got = await app.callCommand(c.name, {}, { body: c.body });
      assert.equal(got.thrown, undefined, `${c.name} ${c.body}: ${got.thrown}`);
      assert.equal(got.status, 400, `${c.name} ${c.body}`);
      assert.equal(got.error, c.error, `${c.name} ${c.body}`);
    }
    // A command without keyed arguments does not look at the body.
    const status = await app.callCommand('lock_status', {}, { body: 'not json' });
    assert.equal(status.ok, true, JSON.stringify(status));
  });

  test('a fetch from the page to a host outside the policy is refused before it leaves', async () => {
    await app.execute(() => {
      window.violations = [];
      document.addEventListener('securitypolicyviolation', (e) => window.violations.push(e.effectiveDirective + ' ' + e.blockedURI));
    });
    const urls = [
      outsideUrl('127.0.0.1', '/fetch'),
      outsideUrl('localhost', '/fetch-by-name'),
      // The policy names ipc.localhost on the default port only.
      outsideUrl('ipc.localhost', '/fetch-other-port'),
      'https://example.com/fetch',
    ];
    for (const url of urls) {
      const result = await app.evaluate(async (u) => {
        try {
          const response = await fetch(u);
          return `fetched ${response.status}`;
        } catch (e) {
          return e.name;
        }
      }, url);
      assert.equal(result, 'TypeError', url);
    }
    assert.deepEqual(await app.execute(() => window.violations), urls.map((u) => `connect-src ${u}`));
    assert.deepEqual(outsideHits, []);
  });

  test('a navigation to another origin leaves the app page where it is', async () => {
    const attempts = [
      ['location.href', (u) => { location.href = u; }, outsideUrl('127.0.0.1', '/href')],
      ['location.replace', (u) => { location.replace(u); }, outsideUrl('127.0.0.1', '/replace')],
      ['a form submission', (u) => {
        const form = document.createElement('form');
        form.method = 'GET';
        form.action = u;
        document.body.append(form);
        form.submit();
      }, outsideUrl('127.0.0.1', '/form')],
      ['a local file', (u) => { location.href = u; }, 'file:///etc/hostname'],
    ];
    for (const [how, navigate, url] of attempts) {
      const marker = `still here after ${how}`;
      await app.execute((m) => { window.marker = m; }, marker);
      await app.execute(`(${navigate})(arguments[0]);`, url);
      // A refused navigation leaves no trace to wait for: watch for a while for one that got through.
      const until = Date.now() + 1500;
      while (Date.now() < until && outsideHits.length === 0) await sleep(100);
      assert.equal(await app.url(), START_PAGE, how);
      assert.equal(await app.execute(() => window.marker), marker, `${how}: the same document`);
    }
    assert.deepEqual(outsideHits, []);
    // The page still reaches its backend.
    assert.equal((await app.callCommand('greet', { name: 'Ada' })).ok, true);
  });

  test('the window renders its page', async () => {
    await app.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
    const png = await app.screenshot();
    assert.equal(png.subarray(1, 4).toString('latin1'), 'PNG');
    assert.deepEqual([png.readUInt32BE(16), png.readUInt32BE(20)], [1100, 760]);
    assert.ok(await app.execute(() => document.querySelector('#root').childElementCount > 0), 'the interface rendered into #root');
    if (process.env.APP_E2E_ARTIFACTS) {
      fs.mkdirSync(process.env.APP_E2E_ARTIFACTS, { recursive: true });
      fs.writeFileSync(`${process.env.APP_E2E_ARTIFACTS}/app-window.png`, png);
    }
  });
});
