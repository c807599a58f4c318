// Updates end to end, in the real window: a manifest and a program file served from 127.0.0.1, signatures
// made by the real minisign tool with a key pair made here, an "installed program" that is a temporary copy
// of the update test's build of the program (UPDATE_PROBE_BINARY), and the restart into the new file.
// The shipped program (APP_BINARY) is checked to keep to its compiled-in https endpoint.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';

import { freePort } from '../../../../libs/frame/tests/e2e/harness.mjs';
import { call, eventually, makeWorld, rejection } from './veltrane.mjs';

const probe = process.env.UPDATE_PROBE_BINARY;
const GREETING = 'Hello, Ada! Veltrane native core is wired and on-device.';
const PROGRESS_EVENT = 'vtn-update-progress';
const NOTHING_OFFERED = { available: false, version: null, notes: null, pub_date: null };

const sha256 = (bytes) => crypto.createHash('sha256').update(bytes).digest('hex');

function run(tool, args) {
  const done = spawnSync(tool, args, { encoding: 'utf8' });
  if (done.status !== 0) throw new Error(`${tool} ${args.join(' ')} failed: ${done.error ?? done.stderr}`);
}

// A key pair made by minisign itself; sign() answers the .minisig file's text.
function minisignKeys(folder, name) {
  const pub = path.join(folder, `${name}.pub`);
  const secret = path.join(folder, `${name}.key`);
  run('minisign', ['-G', '-W', '-p', pub, '-s', secret]);
  return {
    setting: fs.readFileSync(pub).toString('base64'),
    sign: (bytes, trustedComment) => {
      const file = path.join(folder, `${name}-signed`);
      fs.writeFileSync(file, bytes);
      run('minisign', ['-S', '-s', secret, '-m', file, '-x', `${file}.minisig`, '-t', trustedComment]);
      return fs.readFileSync(`${file}.minisig`, 'utf8');
    },
  };
}

// The page's update banner checks once at start, whenever its script gets to it; a test's own check must
// not overlap it (the updater runs one operation at a time), however slowly the machine answers.
const pagesOwnCheckEnded = (app) =>
  eventually(async () => {
    const got = await app.callCommand('check');
    return !(got.ok === false && got.error === 'an update is already in progress');
  }, "the page's own update check to end", 120000);

// The update server: latest.json as the test last set it, and the new program's file.
async function startUpdateServer() {
  const server = {
    hits: [],
    manifest: null,
    file: Buffer.alloc(0),
  };
  const listener = http.createServer((req, res) => {
    server.hits.push(req.url);
    if (req.url === '/download/latest.json' && server.manifest) {
      res.setHeader('Content-Type', 'application/json');
      res.end(JSON.stringify(server.manifest));
    } else if (req.url === '/download/app-linux-x86_64') {
      res.setHeader('Content-Type', 'application/octet-stream');
      res.setHeader('Content-Length', server.file.length);
      res.end(server.file);
    } else {
      res.statusCode = 404;
      res.end();
    }
  });
  await new Promise((resolve) => listener.listen(0, '127.0.0.1', resolve));
  const origin = `http://127.0.0.1:${listener.address().port}`;
  server.endpoint = `${origin}/download/latest.json`;
  server.fileUrl = `${origin}/download/app-linux-x86_64`;
  server.offer = (version, minisig) => {
    server.manifest = {
      version,
      notes: `What is new in ${version}`,
      pub_date: '2025-06-01T12:00:00Z',
      platforms: { 'linux-x86_64': { url: server.fileUrl, signature: Buffer.from(minisig).toString('base64') } },
    };
  };
  server.close = () => new Promise((resolve) => listener.close(resolve));
  return server;
}

const folderListing = (folder) => fs.readdirSync(folder).sort();

