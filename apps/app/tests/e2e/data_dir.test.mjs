// The data directory across starts: created on demand and private, a session flag from an earlier run
// removed, what one run wrote readable by the next, and start-ups that must stop with the step that failed.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';

import { call, makeWorld, modeOf, rejection } from './veltrane.mjs';

const LOCKED = 'locked \u2014 unlock the app first';

describe('the data directory', () => {
  let world;

  before(async () => {
    world = await makeWorld();
  });

  after(() => world?.remove());

  test('VTN_DATA_DIR naming a new nested folder is created private, with the vault in it', async () => {
    const dataDir = world.dataDir('not', 'yet', 'there');
    const app = await world.start(dataDir);
    try {
      assert.deepEqual(await call(app, 'lock_status'), { has_passphrase: false, unlocked: false });
      for (const dir of [world.dataDir('not'), world.dataDir('not', 'yet'), dataDir]) assert.equal(modeOf(dir), 0o700, dir);
      assert.ok(fs.statSync(path.join(dataDir, 'vault.db')).isFile());
      // No session bus: both keys fall back to private files of 32 bytes.
      for (const key of ['vault.key', 'sign.key']) {
        const file = path.join(dataDir, key);
        assert.equal(modeOf(file), 0o600, key);
        assert.equal(fs.statSync(file).size, 32, key);
      }
      // Nothing of the vault goes to the application-data folder.
      assert.equal(fs.existsSync(path.join(world.sandbox.dirs.data, 'com.orvanta.app', 'vault.db')), false);
    } finally {
      await app.stop();
    }
  });

  test('a session flag left from an earlier run is gone after start, and the app starts locked', async () => {
    const dataDir = world.dataDir('returning');
    const flag = path.join(dataDir, 'app-session.flag');

    const first = await world.start(dataDir);
    try {
      assert.equal(await call(first, 'set_passphrase', { passphrase: 'river stone 42' }), null);
      assert.equal(await call(first, 'create_profile', { id: 'p1', name: 'Ada' }), null);
      assert.equal(await call(first, 'upsert_data_point', { profileId: 'p1', key: 'full_name', value: 'Ada Lovelace' }), null);
      assert.match(fs.readFileSync(flag, 'utf8'), /^[1-9][0-9]*$/);
    } finally {
      await first.stop();
    }
    // The run ended while unlocked, as a crash would: its flag stays behind.
    assert.ok(fs.existsSync(flag), 'the flag outlives the run that wrote it');
    const keysBefore = ['vault.key', 'sign.key'].map((k) => fs.readFileSync(path.join(dataDir, k)).toString('hex'));

    const second = await world.start(dataDir);
    try {
      assert.equal(fs.existsSync(flag), false, 'the flag is removed at start');
      assert.deepEqual(await call(second, 'lock_status'), { has_passphrase: true, unlocked: false });
      assert.equal(await rejection(second, 'list_data_points', { profileId: 'p1' }), LOCKED);
      assert.equal(await call(second, 'unlock', { passphrase: 'river stone 42' }), null);
      // The same vault key: the value sealed by the first run opens.
      assert.deepEqual(await call(second, 'list_data_points', { profileId: 'p1' }), [{ key: 'full_name', value: 'Ada Lovelace' }]);
    } finally {
      await second.stop();
    }
    const keysAfter = ['vault.key', 'sign.key'].map((k) => fs.readFileSync(path.join(dataDir, k)).toString('hex'));
    assert.deepEqual(keysAfter, keysBefore);
  });

  test('a start-up that cannot create or open its data ends with the step that failed', () => {
    const blocker = world.dataDir('a-file');
    fs.writeFileSync(blocker, 'in the way\n');
    const brokenVault = world.dataDir('broken-vault');
    fs.mkdirSync(path.join(brokenVault, 'vault.db'), { recursive: true });
    fs.writeFileSync(path.join(brokenVault, 'vault.key'), Buffer.alloc(32, 7), { mode: 0o600 });

    const cases = [
      { what: 'a file at the data directory', dataDir: blocker, step: 'create data dir' },
      { what: 'a file where a parent folder belongs', dataDir: path.join(blocker, 'data'), step: 'create data dir' },
      { what: 'vault.db that is a folder', dataDir: brokenVault, step: 'open vault store' },
    ];
    for (const c of cases) {
      const run = world.runToExit(c.dataDir);
      assert.equal(run.error, undefined, `${c.what}: ${run.error}`);
      assert.notEqual(run.status, 0, `${c.what}: exit status`);
      assert.ok(run.stderr.startsWith(`${c.step}: `), `${c.what}: ${run.stderr}`);
    }
    assert.equal(fs.readFileSync(blocker, 'utf8'), 'in the way\n');
  });
});
