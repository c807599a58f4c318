// The guide video from an asset server and the update banner from an update server, both on 127.0.0.1, in the
// real window. NETWORK_PROBE_BINARY is the program on the loopback network build (its *.test names reach the
// server here); UPDATE_PROBE_BINARY takes its update server and key from the test. The guide "video" is a short
// PCM sound: this machine has no video encoder, and the player reports a sound's duration the same way.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { shot, startOnLockScreen, textOf, unlockWith, waitFor, waitForText, waitGone } from './ui.mjs';
import { eventually, makeWorld } from './veltrane.mjs';

function probe(variable) {
  const binary = process.env[variable];
  if (!binary || !fs.existsSync(binary)) throw new Error(`${variable} must name a built program (got ${binary})`);
  return binary;
}

// Two seconds of a 440 Hz tone, 8 kHz mono 16-bit PCM.
function sound(seconds = 2, rate = 8000) {
  const samples = seconds * rate;
  const file = Buffer.alloc(44 + samples * 2);
  file.write('RIFF', 0);
  file.writeUInt32LE(36 + samples * 2, 4);
  file.write('WAVEfmt ', 8);
  file.writeUInt32LE(16, 16);
  file.writeUInt16LE(1, 20);
  file.writeUInt16LE(1, 22);
  file.writeUInt32LE(rate, 24);
  file.writeUInt32LE(rate * 2, 28);
  file.writeUInt16LE(2, 32);
  file.writeUInt16LE(16, 34);
  file.write('data', 36);
  file.writeUInt32LE(samples * 2, 40);
  for (let i = 0; i < samples; ++i) file.writeInt16LE(Math.round(4000 * Math.sin((2 * Math.PI * 440 * i) / rate)), 44 + i * 2);
  return file;
}

async function serve(handler) {
  const server = http.createServer(handler);
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return { port: server.address().port, close: () => new Promise((resolve) => server.close(resolve)) };
}

function minisign(args) {
  const done = spawnSync('minisign', args, { encoding: 'utf8' });
  if (done.status !== 0) throw new Error(`minisign ${args.join(' ')}: ${done.error ?? done.stderr}`);
}

describe('guide video and update banner', () => {
  let world;
  before(async () => {
    world = await makeWorld();
  });
  after(() => world?.remove());

  test('the Guide plays the video once the asset server has it', async () => {
    const video = sound();
    let available = false;
    const asked = [];
    const server = await serve((request, response) => {
      asked.push(request.url);
      if (request.url === '/app-assets/guide.mp4' && available) {
        response.writeHead(200, { 'Content-Type': 'video/mp4', 'Content-Length': video.length }).end(video);
      } else {
        response.writeHead(404).end();
      }
    });
    const dataDir = world.dataDir('guide');
    const app = await world.start(dataDir, {
      binary: probe('NETWORK_PROBE_BINARY'),
      env: world.env(dataDir, {
        VTN_TEST_HTTP_PORT: String(server.port),
        VTN_TEST_GUIDE_VIDEO_URL: 'http://assets.veltrane.test/app-assets/guide.mp4',
        VTN_TEST_GUIDE_VIDEO_SHA256: crypto.createHash('sha256').update(video).digest('hex'),
      }),
    });
    try {
      await waitFor(app, '#lock-input');
      await unlockWith(app, 'copper kettle 42');
      await app.click('#tab-docs');
      await waitForText(app, '#guide-status', 'The guide video isn’t on this device yet.');
      assert.equal(asked.length, 1);

      available = true;
      await app.click('#tab-setup');
      await app.click('#tab-docs');
      await waitFor(app, '#guide-video');
      const duration = await eventually(
        () => app.execute(() => {
          const element = document.querySelector('#guide-video');
          return element.readyState >= 1 && element.duration > 0 ? element.duration : null;
        }),
        'the video to report its duration',
        15000,
      );
      assert.equal(Math.round(duration), 2);
      assert.equal(await app.execute(() => document.querySelector('#guide-video').src.startsWith('blob:')), true);
      assert.deepEqual(fs.readFileSync(path.join(dataDir, 'guide.mp4')), video, 'cached on the device');
      await shot(app, 'ui-guide-video');
    } finally {
      await app.stop();
      await server.close();
    }
  });

  test('an update found at start shows its banner; a failed install says so and offers it again; Later hides it', async () => {
    const keys = world.dataDir('keys');
    fs.mkdirSync(keys, { mode: 0o700 });
    minisign(['-G', '-W', '-p', path.join(keys, 'publisher.pub'), '-s', path.join(keys, 'publisher.key')]);
    minisign(['-G', '-W', '-p', path.join(keys, 'stranger.pub'), '-s', path.join(keys, 'stranger.key')]);
    const artifact = Buffer.from('#!/bin/sh\necho not a program\n');
    fs.writeFileSync(path.join(keys, 'artifact'), artifact);
    // signed by a key the program does not trust: the download must not verify
    minisign(['-S', '-s', path.join(keys, 'stranger.key'), '-m', path.join(keys, 'artifact'), '-x', path.join(keys, 'artifact.minisig'), '-t', 'app 1.0.7']);
    let origin = '';
    const server = await serve((request, response) => {
      if (request.url === '/download/latest.json') {
        response.setHeader('Content-Type', 'application/json');
        response.end(JSON.stringify({
          version: '1.0.7',
          notes: 'Calmer screens',
          pub_date: '2026-12-01T12:00:00Z',
          platforms: {
            'linux-x86_64': {
              url: `${origin}/download/app`,
              signature: fs.readFileSync(path.join(keys, 'artifact.minisig')).toString('base64'),
            },
          },
        }));
      } else if (request.url === '/download/app') {
        response.writeHead(200, { 'Content-Length': artifact.length }).end(artifact);
      } else {
        response.writeHead(404).end();
      }
    });
    origin = `http://127.0.0.1:${server.port}`;
    // The updater replaces the program it runs from: run a copy, never the build's own file.
    const installed = world.dataDir('installed-app');
    fs.copyFileSync(probe('UPDATE_PROBE_BINARY'), installed);
    fs.chmodSync(installed, 0o755);
    const original = fs.readFileSync(installed);
    const dataDir = world.dataDir('update');
    const app = await world.start(dataDir, {
      binary: installed,
      env: world.env(dataDir, {
        VTN_UPDATE_TEST_ENDPOINT: `${origin}/download/latest.json`,
        VTN_UPDATE_TEST_PUBLIC_KEY: fs.readFileSync(path.join(keys, 'publisher.pub')).toString('base64'),
      }),
    });
    try {
      await waitFor(app, '#lock-input');
      await unlockWith(app, 'copper kettle 42');
      await waitForText(app, '#update-banner', 'Update available — v1.0.7');
      assert.match(await textOf(app, '#update-banner'), /A newer version is ready\. It installs in a few seconds and restarts\./);
      assert.doesNotMatch(await textOf(app, '#update-banner'), /Calmer screens/, 'the notes are held, not shown');
      await shot(app, 'ui-update-banner');

      await app.click('#update-now');
      await waitForText(app, '#error-line', /^Update failed: .+/, 30000);
      await waitForText(app, '#update-now', 'Update now');
      assert.equal(await app.execute(() => document.querySelector('#update-now').disabled), false);
      assert.deepEqual(fs.readFileSync(installed), original, 'nothing was installed');
      await shot(app, 'ui-update-failed');

      await app.click('#update-later');
      await waitGone(app, '#update-banner');
    } finally {
      await app.stop();
      await server.close();
    }
  });
});
