// A vault of a thousand values in the real window: the table holds only the rows near the view, yet a person
// scrolls to any row, edits it, tabs along the rows and keeps an edit going while scrolling elsewhere.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { addProfile, erase, ENTER, ESCAPE, startOnLockScreen, unlockWith, waitFor, waitGone } from './ui.mjs';
import { call, eventually, makeWorld } from './veltrane.mjs';

const VALUES = 1000;
const keyOf = (i) => `key_${String(i).padStart(4, '0')}`;
const row = (key) => `#vault-table tr[data-key=${JSON.stringify(key)}]`;

describe('a long vault', () => {
  let world;
  let app;
  let profileId;
  const stored = async () => Object.fromEntries((await call(app, 'list_data_points', { profileId })).map((p) => [p.key, p.value]));
  const drawn = () => app.execute(() => [...document.querySelectorAll('#vault-table tr[data-key]')].map((r) => r.dataset.key));
  // the drawn rows that a person sees, wholly or in part
  const inView = () =>
    app.execute(() =>
      [...document.querySelectorAll('#vault-table tr[data-key]')]
        .filter((r) => {
          const box = r.getBoundingClientRect();
          return box.bottom > 0 && box.top < window.innerHeight;
        })
        .map((r) => r.dataset.key),
    );
  const press = (key, times = 1) =>
    app.keys(Array.from({ length: times }, () => [{ type: 'keyDown', value: key }, { type: 'keyUp', value: key }]).flat());
  const afterFrames = () => app.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
  const scrollToMiddle = async () => {
    await app.execute(() => {
      const table = document.querySelector('#vault-table');
      window.scrollTo(0, table.getBoundingClientRect().top + window.scrollY + table.offsetHeight / 2 - window.innerHeight / 2);
    });
    await afterFrames();
  };
  const focused = () => app.execute(() => `${document.activeElement?.className} ${document.activeElement?.closest('tr')?.dataset.key}`);

  before(async () => {
    world = await makeWorld();
    app = await startOnLockScreen(world, world.dataDir('vault'));
    await unlockWith(app, 'copper kettle 42');
    await addProfile(app, 'Ada');
    profileId = (await call(app, 'list_profiles'))[0].id;
    await app.evaluate(async (id, count) => {
      const calls = [];
      for (let i = 0; i < count; ++i) {
        const args = { profileId: id, key: `key_${String(i).padStart(4, '0')}`, value: `value number ${i}` };
        const request = { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(args) };
        calls.push(fetch('ipc://localhost/upsert_data_point', request).then((r) => {
          if (!r.ok) throw new Error(`upsert_data_point: ${r.status}`);
        }));
      }
      await Promise.all(calls);
    }, profileId, VALUES - 1);
    // the last one as a person adds it, which reloads the table
    await app.type('#new-key', keyOf(VALUES - 1));
    await app.type('#new-value', `value number ${VALUES - 1}` + ENTER);
    await eventually(() => app.execute(() => document.querySelector('#vault-table').getAttribute('aria-rowcount') === '1000'), 'the whole vault');
  });
  after(async () => {
    await app?.stop();
    world?.remove();
  });

  test('only rows near the view are drawn, in a table as tall as all of them; End reaches the last, which is edited', async () => {
    const first = await drawn();
    assert.ok(first.length > 0 && first.length < 60, `${first.length} rows drawn`);
    assert.deepEqual(first, first.map((_, i) => keyOf(i)));
    const { height, rowHeight } = await app.execute(() => ({
      height: document.querySelector('#vault-table').offsetHeight,
      rowHeight: document.querySelector('#vault-table tr[data-key]').offsetHeight,
    }));
    assert.ok(Math.abs(height - VALUES * rowHeight) <= rowHeight, `table ${height} px for rows of ${rowHeight} px`);

    await app.execute(() => document.activeElement?.blur());
    await press('\uE010'); // End
    await eventually(async () => (await inView()).includes(keyOf(VALUES - 1)), 'the last row in view');
    // The key's scroll may still be gliding; a click lands where a person's would once the page stands still.
    await eventually(async () => {
      const before = await app.execute(() => window.scrollY);
      await afterFrames();
      return (await app.execute(() => window.scrollY)) === before;
    }, 'the page to stop scrolling');
    assert.ok((await drawn()).length < 60);

    await app.click(`${row(keyOf(VALUES - 1))} .edit`);
    await waitFor(app, `${row(keyOf(VALUES - 1))} .edit-value`);
    await erase(app, `${row(keyOf(VALUES - 1))} .edit-value`);
    await app.type(`${row(keyOf(VALUES - 1))} .edit-value`, 'the very last' + ENTER);
    await eventually(async () => (await stored())[keyOf(VALUES - 1)] === 'the very last', 'the edit stored');
  });

  test('a row being edited keeps its input, focus and typing while the page scrolls elsewhere', async () => {
    await scrollToMiddle();
    const key = (await inView())[4];
    await app.click(`${row(key)} .edit`);
    await waitFor(app, `${row(key)} .edit-value`);
    await afterFrames();
    await app.execute(() => window.scrollTo(0, 0));
    await afterFrames();
    assert.equal((await inView()).includes(key), false, 'scrolled out of view');
    assert.equal(await focused(), `edit-value ${key}`);
    // typing brings the input back into view, as it does in any page
    await press('!');
    assert.equal(await app.execute((s) => document.querySelector(s).value, `${row(key)} .edit-value`), `${(await stored())[key]}!`);
    await eventually(async () => (await inView()).includes(key), 'the input in view again');
    await press(ESCAPE);
    await waitGone(app, `${row(key)} .edit-value`);
    // no longer edited nor focused, it is drawn only while near the view
    await app.execute(() => window.scrollTo(0, 0));
    await eventually(async () => !(await drawn()).includes(key), 'the row no longer drawn');
  });

  test('Tab walks from a row in view along the following rows, well past the rows first drawn', async () => {
    await scrollToMiddle();
    const start = (await inView())[2];
    const drawnAtStart = await drawn();
    await app.execute((s) => document.querySelector(s).focus(), `${row(start)} .edit`);
    const walked = [];
    for (let i = 0; i < 60; ++i) {
      await press('\uE004');
      walked.push(await focused());
    }
    const n = Number(start.slice(4));
    const expected = Array.from({ length: 60 }, (_, i) => (i % 2 === 0 ? `remove ${keyOf(n + i / 2)}` : `edit ${keyOf(n + (i + 1) / 2)}`));
    assert.deepEqual(walked, expected);
    assert.equal(drawnAtStart.includes(keyOf(n + 30)), false, 'the walk left the rows first drawn');
    await eventually(async () => (await inView()).includes(keyOf(n + 30)), 'the focused row in view');
  });

  test('a row in the middle is removed and the rows after it move up', async () => {
    await scrollToMiddle();
    // clear of the tab bar, which stays at the top of the view
    const [key, next] = (await inView()).slice(4);
    const top = await app.execute((s) => document.querySelector(s).getBoundingClientRect().top, row(key));
    await app.click(`${row(key)} .remove`);
    await waitGone(app, row(key));
    assert.equal(key in (await stored()), false);
    assert.equal(await app.execute((s) => document.querySelector(s).getBoundingClientRect().top, row(next)), top);
    assert.equal(await app.execute(() => document.querySelector('#vault-table').getAttribute('aria-rowcount')), String(VALUES - 1));
  });
});
