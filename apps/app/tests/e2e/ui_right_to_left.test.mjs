// A right-to-left interface keeps Latin data in its own order: the vault's values, the live view's and the
// review's inputs and the English status lines are laid out by their own direction. The order is read back from
// where the page draws each character, and the screens are kept as screenshots in Arabic, Hindi and English.
// An error from a button at the foot of the page is shown where the person is looking.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { bring, makeFormsWorld, openFormsTab, pdfFixtures } from './forms.mjs';
import { choose, shot, textOf, waitFor, waitForText } from './ui.mjs';
import { eventually } from './veltrane.mjs';

const STREET = '742 Evergreen Terrace, Apt 5B, USA';
const PHONE = '+1 217-555-0199';

// Where the page draws the first and the last character of an element's text: left to right when the first
// lies left of the last. With the text's direction taken from the page's right-to-left one, "742" would be drawn
// at the right end and "+1" after the number.
const drawnOrder = (app, selector) =>
  app.execute((s) => {
    const element = document.querySelector(s);
    const node = [...element.childNodes].find((n) => n.nodeType === Node.TEXT_NODE && n.textContent.trim() !== '') ?? element.firstChild;
    const text = node.textContent;
    const box = (from) => {
      const range = document.createRange();
      range.setStart(node, from);
      range.setEnd(node, from + 1);
      return range.getBoundingClientRect();
    };
    return { text, direction: getComputedStyle(element).direction, firstLeft: box(0).left, lastLeft: box(text.length - 1).left };
  }, selector);

const direction = (app, selector) => app.execute((s) => getComputedStyle(document.querySelector(s)).direction, selector);

// Scrolls the element to the top of the view, as a link or a script would, and says where it and the tab bar end up.
const scrolledToTop = (app, selector) =>
  app.execute((s) => {
    document.querySelector(s).scrollIntoView({ block: 'start' });
    const bar = document.querySelector('nav[role="tablist"]').getBoundingClientRect();
    return { top: document.querySelector(s).getBoundingClientRect().top, barBottom: bar.bottom, scrolled: window.scrollY };
  }, selector);

