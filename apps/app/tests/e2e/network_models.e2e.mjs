// From page script in the real window: a model file over vtnmodel:// (the program as shipped), and a
// form through download_form answered as an ArrayBuffer (app_network_probe: the same program on core-fetch's
// testing build, whose *.test names reach the server below on 127.0.0.1; the guard is unchanged).
//   APP_BINARY=build/apps/app/app NETWORK_PROBE_BINARY=build/apps/app/app_network_probe \
//     node --test apps/app/tests/e2e/network_models.e2e.mjs
import assert from 'node:assert/strict';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { makeSandbox, startApp, startDisplay } from '../../../../libs/frame/tests/e2e/harness.mjs';

const NO_BUS = 'unix:path=/nonexistent/vtn-no-bus';

function binaryFrom(variable) {
  const binary = process.env[variable];
  if (!binary || !fs.existsSync(binary)) throw new Error(`${variable} must name a built program (got ${binary})`);
  return binary;
}

describe('network and model files from page script', () => {
  let display;
  let sandbox;
  before(async () => {
    display = await startDisplay();
    sandbox = makeSandbox('veltrane-net-e2e-');
  });
  after(() => {
    sandbox?.remove();
    display?.stop();
  });

  const start = async (binary, extra = {}) => {
    const app = await startApp({
      binary,
      env: {
        ...sandbox.env,
        DISPLAY: display.name,
        GDK_BACKEND: 'x11',
        DBUS_SESSION_BUS_ADDRESS: NO_BUS,
        // The vault elsewhere: model files still come from the application's own data folder.
        VTN_DATA_DIR: path.join(sandbox.root, 'vault'),
        ...extra,
      },
    });
    await app.waitFor(() => document.readyState === 'complete', { what: 'the app page to load' });
    return app;
  };

  test('model files are served from the models folder of the application data folder', async () => {
    const models = path.join(sandbox.dirs.data, 'com.orvanta.app', 'models');
    fs.mkdirSync(path.join(models, 'opus-mt'), { recursive: true });
    fs.mkdirSync(path.join(models, 'tesseract'), { recursive: true });
    fs.writeFileSync(path.join(models, 'opus-mt', 'config.json'), '{"model_type":"marian"}');
    const traineddata = Buffer.from(Array.from({ length: 70000 }, (_, i) => (i * 7) & 0xff));
    fs.writeFileSync(path.join(models, 'tesseract', 'deu.traineddata.gz'), traineddata);
    fs.writeFileSync(path.join(sandbox.dirs.data, 'com.orvanta.app', 'secret.txt'), 'not a model');

    const app = await start(binaryFrom('APP_BINARY'));
    try {
      const got = await app.evaluate(async () => {
        const read = async (address) => {
          const response = await fetch(address);
          const buffer = await response.arrayBuffer();
          return { status: response.status, type: response.headers.get('content-type'), bytes: Array.from(new Uint8Array(buffer)) };
        };
        return {
          config: await read('vtnmodel://localhost/opus-mt/config.json'),
          data: await read('vtnmodel://localhost/tesseract%2Fdeu.traineddata.gz'),
          outside: await read('vtnmodel://localhost/%2E%2E/secret.txt'),
          folder: await read('vtnmodel://localhost/opus-mt/'),
        };
      });
      assert.equal(got.config.status, 200);
      assert.equal(got.config.type, 'application/json');
      assert.equal(Buffer.from(got.config.bytes).toString(), '{"model_type":"marian"}');
      assert.equal(got.data.status, 200);
      assert.equal(got.data.type, 'application/octet-stream');
      assert.deepEqual(Buffer.from(got.data.bytes), traineddata);
      assert.equal(got.outside.status, 404);
      assert.deepEqual(got.outside.bytes, []);
      assert.equal(got.folder.status, 404);
    } finally {
      await app.stop();
    }
  });

  test('download_form answers the form as an ArrayBuffer and refuses a loopback address', async () => {
    const form = Buffer.concat([Buffer.from('%PDF-1.7\n'), Buffer.from(Array.from({ length: 4096 }, (_, i) => i & 0xff))]);
    const seen = [];
    const server = http.createServer((request, response) => {
      seen.push(`${request.headers.host} ${request.url}`);
      if (request.url !== '/forms/w9.pdf') {
        response.writeHead(404).end();
        return;
      }
      response.writeHead(200, { 'Content-Type': 'application/pdf', 'Content-Length': form.length }).end(form);
    });
    await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
    const { port } = server.address();

    const app = await start(binaryFrom('NETWORK_PROBE_BINARY'), { VTN_TEST_HTTP_PORT: String(port) });
    try {
      const got = await app.callCommand('download_form', { url: ' http://forms.example.test/forms/w9.pdf\n' });
      assert.equal(got.ok, true, JSON.stringify(got.error));
      assert.equal(got.isArrayBuffer, true);
      assert.match(got.contentType, /^application\/octet-stream/);
      assert.deepEqual(Buffer.from(got.bytes), form);
      assert.deepEqual(seen, ['forms.example.test /forms/w9.pdf']);

      const refused = await app.callCommand('download_form', { url: `http://127.0.0.1:${port}/forms/w9.pdf` });
      assert.equal(refused.ok, false);
      assert.equal(refused.error, 'host is not allowed (private/loopback/link-local)');
      assert.equal(seen.length, 1, 'the refused address was never contacted');
    } finally {
      await app.stop();
      server.close();
    }
  });

  // More stalled downloads than any fixed number of worker threads: a quick download and a model file
  // are still answered while every one of them waits on the server.
  test('no download_form or model file waits for stalled downloads', async () => {
    const stalled = 12;
    const models = path.join(sandbox.dirs.data, 'com.orvanta.app', 'models');
    fs.mkdirSync(models, { recursive: true });
    fs.writeFileSync(path.join(models, 'quick.json'), '{"quick":true}');
    const held = [];
    const form = Buffer.from('%PDF-1.7\nquick\n');
    const server = http.createServer((request, response) => {
      if (request.url.startsWith('/slow/')) {
        held.push(response);
        return;
      }
      response.writeHead(200, { 'Content-Length': form.length }).end(form);
    });
    await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
    const { port } = server.address();

    const app = await start(binaryFrom('NETWORK_PROBE_BINARY'), { VTN_TEST_HTTP_PORT: String(port) });
    try {
      await app.evaluate((count) => {
        const call = (url) =>
          fetch('ipc://localhost/download_form', { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify({ url }) })
            .then(async (r) => ({ ok: r.ok, size: (await r.arrayBuffer()).byteLength }));
        window.stalledDone = 0;
        window.stalled = Array.from({ length: count }, (_, i) =>
          call(`http://slow.example.test/slow/${i}`).then((r) => {
            window.stalledDone += 1;
            return r;
          }),
        );
      }, stalled);
      for (let i = 0; held.length < stalled; ++i) {
        if (i > 400) throw new Error(`only ${held.length} of ${stalled} stalled downloads reached the server`);
        await new Promise((resolve) => setTimeout(resolve, 50));
      }

      const quick = await app.evaluate(async () => {
        // Well inside the download time-out, after which stalled calls would free their threads anyway.
        const limit = new Promise((resolve) => setTimeout(() => resolve('waited'), 15000));
        const download = fetch('ipc://localhost/download_form', {
          method: 'POST',
          headers: { 'Content-Type': 'application/json' },
          body: JSON.stringify({ url: 'http://fast.example.test/form.pdf' }),
        }).then(async (r) => ({ ok: r.ok, size: (await r.arrayBuffer()).byteLength, stalledDone: window.stalledDone }));
        const model = fetch('vtnmodel://localhost/quick.json').then(async (r) => ({ status: r.status, text: await r.text(), stalledDone: window.stalledDone }));
        return { download: await Promise.race([download, limit]), model: await Promise.race([model, limit]) };
      });
      assert.deepEqual(quick.download, { ok: true, size: form.length, stalledDone: 0 });
      assert.deepEqual(quick.model, { status: 200, text: '{"quick":true}', stalledDone: 0 });

      for (const response of held) response.writeHead(200, { 'Content-Length': form.length }).end(form);
      const slow = await app.evaluate(() => Promise.all(window.stalled));
      assert.deepEqual(slow, Array.from({ length: stalled }, () => ({ ok: true, size: form.length })));
    } finally {
      await app.stop();
      for (const response of held) response.destroy();
      server.close();
    }
  });
});
