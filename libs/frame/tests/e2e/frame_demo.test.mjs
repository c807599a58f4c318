// The frame end to end: frame_demo in a real window on a private X server, driven through WebKitWebDriver.
// FRAME_DEMO_BINARY names the program; FRAME_E2E_ARTIFACTS, if set, keeps the window's screenshot.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';

import { eventually, makeSandbox, sleep, startApp, startDisplay, xWindows } from './harness.mjs';

const binary = process.env.FRAME_DEMO_BINARY;
const POLICY =
  "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data: blob:; " +
  "connect-src 'self' ipc: files:";

describe('frame_demo in a real window', () => {
  let display;
  let sandbox;
  let app;
  let outside; // an http server on 127.0.0.1 that the page must never reach
  const outsideHits = [];
  let bigFile;

  before(async () => {
    assert.ok(binary, 'FRAME_DEMO_BINARY must name the frame_demo program');
    display = await startDisplay();
    sandbox = makeSandbox();
    const files = path.join(sandbox.root, 'files');
    fs.mkdirSync(files);
    bigFile = crypto.randomBytes(48 * 1024 * 1024);
    fs.writeFileSync(path.join(files, 'big.bin'), bigFile);

    outside = http.createServer((req, res) => {
      outsideHits.push(req.url);
      res.setHeader('Access-Control-Allow-Origin', '*');
      res.end('<p>outside</p>');
    });
    await new Promise((resolve) => outside.listen(0, '127.0.0.1', resolve));

    app = await startApp({
      binary,
      env: { ...sandbox.env, DISPLAY: display.name, FRAME_DEMO_FILES: files },
    });
    await app.waitFor(() => window.demoReady === true, { what: 'the demo page to call echo' });
  });

  after(async () => {
    await app?.stop();
    await new Promise((resolve) => (outside ? outside.close(resolve) : resolve()));
    display?.stop();
    sandbox?.remove();
  });

  const outsideUrl = (p) => `http://127.0.0.1:${outside.address().port}${p}`;

  test('the window has the configured title and size', async () => {
    const window = await eventually(
      () => xWindows(display.name).find((w) => w.name === 'Veltrane frame demo'),
      'the window on the X server',
    );
    assert.deepEqual([window.width, window.height], [1100, 760]);
    const rect = await app.windowRect();
    assert.deepEqual([rect.width, rect.height], [1100, 760]);
    assert.deepEqual(await app.execute(() => [innerWidth, innerHeight]), [1100, 760]);
  });

  test('the start page comes from the app origin, after the setup hook ran', async () => {
    assert.equal(await app.url(), 'app://localhost/index.html');
    assert.equal(await app.title(), 'Frame demo');
    const state = await app.callCommand('setup_state');
    assert.deepEqual(state.json, { calls_before_setup: 0, setup_ran: true });
  });

  test('command calls answer JSON, raw bytes, rejections and unknown names', async () => {
    const all = Array.from({ length: 256 }, (_, i) => i);
    const cases = [
      { name: 'echo', body: { name: 'Ada', list: [1, 'two', null], nested: { ok: true } },
        want: { ok: true, json: { name: 'Ada', list: [1, 'two', null], nested: { ok: true } } } },
      { name: 'echo', body: [0, 1, 127, 128, 255], options: { raw: true }, want: { ok: true, bytes: [0, 1, 127, 128, 255] } },
      { name: 'echo', body: [], options: { raw: true }, want: { ok: true, bytes: [] } },
      { name: 'bytes', want: { ok: true, bytes: all } },
      { name: 'fail', want: { ok: false, status: 400, error: 'that went wrong — on purpose' } },
      { name: 'nope', want: { ok: false, status: 400, error: 'Command nope not found' } },
      { name: 'Echo', want: { ok: false, status: 400, error: 'Command Echo not found' } },
      { name: 'echo%20', want: { ok: false, status: 400, error: 'Command echo  not found' } },
      { name: 'worker_echo', body: { n: 7 }, want: { ok: true, json: { body: { n: 7 }, on_worker: true } } },
      { name: 'drop', want: { ok: false, status: 400, error: 'command `drop` ended without an answer' } },
      { name: 'throw', want: { ok: false, status: 400, error: 'command `throw` failed: boom' } },
      { name: 'frame_ping', want: { ok: true, json: { from: 'frame' } } },
    ];
    for (const c of cases) {
      const got = await app.callCommand(c.name, c.body ?? {}, c.options ?? {});
      assert.equal(got.thrown, undefined, `${c.name}: ${got.thrown}`);
      for (const [key, value] of Object.entries(c.want)) assert.deepEqual(got[key], value, `${c.name} ${key}`);
      if (got.bytes) {
        assert.equal(got.contentType, 'application/octet-stream', c.name);
        assert.ok(got.isArrayBuffer, `${c.name} answers an ArrayBuffer`);
      } else {
        assert.equal(got.contentType, 'application/json', c.name);
      }
    }
  });

  test('calls that arrive together are all answered, each with its own body', async () => {
    const answers = await app.evaluate(async () => {
      const one = (i) =>
        fetch('ipc://localhost/' + (i % 2 ? 'worker_echo' : 'echo'), { method: 'POST', body: JSON.stringify({ i }) })
          .then((r) => r.json());
      return Promise.all(Array.from({ length: 40 }, (_, i) => one(i)));
    });
    answers.forEach((answer, i) => assert.deepEqual(i % 2 ? answer.body : answer, { i }));
  });

  test('malformed calls are refused with a clear text', async () => {
    const cases = [
      { name: 'echo', options: { method: 'GET' }, status: 405, error: 'command `echo` must be called with POST' },
      { name: 'echo', options: { body: '' }, status: 400, error: 'the call to `echo` has no body: send a JSON object or raw bytes' },
      { name: 'echo', options: { body: '[1,2]' }, status: 400, error: 'the call to `echo` has a body that is not a JSON object' },
      { name: 'echo', options: { body: '{"a":' }, status: 400, error: 'the call to `echo` has a body that is not valid JSON' },
      { name: '', status: 400, error: 'the call names no command' },
    ];
    for (const c of cases) {
      const got = await app.callCommand(c.name, {}, c.options ?? {});
      assert.equal(got.thrown, undefined, `${c.name} ${JSON.stringify(c.options)}: ${got.thrown}`);
      assert.equal(got.status, c.status, JSON.stringify(c));
      assert.equal(got.error, c.error);
    }
  });

  test('pages are served under the content security policy', async () => {
    const served = await app.evaluate(async () => {
      const page = await fetch('/index.html');
      const missing = await fetch('/no-such-file.js');
      return { policy: page.headers.get('content-security-policy'), status: page.status, missing: missing.status };
    });
    assert.deepEqual(served, { policy: POLICY, status: 200, missing: 404 });
    // index.html carries an inline script that the policy does not allow.
    assert.equal(await app.execute(() => window.inlineScriptRan ?? 'blocked'), 'blocked');
  });

  test('a fetch to another origin is refused by the policy', async () => {
    const result = await app.evaluate(async (url) => {
      try {
        await fetch(url);
        return 'fetched';
      } catch (e) {
        return e.name;
      }
    }, outsideUrl('/from-fetch'));
    assert.equal(result, 'TypeError');
    const violations = await app.execute(() => window.cspViolations);
    assert.ok(violations.some((v) => v.directive.startsWith('connect-src') && v.blocked.includes('127.0.0.1')),
      JSON.stringify(violations));
    assert.deepEqual(outsideHits, []);
  });

  test('a custom scheme streams a large file answered from a worker', async () => {
    const got = await app.evaluate(async () => {
      const status = (url) => fetch(url).then((r) => r.status, (e) => e.message);
      const response = await fetch('files://localhost/big.bin');
      const buffer = await response.arrayBuffer();
      const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', buffer));
      return {
        status: response.status,
        size: buffer.byteLength,
        sha256: Array.from(digest, (b) => b.toString(16).padStart(2, '0')).join(''),
        missing: await status('files://localhost/none.bin'),
      };
    });
    assert.deepEqual(got, {
      status: 200,
      size: bigFile.length,
      sha256: crypto.createHash('sha256').update(bigFile).digest('hex'),
      missing: 404,
    });
  });

  test('page downloads land in the download folder under free names', async () => {
    await app.click('#download');
    await app.click('#download');
    const folder = sandbox.dirs.downloads;
    const want = ['report (1).txt', 'report.txt'];
    await eventually(
      () =>
        want.every((name) => {
          // A download may still move its file into place between a look and a read.
          try {
            return fs.readFileSync(path.join(folder, name), 'utf8') === 'quarterly numbers\n';
          } catch {
            return false;
          }
        }),
      `${want.join(' and ')} in ${folder}`,
    );
    assert.deepEqual(fs.readdirSync(folder).sort(), want);
  });

  test('a navigation to another origin is refused', async () => {
    await app.execute((url) => {
      window.location.href = url;
    }, outsideUrl('/from-navigation'));
    // A refused navigation leaves no trace to wait for; give an allowed one the time it would need.
    await sleep(1500);
    assert.equal(await app.url(), 'app://localhost/index.html');
    assert.equal(await app.execute(() => window.demoReady), true, 'still the same document');
    assert.deepEqual(outsideHits, []);
  });

  test('a clicked outside link goes to the system opener, not into the window', async () => {
    await app.click('#external');
    const opened = await eventually(async () => {
      const links = (await app.callCommand('opened_links')).json;
      return links.length ? links : null;
    }, 'the opener to be called');
    assert.deepEqual(opened, ['https://example.com/docs']);
    assert.equal(await app.url(), 'app://localhost/index.html');
  });

  test('a link to another page of the app origin is followed', async () => {
    await app.click('#other');
    await eventually(async () => (await app.url()) === 'app://localhost/other.html', 'other.html');
    assert.equal(await app.title(), 'Other page');
    await app.navigate('app://localhost/index.html');
    await app.waitFor(() => window.demoReady === true, { what: 'the start page again' });
  });

  test('a failing setup hook ends the program with its error, and no display is reported as such', () => {
    // Only an error the hook returns comes back as its own, unchanged; a thrown one is in the message alone.
    const cases = [
      {
        env: { DISPLAY: display.name, FRAME_DEMO_SETUP_ERROR: 'no vault here' },
        error: 'frame_demo: setup failed: no vault here',
        hook: 'frame_demo: the hook said: no vault here\n',
      },
      { env: { DISPLAY: display.name, FRAME_DEMO_SETUP_THROW: 'disk gone' }, error: 'frame_demo: setup failed: disk gone' },
      { env: { DISPLAY: '', WAYLAND_DISPLAY: '' }, error: 'frame_demo: cannot open a display' },
    ];
    for (const c of cases) {
      const run = spawnSync(binary, [], { env: { ...sandbox.env, ...c.env }, encoding: 'utf8', timeout: 30000 });
      assert.equal(run.status, 1, run.stderr);
      assert.ok(run.stderr.includes(c.error), run.stderr);
      assert.equal(run.stderr.includes('the hook said'), Boolean(c.hook), run.stderr);
      if (c.hook) assert.ok(run.stderr.includes(c.hook), run.stderr);
    }
  });

  test('the window renders (screenshot)', async () => {
    // Two animation frames: the last DOM change has been painted.
    await app.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
    const png = await app.screenshot();
    assert.equal(png.subarray(1, 4).toString('latin1'), 'PNG');
    assert.deepEqual([png.readUInt32BE(16), png.readUInt32BE(20)], [1100, 760]);
    if (process.env.FRAME_E2E_ARTIFACTS) {
      fs.mkdirSync(process.env.FRAME_E2E_ARTIFACTS, { recursive: true });
      fs.writeFileSync(path.join(process.env.FRAME_E2E_ARTIFACTS, 'frame_demo.png'), png);
    }
  });
});

// Every process that ran with a HOME (the program and its WebKit processes), by pid.
function processesWithHome(home) {
  const found = [];
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      if (fs.readFileSync(`/proc/${entry}/environ`, 'latin1').split('\0').includes(`HOME=${home}`)) found.push(Number(entry));
    } catch {
      // Ended while we looked, or not ours to read.
    }
  }
  return found;
}

describe('stopping the program', () => {
  test('leaves no process of it behind and its HOME removable at once', async () => {
    const display = await startDisplay();
    const sandbox = makeSandbox('frame-e2e-stop-');
    try {
      const app = await startApp({ binary, env: { ...sandbox.env, DISPLAY: display.name } });
      await app.waitFor(() => window.demoReady === true, { what: 'the demo page to call echo' });
      assert.ok(processesWithHome(sandbox.home).length >= 2, 'the program and its web process run with the sandbox HOME');
      await app.stop();
      assert.deepEqual(processesWithHome(sandbox.home), []);
      fs.rmSync(sandbox.root, { recursive: true });
      assert.equal(fs.existsSync(sandbox.root), false);
    } finally {
      sandbox.remove();
      await display.stop();
    }
  });
});