describe('a right-to-left interface with Latin data', () => {
  let world;
  let app;
  let form;
  before(async () => {
    ({ world } = await makeFormsWorld());
    form = pdfFixtures(world.dataDir('fixtures'), 'short-labels')['short-labels'];
    ({ app } = await openFormsTab(world, world.dataDir('vault'), { full_name: 'Ada Lovelace', city: STREET, phone: PHONE }));
  });
  after(async () => {
    await app?.stop();
    world?.remove();
  });

  test('in Arabic, the vault shows each Latin value in its own order', async () => {
    await choose(app, '#uilang', 'ar');
    await eventually(() => app.execute(() => document.documentElement.dir === 'rtl'), 'the page to turn right-to-left');
    await app.click('#tab-setup');
    await waitFor(app, '#vault-table tr[data-key="phone"]');
    for (const [key, value] of [['phone', PHONE], ['city', STREET]]) {
      const drawn = await drawnOrder(app, `#vault-table tr[data-key="${key}"] td:nth-child(2) div`);
      assert.equal(drawn.text, value);
      assert.equal(drawn.direction, 'ltr', `${key} is laid out left to right`);
      assert.ok(drawn.firstLeft < drawn.lastLeft, `${key}: “${value[0]}” is drawn before “${value.at(-1)}”`);
    }
    // The program's own English lines keep their order too: the full stop at the end, not the start.
    const line = await drawnOrder(app, '#backup p');
    assert.match(line.text, /There is no plaintext export\.$/);
    assert.ok(line.firstLeft < line.lastLeft, `“${line.text}” is drawn in its order`);
    await shot(app, 'rtl-ar-vault');
  });

  test('in Arabic, the live view, the review table and the status keep Latin text in its order', async () => {
    await app.click('#tab-forms');
    await bring(app, form);
    await waitForText(app, '#forms-status', 'This form already had 3 field(s)', 30000);
    await waitFor(app, '.form-canvas input[data-field="city"]', 30000);
    assert.equal(await app.execute(() => document.querySelector('.form-canvas input[data-field="city"]').value), STREET);
    assert.equal(await direction(app, '.form-canvas input[data-field="city"]'), 'ltr');
    await app.execute(() => document.querySelector('#review details').setAttribute('open', ''));
    assert.equal(await direction(app, '#review-table input[data-field="city"]'), 'ltr');
    const status = await drawnOrder(app, '#forms-status');
    assert.equal(status.direction, 'ltr', 'the English status reads left to right');
    assert.ok(status.firstLeft < status.lastLeft, 'its full stop is at its end');
    // The page around them stays right to left.
    assert.equal(await direction(app, '#forms'), 'rtl');
    await app.execute(() => document.querySelector('#review').scrollIntoView({ block: 'start' }));
    await shot(app, 'rtl-ar-forms-review');
  });

  test('in Arabic, the sign pad opens with the text tool and types Latin text in a box on the page', async () => {
    await app.execute(() => document.querySelector('#review [data-pad="text"]').scrollIntoView({ block: 'center' }));
    await app.click('#review [data-pad="text"]');
    await waitFor(app, '.sign-pad-ink', 30000);
    await eventually(() => app.execute(() => document.querySelector('.sign-pad-page')?.width > 0), 'the page to render', 30000);
    const r = await app.execute(() => {
      const box = document.querySelector('.sign-pad-ink').getBoundingClientRect();
      return { left: box.left, top: box.top };
    });
    await app.pointer([
      { type: 'pointerMove', x: Math.round(r.left + 300), y: Math.round(r.top + 450) },
      { type: 'pointerDown', button: 0 },
      { type: 'pointerUp', button: 0 },
    ]);
    await waitFor(app, '.sign-pad-text');
    await app.type('.sign-pad-text', PHONE);
    assert.equal(await direction(app, '.sign-pad-text'), 'ltr');
    await shot(app, 'rtl-ar-sign-pad-text');
    await app.execute(() => [...document.querySelectorAll('.sign-pad button')].find((b) => b.textContent.trim() === 'Cancel').click());
  });

  test('an error from a button at the foot of the page shows where the person is', async () => {
    await app.execute(() => document.querySelector('#register-companion').scrollIntoView({ block: 'end' }));
    await app.click('#register-companion');
    await waitForText(app, '#error-line', 'Enter your extension id');
    const seen = await app.execute(() => {
      const r = document.querySelector('#error-line').getBoundingClientRect();
      return { top: r.top, bottom: r.bottom, height: window.innerHeight, scrolled: window.scrollY };
    });
    assert.ok(seen.scrolled > 0, 'the page is scrolled down to the button');
    assert.ok(seen.top >= 0 && seen.bottom <= seen.height, `the error line is in view: ${JSON.stringify(seen)}`);
    assert.equal(await direction(app, '#error-line'), 'ltr');
    await shot(app, 'rtl-ar-error-in-view');
    await app.click('#error-line');
  });

  test('the tab bar never covers a section the page scrolls to', async () => {
    await app.click('#tab-setup');
    await waitFor(app, '#backup');
    for (const section of ['#vault', '#backup']) {
      const seen = await scrolledToTop(app, section);
      assert.ok(seen.scrolled > 0, `${section}: the page scrolled`);
      assert.ok(seen.top >= seen.barBottom, `${section} starts below the tab bar: ${JSON.stringify(seen)}`);
    }
    await app.click('#tab-forms');
    await waitFor(app, '#review');
    const review = await scrolledToTop(app, '#review');
    assert.ok(review.top >= review.barBottom, `the review's tools start below the tab bar: ${JSON.stringify(review)}`);
    await shot(app, 'rtl-ar-review-below-tabs');
  });

  test('the changed screens in Arabic, Hindi and English', async () => {
    for (const lang of ['ar', 'hi', 'en']) {
      await choose(app, '#uilang', lang);
      await eventually(() => app.execute((l) => document.documentElement.lang === l, lang), `the page in ${lang}`);
      await app.execute(() => window.scrollTo(0, 0));
      await shot(app, `screens-${lang}-forms-review`);
      await app.click('#tab-setup');
      await waitFor(app, '#vault-table');
      await shot(app, `screens-${lang}-vault`);
      await app.execute(() => document.querySelector('#backup').scrollIntoView({ block: 'center' }));
      await shot(app, `screens-${lang}-backup`);
      await app.click('#tab-history');
      await waitFor(app, '.past-form');
      await shot(app, `screens-${lang}-past`);
      await app.click('#tab-forms');
      await waitFor(app, '#review');
    }
    assert.equal(await textOf(app, '#tab-forms'), '2 · Forms to fill');
  });
});
