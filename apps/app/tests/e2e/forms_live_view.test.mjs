// The live form view shows a filled form as its reader will see it: a photo from the vault as the photo,
// not as an empty box to type over; a check box, a dropdown and a field whose name holds a control character
// as the form holds them; and edits there (that field, a radio button whose state is named by its place)
// reach the saved file. Page turns and zooms on a long form show each page with its own fields.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { bring, makeFormsWorld, openFormsTab, pdfFixtures, readPdf, waitForFile } from './forms.mjs';
import { erase, exists, shot, waitFor, waitForText } from './ui.mjs';
import { eventually } from './veltrane.mjs';

// Left half red, right half blue, drawn by ImageMagick.
const photoPng = () =>
  execFileSync('convert', ['-size', '60x30', 'xc:blue', '-fill', 'red', '-draw', 'rectangle 0,0 29,29', 'png:-']);

// [r, g, b] of a screenshot at (x, y), as ImageMagick reads it.
const pixelAt = (file, x, y) =>
  execFileSync('convert', [file, '-crop', `1x1+${x}+${y}`, '+repage', '-depth', '8', 'rgb:-'], { maxBuffer: 1 << 26 }).subarray(0, 3);

describe('the live form view', () => {
  let world;
  let app;
  let desktop;
  let form;
  before(async () => {
    ({ world, desktop } = await makeFormsWorld());
    form = pdfFixtures(world.dataDir('fixtures'), 'live-view')['live-view'];
    ({ app } = await openFormsTab(world, world.dataDir('vault'), {
      full_name: 'Ada Lovelace',
      photo: `data:image/png;base64,${photoPng().toString('base64')}`,
    }));
  });
  after(async () => {
    await app?.stop();
    world?.remove();
  });

  test('a photo filled from the vault shows as the photo, with nothing to type over it', async () => {
    await bring(app, form);
    await waitFor(app, '#review', 30000);
    await waitFor(app, '.form-canvas img[data-field="photo"]', 30000);
    assert.equal(await exists(app, '.form-canvas input[data-field="photo"]'), false);
    const img = await eventually(
      () =>
        app.execute(() => {
          const el = document.querySelector('.form-canvas img[data-field="photo"]');
          if (!el.complete || el.naturalWidth === 0) return false;
          el.scrollIntoView({ block: 'center' });
          const r = el.getBoundingClientRect();
          return { natural: [el.naturalWidth, el.naturalHeight], x: r.left, y: r.top, w: r.width, h: r.height };
        }),
      'the photo to load',
    );
    assert.deepEqual(img.natural, [60, 30]);
    // The photo box is 120 x 60 units; the 2:1 picture fills its width.
    assert.ok(img.w > 60 && Math.abs(img.w / img.h - 2) < 0.05, `photo box ${img.w} x ${img.h}`);
    await shot(app, 'live-view-photo');

    // What the window shows: red on the photo's left, blue on its right.
    const file = path.join(world.dataDir('shots'), 'photo.png');
    fs.mkdirSync(path.dirname(file), { recursive: true });
    await app.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
    await app.screenshot(file);
    const mid = Math.round(img.y + img.h / 2);
    const [r1, g1, b1] = pixelAt(file, Math.round(img.x + img.w / 4), mid);
    const [r2, g2, b2] = pixelAt(file, Math.round(img.x + (3 * img.w) / 4), mid);
    assert.ok(r1 > 200 && g1 < 60 && b1 < 60, `left of the photo: ${[r1, g1, b1]}`);
    assert.ok(b2 > 200 && r2 < 60 && g2 < 60, `right of the photo: ${[r2, g2, b2]}`);
  });

  test('the check box, the dropdown and a name with a control character as the form holds them; edits there are saved', async () => {
    const shown = await app.execute(() => {
      const country = document.querySelector('.form-canvas select[data-field="country_code"]');
      return {
        consent: document.querySelector('.form-canvas input[data-field="consent"]').checked,
        country: [country.value, country.selectedOptions[0]?.textContent],
        print: document.querySelector('.form-canvas [data-field="print"]') !== null,
      };
    });
    assert.deepEqual(shown, { consent: true, country: ['IN', 'India'], print: false });

    // The field's name is "holder", ESC, "name".
    const holder = '.form-canvas input[data-field="holder\\1b name"]';
    await waitFor(app, holder);
    await erase(app, holder);
    await app.type(holder, 'Grace Hopper');
    // The radio group's buttons stand for "Male" and "Female" (their states are "0" and "1").
    await app.click('.form-canvas input[data-field="sex"][title="sex: Female"]');
    await waitForText(app, '#pending-count', '2 change(s) pending · ');
    await app.click('#apply-edits');
    await waitForText(app, '#forms-status', 'Applied your edits', 30000);
    const file = path.join(desktop, 'live-view (1).pdf');
    await waitForFile(file);
    const read = readPdf(file);
    assert.equal(read.fields['holder\u001bname'], 'Grace Hopper');
    assert.equal(read.fields.country_code, 'IN');
    assert.equal(read.fields.consent, '/Ja');
    assert.equal(read.fields.sex, '/1');
    // The applied form still shows its photo.
    await waitFor(app, '.form-canvas img[data-field="photo"]', 30000);
    await shot(app, 'live-view-applied');
  });

  test('page turns and zooms on a 50-page form show each page with its own fields; an edit stays on its page', async () => {
    const long = pdfFixtures(world.dataDir('fixtures'), 'long-form')['long-form'];
    await bring(app, long);
    await waitFor(app, '.form-canvas input[data-field="p1_a1"]', 30000);
    const press = (text) =>
      app.execute((t) => [...document.querySelectorAll('.form-canvas button')].find((b) => b.textContent.includes(t) || b.title === t).click(), text);
    const view = () =>
      app.execute(() => ({
        page: [...document.querySelectorAll('.form-canvas span')].map((s) => s.textContent).find((t) => /^Page \d+ \/ \d+$/.test(t)),
        fields: [...document.querySelectorAll('.form-canvas input[data-field]')].map((i) => i.dataset.field),
        width: document.querySelector('.form-canvas input[data-field]')?.getBoundingClientRect().width ?? 0,
      }));
    const showing = (page, check = () => true) =>
      eventually(async () => {
        const v = await view();
        const fields = [1, 2, 3, 4].map((i) => `p${page}_a${i}`);
        return v.page === `Page ${page} / 50` && JSON.stringify(v.fields) === JSON.stringify(fields) && check(v) ? v : null;
      }, `page ${page} with its fields`);

    const first = await showing(1);
    await press('Next');
    await showing(2);
    const typed = '.form-canvas input[data-field="p2_a1"]';
    await erase(app, typed);
    await app.type(typed, 'Typed on page two');
    await press('Zoom in');
    await press('Zoom in');
    // drawn larger, the same page's fields on it
    await showing(2, (v) => v.width > first.width * 1.15);
    await shot(app, 'live-view-long-form-zoomed');
    await press('Prev');
    await showing(1);
    await press('Next');
    await showing(2);
    assert.equal(await app.execute(() => document.querySelector('.form-canvas input[data-field="p2_a1"]').value), 'Typed on page two');
    await waitForText(app, '#pending-count', '1 change(s) pending · ');
  });
});
