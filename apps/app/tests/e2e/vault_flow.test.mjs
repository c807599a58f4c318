// The app lock and the vault as the web interface uses them: every step is a command call from page
// script over ipc://, in one run of the program.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';

import { call, makeWorld, rejection } from './veltrane.mjs';

const LOCKED = 'locked \u2014 unlock the app first';
const PASSPHRASE = 'correct horse battery';
const BACKUP_PASSPHRASE = 'backup pass 2024';

describe('the lock and the vault through the window', () => {
  let world;
  let app;
  let dataDir;
  const flag = () => path.join(dataDir, 'app-session.flag');

  before(async () => {
    world = await makeWorld();
    dataDir = world.dataDir('vault');
    app = await world.start(dataDir);
  });

  after(async () => {
    await app?.stop();
    world?.remove();
  });

  test('a new vault is locked and has no passphrase', async () => {
    assert.deepEqual(await call(app, 'lock_status'), { has_passphrase: false, unlocked: false });
    assert.equal(await rejection(app, 'list_profiles'), LOCKED);
    assert.equal(await rejection(app, 'unlock', { passphrase: PASSPHRASE }), 'No passphrase set.');
  });

  test('setting the passphrase unlocks; lock and unlock follow it', async () => {
    assert.equal(await rejection(app, 'set_passphrase', { passphrase: ' 12345 ' }), 'Passphrase must be at least 6 characters.');
    assert.equal(await call(app, 'set_passphrase', { passphrase: PASSPHRASE }), null);
    assert.deepEqual(await call(app, 'lock_status'), { has_passphrase: true, unlocked: true });
    assert.ok(fs.existsSync(flag()), 'unlocked: the session flag is written');
    assert.equal(await rejection(app, 'set_passphrase', { passphrase: 'another one' }), 'A passphrase is already set; use unlock.');

    assert.equal(await call(app, 'lock_app'), null);
    assert.deepEqual(await call(app, 'lock_status'), { has_passphrase: true, unlocked: false });
    assert.equal(fs.existsSync(flag()), false, 'locked: the session flag is gone');

    assert.equal(await rejection(app, 'unlock', { passphrase: 'correct horse battery!' }), 'Incorrect passphrase.');
    assert.deepEqual(await call(app, 'lock_status'), { has_passphrase: true, unlocked: false });
    // White space around the passphrase is not part of it.
    assert.equal(await call(app, 'unlock', { passphrase: `\u00a0 ${PASSPHRASE}\n` }), null);
    assert.deepEqual(await call(app, 'lock_status'), { has_passphrase: true, unlocked: true });
    assert.ok(fs.existsSync(flag()));
  });

  test('profiles and data points are kept, sealed on disk', async () => {
    assert.equal(await call(app, 'create_profile', { id: 'p1', name: 'Ada' }), null);
    const points = [
      ['full_name', 'Ada Lovelace'],
      ['date_of_birth', '12/10/1815'],
      ['city', 'Londön — Marylebone'],
    ];
    for (const [key, value] of points) assert.equal(await call(app, 'upsert_data_point', { profileId: 'p1', key, value }), null);
    assert.equal(await call(app, 'upsert_data_point', { profileId: 'p1', key: 'full_name', value: 'Augusta Ada King' }), null);

    assert.deepEqual(await call(app, 'list_profiles'), [{ id: 'p1', name: 'Ada' }]);
    assert.deepEqual(await call(app, 'list_data_points', { profileId: 'p1' }), [
      { key: 'city', value: 'Londön — Marylebone' },
      { key: 'date_of_birth', value: '12/10/1815' },
      { key: 'full_name', value: 'Augusta Ada King' },
    ]);
    assert.match(
      await rejection(app, 'upsert_data_point', { profileId: 'nobody', key: 'k', value: 'v' }),
      /^db: .*FOREIGN KEY constraint failed/,
    );
    const onDisk = fs.readFileSync(path.join(dataDir, 'vault.db'));
    for (const plain of ['Augusta Ada King', '12/10/1815']) assert.equal(onDisk.includes(plain), false, `${plain} in vault.db`);
  });

  test('a backup of one profile imports into another', async () => {
    assert.equal(await rejection(app, 'export_vault', { profileId: 'p1', passphrase: 'short' }), 'choose a backup passphrase (8+ characters)');
    const backup = await call(app, 'export_vault', { profileId: 'p1', passphrase: BACKUP_PASSPHRASE });
    assert.ok(Array.isArray(backup) && backup.every((b) => Number.isInteger(b) && b >= 0 && b <= 255), 'bytes as a JSON array');
    assert.equal(Buffer.from(backup.slice(0, 8)).toString('latin1'), 'VTNVLT01');
    assert.equal(Buffer.from(backup).includes('Augusta Ada King'), false, 'the backup is sealed');

    assert.equal(await call(app, 'create_profile', { id: 'p2', name: 'Copy' }), null);
    assert.equal(await call(app, 'upsert_data_point', { profileId: 'p2', key: 'email', value: 'copy@example.test' }), null);
    const tampered = [...backup];
    tampered[tampered.length - 1] ^= 1;
    const refused = [
      { passphrase: 'backup pass 2025', bytes: backup },
      { passphrase: BACKUP_PASSPHRASE, bytes: tampered },
    ];
    for (const args of refused) {
      assert.equal(await rejection(app, 'import_vault', { profileId: 'p2', ...args }), 'wrong passphrase or the file was tampered with');
    }
    assert.deepEqual(await call(app, 'list_data_points', { profileId: 'p2' }), [{ key: 'email', value: 'copy@example.test' }]);

    assert.equal(await call(app, 'import_vault', { profileId: 'p2', passphrase: BACKUP_PASSPHRASE, bytes: backup }), 3);
    assert.deepEqual(await call(app, 'list_data_points', { profileId: 'p2' }), [
      { key: 'city', value: 'Londön — Marylebone' },
      { key: 'date_of_birth', value: '12/10/1815' },
      { key: 'email', value: 'copy@example.test' },
      { key: 'full_name', value: 'Augusta Ada King' },
    ]);
  });

  test('locked again, every vault command is refused and nothing changes', async () => {
    assert.equal(await call(app, 'lock_app'), null);
    assert.equal(fs.existsSync(flag()), false);
    const vaultCalls = [
      ['list_profiles', {}],
      ['create_profile', { id: 'p3', name: 'Late' }],
      ['list_data_points', { profileId: 'p1' }],
      ['upsert_data_point', { profileId: 'p1', key: 'full_name', value: 'Changed' }],
      ['delete_data_point', { profileId: 'p1', key: 'city' }],
      ['delete_profile', { id: 'p1', passphrase: PASSPHRASE }],
      ['export_vault', { profileId: 'p1', passphrase: BACKUP_PASSPHRASE }],
      ['import_vault', { profileId: 'p1', passphrase: BACKUP_PASSPHRASE, bytes: [] }],
    ];
    for (const [name, args] of vaultCalls) assert.equal(await rejection(app, name, args), LOCKED, name);
    // Commands that do not touch the vault still answer.
    assert.equal(await call(app, 'greet', { name: 'Ada' }), 'Hello, Ada! Veltrane native core is wired and on-device.');

    assert.equal(await call(app, 'unlock', { passphrase: PASSPHRASE }), null);
    assert.deepEqual(await call(app, 'list_profiles'), [
      { id: 'p1', name: 'Ada' },
      { id: 'p2', name: 'Copy' },
    ]);
    assert.deepEqual((await call(app, 'list_data_points', { profileId: 'p1' })).map((p) => p.value), [
      'Londön — Marylebone',
      '12/10/1815',
      'Augusta Ada King',
    ]);
  });
});