describe('updates of the program', () => {
  let world;
  let server;
  let publisher;
  let stranger;
  let installDir;
  let installed; // the file the running program was started from, and the one an update replaces
  let original; // its bytes before any update
  let artifact; // a new program: the same build with a marker after its end, so another valid program file
  let program; // the installed copy's process, started by the test so it outlives its own restart
  let programLog = ''; // its standard error, across the restart
  let inspector; // the address its automation listens on (WEBKIT_INSPECTOR_SERVER)
  let app;

  const probeEnv = () =>
    world.env(world.dataDir('probe-data'), {
      VTN_UPDATE_TEST_ENDPOINT: server.endpoint,
      VTN_UPDATE_TEST_PUBLIC_KEY: publisher.setting,
      WEBKIT_INSPECTOR_SERVER: inspector,
    });

  // A WebDriver session on the running program, once its automation answers and its page has loaded.
  const attach = () =>
    eventually(async () => {
      if (program.exitCode !== null) {
        throw new Error(`the installed program ended (${program.exitCode}): ${programLog}`);
      }
      try {
        return await world.start(world.dataDir('probe-data'), { target: inspector, env: probeEnv() });
      } catch {
        return null;
      }
    }, 'a WebDriver session on the installed program', 60000);

  before(async () => {
    if (!probe || !fs.existsSync(probe)) {
      throw new Error(`UPDATE_PROBE_BINARY must name the update test build (got ${probe})`);
    }
    world = await makeWorld();
    const keys = path.join(world.sandbox.root, 'keys');
    fs.mkdirSync(keys, { mode: 0o700 });
    publisher = minisignKeys(keys, 'publisher');
    stranger = minisignKeys(keys, 'stranger');
    server = await startUpdateServer();

    installDir = path.join(world.sandbox.root, 'installed');
    fs.mkdirSync(installDir);
    installed = path.join(installDir, 'app');
    fs.copyFileSync(probe, installed);
    fs.chmodSync(installed, 0o755);
    original = fs.readFileSync(installed);
    artifact = Buffer.concat([original, Buffer.from('\nvtn-update-test 1.0.7\n')]);
    server.file = artifact;

    inspector = `127.0.0.1:${await freePort()}`;
    program = spawn(installed, ['--automation'], {
      env: { ...process.env, ...probeEnv() },
      stdio: ['ignore', 'ignore', 'pipe'],
    });
    program.stderr.on('data', (chunk) => {
      programLog += chunk;
    });
    app = await attach();
    await eventually(() => server.hits.length > 0, "the page's own update check to reach the server", 60000);
    await pagesOwnCheckEnded(app);
    server.hits.length = 0;
  });

  after(async () => {
    await app?.stop();
    program?.kill();
    await server?.close();
    world?.remove();
  });

  test('a manifest that is not newer than 1.0.6 offers nothing', async () => {
    const minisig = publisher.sign(artifact, 'timestamp:1 file:app-linux-x86_64');
    for (const version of ['1.0.6', '1.0.6+build.7', '1.0.5', '1.0.6-rc.1']) {
      server.offer(version, minisig);
      assert.deepEqual(await call(app, 'check'), NOTHING_OFFERED, version);
      assert.equal(await rejection(app, 'download'), 'there is no update to download — check first', version);
    }
    assert.ok(server.hits.every((url) => url === '/download/latest.json'), 'nothing but the manifest was fetched');
    assert.deepEqual(fs.readFileSync(installed), original);
  });

  test('the page cannot make the program exit', async () => {
    assert.equal(await rejection(app, 'exit'), 'Command exit not found');
    assert.equal(await call(app, 'greet', { name: 'Ada' }), GREETING);
  });

  test('an update whose signature does not verify is refused, and nothing changes', async () => {
    const good = publisher.sign(artifact, 'timestamp:2 file:app-linux-x86_64');
    const lines = good.split('\n');
    const cases = [
      {
        what: 'signed by another key',
        minisig: stranger.sign(artifact, 'timestamp:2 file:app-linux-x86_64'),
        error: /^the update was signed by another key \(key id [0-9A-F]+, expected [0-9A-F]+\)$/,
      },
      {
        what: 'a signature of other bytes',
        minisig: publisher.sign(original, 'timestamp:2 file:app-linux-x86_64'),
        error: /^the update's signature does not verify: the file$/,
      },
      {
        what: 'an altered trusted comment',
        minisig: [...lines.slice(0, 2), lines[2].replace('timestamp:2', 'timestamp:3'), ...lines.slice(3)].join('\n'),
        error: /^the update's signature does not verify: the trusted comment$/,
      },
    ];
    const before = folderListing(installDir);
    for (const c of cases) {
      server.offer('1.0.7', c.minisig);
      const offered = await call(app, 'check');
      const want = {
        available: true,
        version: '1.0.7',
        notes: 'What is new in 1.0.7',
        pub_date: '2025-06-01T12:00:00Z',
      };
      assert.deepEqual(offered, want, c.what);
      assert.match(await rejection(app, 'download_and_install'), c.error, c.what);
      assert.equal(await call(app, 'greet', { name: 'Ada' }), GREETING, `${c.what}: the program keeps running`);
      assert.equal(sha256(fs.readFileSync(installed)), sha256(original), `${c.what}: the installed program`);
      assert.deepEqual(folderListing(installDir), before, `${c.what}: no file left beside it`);
    }
    assert.equal(program.exitCode, null);
  });

  test('verified updates are installed, their progress reaches the page, restart runs the new program', async () => {
    await app.execute((event) => {
      window.beforeRestart = true;
      window.progress = [];
      window.addEventListener(event, (e) => window.progress.push(e.detail));
    }, PROGRESS_EVENT);
    const progressOf = async (size) => {
      const seen = await eventually(async () => {
        const all = await app.execute(() => window.progress);
        return all.some((p) => p.downloaded === size) && all;
      }, 'the last progress event');
      await app.execute(() => {
        window.progress = [];
      });
      assert.deepEqual(seen.at(-1), { downloaded: size, total: size });
      assert.ok(seen.length >= 2 && seen.length <= 102, `a throttled stream of events (${seen.length})`);
      assert.ok(seen.every((p, i) => p.total === size && (i === 0 || p.downloaded > seen[i - 1].downloaded)));
    };

    // First in two steps: the download alone verifies and holds the file, install writes it.
    server.offer('1.0.7', publisher.sign(artifact, 'timestamp:4 file:app-linux-x86_64'));
    assert.equal((await call(app, 'check')).version, '1.0.7');
    assert.deepEqual(await call(app, 'download'), { version: '1.0.7', size: artifact.length });
    await progressOf(artifact.length);
    assert.equal(sha256(fs.readFileSync(installed)), sha256(original), 'nothing is written by the download');
    assert.equal(await call(app, 'install'), null);
    assert.equal(sha256(fs.readFileSync(installed)), sha256(artifact));
    assert.equal(await rejection(app, 'install'), 'there is no downloaded update to install');

    // Then as the banner does it, over the file just installed.
    const newer = Buffer.concat([original, Buffer.from('\nvtn-update-test 1.0.8\n')]);
    server.file = newer;
    server.offer('1.0.8', publisher.sign(newer, 'timestamp:5 file:app-linux-x86_64'));
    assert.equal((await call(app, 'check')).version, '1.0.8');
    assert.equal(await call(app, 'download_and_install'), null);
    await progressOf(newer.length);
    assert.equal(sha256(fs.readFileSync(installed)), sha256(newer));
    assert.equal(fs.statSync(installed).mode & 0o777, 0o755);
    assert.deepEqual(folderListing(installDir), ['app']);
    // Still the old image: the file it was started from is gone from the folder.
    assert.equal(fs.readlinkSync(`/proc/${program.pid}/exe`), `${installed} (deleted)`);

    // restart answers only when it fails; on success the page (and this WebDriver session) goes away.
    let failed = null;
    app.callCommand('restart').then(
      (got) => (failed = got.ok ? null : got.error ?? got.thrown),
      () => {},
    );
    await eventually(() => {
      if (failed) throw new Error(`restart was rejected: ${failed}`);
      return fs.readlinkSync(`/proc/${program.pid}/exe`) === installed;
    }, 'the process to run the installed file again', 30000);
    assert.equal(program.exitCode, null, 'the same process, replaced in place');
    assert.equal(sha256(fs.readFileSync(`/proc/${program.pid}/exe`)), sha256(newer), 'it runs the new program');

    await app.stop();
    app = await attach();
    assert.equal(await app.execute(() => window.beforeRestart), null, 'a fresh page');
    assert.equal(await call(app, 'greet', { name: 'Ada' }), GREETING);
  });
});

describe('the shipped program', () => {
  let world;
  let server;
  let app;

  before(async () => {
    world = await makeWorld();
    server = await startUpdateServer();
    server.offer('1.0.7', 'unused');
    // What the update test's build reads is nothing to the shipped program.
    app = await world.start(world.dataDir('app-data'), {
      // Longer than the updater's own 30 s manifest deadline, for a resolver that never answers.
      scriptTimeoutMs: 60000,
      env: world.env(world.dataDir('app-data'), {
        VTN_UPDATE_TEST_ENDPOINT: server.endpoint,
        VTN_UPDATE_TEST_PUBLIC_KEY: 'unused',
      }),
    });
  });

  after(async () => {
    await app?.stop();
    await server?.close();
    world?.remove();
  });

  test('checks only its compiled-in https endpoint, and cannot be made to exit', async () => {
    // The page's own check goes where ours does, so it cannot be seen ending: ours waits its turn.
    let refused;
    await eventually(async () => {
      refused = await rejection(app, 'check');
      return refused !== 'an update is already in progress';
    }, 'a check of our own', 120000);
    assert.match(refused, /^could not download the update manifest: /);
    assert.deepEqual(server.hits, []);
    assert.equal(await rejection(app, 'exit'), 'Command exit not found');
  });
});
