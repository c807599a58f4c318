// The harness's waits: a wait that lost a race stops, so a journey lasts as long as its work.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { eventually, firstOf, sleep } from './harness.mjs';

// Timers still pending in this process (a wait polling on keeps one).
const pendingTimers = () => process.getActiveResourcesInfo().filter((r) => r === 'Timeout').length;

test('the first wait to end wins and the others stop polling at once', async () => {
  let slowChecks = 0;
  const started = Date.now();
  const won = await firstOf(
    (signal) => eventually(() => Date.now() - started > 150 && 'quick', 'the quick one', 60000, { signal }),
    (signal) =>
      eventually(
        () => {
          slowChecks += 1;
          return false;
        },
        'something that never comes',
        60000,
        { signal },
      ),
  );
  assert.equal(won, 'quick');
  await sleep(60);
  const checksAfter = slowChecks;
  await sleep(300);
  assert.equal(slowChecks, checksAfter);
  assert.equal(pendingTimers(), 0);
});

test('a wait that times out first still calls the others off', async () => {
  let otherChecks = 0;
  await assert.rejects(
    firstOf(
      (signal) => eventually(() => false, 'the short one', 100, { signal }),
      (signal) => eventually(() => ++otherChecks > 1e9, 'the long one', 60000, { signal }),
    ),
    /timed out waiting for the short one/,
  );
  await sleep(60);
  const checksAfter = otherChecks;
  await sleep(300);
  assert.equal(otherChecks, checksAfter);
  assert.equal(pendingTimers(), 0);
});

test('a sleep called off ends early', async () => {
  const started = Date.now();
  const value = await firstOf(
    () => sleep(50).then(() => 'woke'),
    (signal) => sleep(60000, { signal }),
  );
  assert.equal(value, 'woke');
  assert.ok(Date.now() - started < 5000);
  assert.equal(pendingTimers(), 0);
});
