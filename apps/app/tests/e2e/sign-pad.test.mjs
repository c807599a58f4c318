// The sign pad and the live form view in the real window, driven with the pointer and the keyboard. What the
// sign pad exports is read back by poppler (pdftoppm), which did not write it.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';

import { ENTER, waitFor, waitGone } from './ui.mjs';
import { eventually, makeWorld, strokeOn } from './veltrane.mjs';

const FIXTURES = path.resolve(import.meta.dirname, '../../web/test-fixtures/pdf_fixtures.py');
const CTRL = '\uE009';

function fixture(dir, name) {
  execFileSync('/usr/bin/python3', [FIXTURES, dir, name]);
  return fs.readFileSync(path.join(dir, `${name}.pdf`));
}

// One page of a PDF as poppler draws it (crop box, rotation applied), 72 pixels per PDF unit, as RGB pixels.
function renderPage(file, pageNo) {
  const ppm = execFileSync('pdftoppm', ['-r', '72', '-cropbox', '-f', String(pageNo), '-l', String(pageNo), file], { maxBuffer: 64 << 20 });
  const header = ppm.toString('latin1', 0, 64).match(/^P6\s+(\d+)\s+(\d+)\s+255\s/);
  assert.ok(header, 'pdftoppm wrote a PPM');
  const [, width, height] = header.map(Number);
  const data = ppm.subarray(header[0].length);
  return {
    width,
    height,
    at: (x, y) => {
      const i = (Math.round(y) * width + Math.round(x)) * 3;
      return [data[i], data[i + 1], data[i + 2]];
    },
  };
}

// Sign-pad canvas pixels (1.3 per PDF unit) to poppler's pixels at 72 per inch.
const toPoppler = (x, y) => [x / 1.3, y / 1.3];
const isInk = ([r, g, b]) => r < 90 && g < 110 && b > 60 && b - r > 30;
const isRed = ([r, g, b]) => r > 180 && g < 90 && b < 90;

function near(page, x, y, test, radius = 3) {
  for (let dy = -radius; dy <= radius; dy++) {
    for (let dx = -radius; dx <= radius; dx++) {
      if (test(page.at(x + dx, y + dy))) return true;
    }
  }
  return false;
}

describe('sign pad and live form view', () => {
  let world;
  let app;
  let dir;

  before(async () => {
    world = await makeWorld();
    dir = world.dataDir('fixtures');
    fs.mkdirSync(dir, { recursive: true });
    app = await world.start(world.dataDir('data'), { scriptTimeoutMs: 120000 });
  });

  after(async () => {
    await app?.stop();
    world?.remove();
  });

  // Where the ink layer lies in the viewport.
  const inkRect = () =>
    app.execute(() => {
      const r = document.querySelector('.sign-pad-ink').getBoundingClientRect();
      return { left: r.left, top: r.top, width: r.width, height: r.height };
    });
  const pageLabel = () =>
    app.execute(() => [...document.querySelectorAll('.sign-pad span')].map((s) => s.textContent).find((t) => /^Page \d/.test(t)) ?? '');
  const clickButton = (text) =>
    app.execute((t) => {
      const button = [...document.querySelectorAll('.sign-pad button')].find((b) => b.textContent.trim() === t);
      if (!button) throw new Error(`no button ${t}`);
      button.click();
    }, text);
  // A straight stroke in canvas pixels of the page shown.
  const stroke = (from, to) => strokeOn(app, '.sign-pad-ink', [from, [(from[0] + to[0]) / 2, (from[1] + to[1]) / 2], to]);
  // A page drawn by pdf.js can take long on a machine running many windows at once; a failure shows as status.
  // The page is there for a person once it is drawn in its frame with the ink layer over it.
  async function showPage(n, count) {
    const status = () => app.execute(() => document.querySelector('.sign-pad-status')?.textContent ?? '');
    await eventually(async () => (await pageLabel()) === `Page ${n} / ${count}`, `page ${n} to show`, 60000);
    await eventually(
      async () => {
        const failed = await status();
        if (failed !== '') throw new Error(`page ${n}: ${failed}`);
        return app.execute((index) => {
          const page = document.querySelector(`.sign-pad-page[data-page="${index}"]`);
          const ink = document.querySelector('.sign-pad-ink');
          if (!(page?.width > 0) || ink === null) return false;
          const at = (e) => JSON.stringify(e.getBoundingClientRect());
          return at(page) === at(ink) && at(page) === at(ink.parentElement);
        }, n - 1);
      },
      `page ${n} to render`,
      60000,
    );
  }
  const inkAt = (x, y) =>
    app.execute(
      (px, py) => {
        const c = document.querySelector('.sign-pad-ink');
        const d = c.getContext('2d').getImageData(px - 3, py - 3, 7, 7).data;
        for (let i = 3; i < d.length; i += 4) if (d[i] > 0) return true;
        return false;
      },
      x,
      y,
    );

  test('ink, a typed text and a resized stamp on three pages; undo across pages; the export shows them in place', async () => {
    const pdf = fixture(dir, 'three-pages');
    await app.evaluate(async (bytes) => {
      const stamp = document.createElement('canvas');
      stamp.width = 300;
      stamp.height = 100;
      const g = stamp.getContext('2d');
      g.fillStyle = '#e01010';
      g.fillRect(0, 0, 300, 100);
      // Each page as it is put on, before anything else runs or paints: do its frame and ink layer lie on it?
      window.pagesPutOn = [];
      new MutationObserver((changes) => {
        for (const change of changes) {
          for (const page of change.addedNodes) {
            if (!page.classList?.contains('sign-pad-page')) continue;
            const ink = document.querySelector('.sign-pad-ink');
            const at = (e) => JSON.stringify(e.getBoundingClientRect());
            window.pagesPutOn.push({ page: Number(page.dataset.page), frame: at(ink.parentElement), shown: at(page), ink: at(ink) });
          }
        }
      }).observe(document.body, { childList: true, subtree: true });
      const screens = await window.veltraneScreens();
      window.signPadResult = screens.mountSignPad(new Uint8Array(bytes), [{ key: 'signature', src: stamp.toDataURL('image/png') }]);
      window.signPadResult.then((out) => (window.signPadBytes = out ? Array.from(out) : null));
    }, [...pdf]);
    await showPage(1, 3);

    // Page 1: a pen stroke, then the stamp placed and dragged larger from its corner.
    await stroke([100, 100], [300, 100]);
    assert.ok(await inkAt(200, 100), 'the stroke is on the ink layer');
    await app.click('.sign-pad button[data-stamp="signature"]');
    const hint = await app.execute(() => document.querySelector('.sign-pad').textContent);
    assert.match(hint, /Click on the form to place the image — you can then drag it and resize it from the corner\./);
    let r = await inkRect();
    await app.pointer([
      { type: 'pointerMove', x: Math.round(r.left + 300), y: Math.round(r.top + 400) },
      { type: 'pointerDown', button: 0 },
      { type: 'pointerUp', button: 0 },
    ]);
    const placed = await eventually(
      () => app.execute(() => {
        const p = document.querySelector('.sign-pad-placement');
        return p && [p.offsetLeft, p.offsetTop, p.offsetWidth, p.offsetHeight];
      }),
      'the stamp to be placed',
      30000,
    );
    // Centred on the pointer (within the pixel the pointer could land on).
    assert.ok(Math.abs(placed[0] - 210) <= 1 && Math.abs(placed[1] - 370) <= 1, `placed at ${placed}`);
    assert.deepEqual(placed.slice(2), [180, 60]);
    const handle = await app.execute(() => {
      const h = document.querySelector('.sign-pad-handle').getBoundingClientRect();
      return [h.left + h.width / 2, h.top + h.height / 2];
    });
    await app.pointer([
      { type: 'pointerMove', x: Math.round(handle[0]), y: Math.round(handle[1]) },
      { type: 'pointerDown', button: 0 },
      { type: 'pointerMove', x: Math.round(handle[0] + 45), y: Math.round(handle[1]) },
      { type: 'pointerMove', x: Math.round(handle[0] + 90), y: Math.round(handle[1]) },
      { type: 'pointerUp', button: 0 },
    ]);
    // The drag is drawn at the window's next turn, as a person sees it a frame later.
    let resized;
    await eventually(async () => {
      resized = await app.execute(() => {
        const p = document.querySelector('.sign-pad-placement');
        return [p.offsetWidth, p.offsetHeight];
      });
      return resized[0] === 270 && resized[1] === 90;
    }, 'the stamp to be resized', 30000).catch(() => assert.deepEqual(resized, [270, 90]));

    // Text is typed into a box in the page, never a window prompt, and sits on the line clicked: its baseline at
    // the click, so the letters stand above it and nothing spills below.
    await app.execute(() => {
      window.prompt = () => {
        window.promptAsked = true;
        return null;
      };
    });
    await clickButton('🅣 Text');
    r = await inkRect();
    await app.pointer([
      { type: 'pointerMove', x: Math.round(r.left + 100), y: Math.round(r.top + 520) },
      { type: 'pointerDown', button: 0 },
      { type: 'pointerUp', button: 0 },
    ]);
    await waitFor(app, '.sign-pad-text');
    assert.equal(await app.execute(() => document.activeElement?.className), 'sign-pad-text', 'the box takes the keys');
    await app.type('.sign-pad-text', 'Ada' + ENTER);
    await waitGone(app, '.sign-pad-text');
    assert.equal(await app.execute(() => window.promptAsked ?? false), false, 'no window prompt');
    assert.ok(await inkAt(110, 514), 'the typed text stands on the line');
    assert.equal(await inkAt(110, 528), false, 'and nothing of it hangs below');
    await clickButton('✒︎ Pen');

    // Page 2 (turned): a stroke, then on page 3 an undo takes it back on page 2 and shows that page.
    await clickButton('Next ›');
    await showPage(2, 3);
    await stroke([60, 60], [200, 60]);
    await clickButton('Next ›');
    await showPage(3, 3);
    // Keys go where the keyboard focus is: a click on the page counter gives the window focus first, as a
    // person's click would.
    const counter = await app.execute(() => {
      const label = [...document.querySelectorAll('.sign-pad span')].find((s) => /^Page \d/.test(s.textContent));
      const r = label.getBoundingClientRect();
      return [r.left + r.width / 2, r.top + r.height / 2];
    });
    await app.pointer([
      { type: 'pointerMove', x: Math.round(counter[0]), y: Math.round(counter[1]) },
      { type: 'pointerDown', button: 0 },
      { type: 'pointerUp', button: 0 },
    ]);
    await app.keys([
      { type: 'keyDown', value: CTRL },
      { type: 'keyDown', value: 'z' },
      { type: 'keyUp', value: 'z' },
      { type: 'keyUp', value: CTRL },
    ]);
    await showPage(2, 3);
    assert.equal(await inkAt(130, 60), false, 'the undone stroke is gone from page 2');
    await stroke([60, 150], [200, 150]);
    await clickButton('Next ›');
    await showPage(3, 3);
    await stroke([80, 80], [250, 80]);

    // Every page turn, the undo's included, put the page on in one piece: never the new page in the old one's frame.
    const putOn = await app.execute(() => window.pagesPutOn);
    assert.deepEqual(putOn.map((p) => p.page), [0, 1, 2, 1, 2]);
    for (const p of putOn) assert.ok(p.frame === p.shown && p.ink === p.shown, `page ${p.page + 1} put on whole: ${JSON.stringify(p)}`);

    const shots = process.env.APP_E2E_ARTIFACTS ?? dir;
    fs.mkdirSync(shots, { recursive: true });
    // The X screen itself: the driver's own screenshot leaves out a canvas kept for reading back (the ink layer).
    execFileSync('import', ['-window', 'root', path.join(shots, 'sign-pad.png')], { env: { ...process.env, DISPLAY: world.display.name } });
    await clickButton('Done — flatten & save');
    const bytes = await eventually(() => app.execute(() => window.signPadBytes), 'the export', 60000);
    const out = path.join(dir, 'signed.pdf');
    fs.writeFileSync(out, Buffer.from(bytes));

    const p1 = renderPage(out, 1);
    assert.ok(near(p1, ...toPoppler(200, 100), isInk), 'page 1: the pen stroke');
    assert.ok(near(p1, ...toPoppler(345, 415), isRed), 'page 1: the stamp, grown from its corner');
    assert.ok(near(p1, ...toPoppler(460, 445), isRed, 2), 'page 1: the stamp reaches its new corner');
    assert.ok(!near(p1, ...toPoppler(200, 250), isInk), 'page 1: nothing where nothing was drawn');
    const p2 = renderPage(out, 2);
    assert.ok(p2.width > p2.height, 'page 2 is shown turned');
    assert.ok(near(p2, ...toPoppler(130, 150), isInk), 'page 2: the stroke drawn after the undo, upright');
    assert.ok(!near(p2, ...toPoppler(130, 60), isInk), 'page 2: the undone stroke is not exported');
    const p3 = renderPage(out, 3);
    assert.equal(p3.width, 300, 'page 3 is drawn as its crop box');
    assert.ok(near(p3, ...toPoppler(160, 80), isInk), 'page 3: the stroke, placed over the crop box');
  });

  test('the workers encode a page overlay pixel for pixel as the window does, and the window takes over when they cannot', async () => {
    const made = await app.evaluate(async () => {
      const { overlayPng } = await window.veltraneScreens();
      const ink = document.createElement('canvas');
      ink.width = 200;
      ink.height = 120;
      const g = ink.getContext('2d');
      g.strokeStyle = 'rgba(11, 31, 102, 0.6)';
      g.lineWidth = 6;
      g.beginPath();
      g.moveTo(10, 10);
      g.lineTo(110, 60);
      g.stroke();
      const red = document.createElement('canvas');
      red.width = 30;
      red.height = 20;
      red.getContext('2d').fillStyle = '#e01010';
      red.getContext('2d').fillRect(0, 0, 30, 20);
      const stamp = new Image();
      stamp.src = red.toDataURL('image/png');
      await stamp.decode();
      const page = { width: 200, height: 120, ink: g.getImageData(0, 0, 200, 120), images: [{ image: stamp, x: 120, y: 70, w: 60, h: 40 }] };

      const workers = overlayPng.createOverlayEncoder();
      const viaWorkers = await workers.encode(page);
      workers.close();
      // Workers that cannot draw (as where a worker has no offscreen canvas).
      const unable = `self.onmessage = (e) => self.postMessage({ id: e.data.id, error: 'OffscreenCanvas is not defined' });`;
      const broken = overlayPng.createOverlayEncoder(() => new Worker(URL.createObjectURL(new Blob([unable], { type: 'text/javascript' }))));
      const viaFallback = await broken.encode(page);
      broken.close();
      return { viaWorkers, viaFallback, here: overlayPng.encodeHere(page) };
    });
    assert.equal(made.viaWorkers.offThread, true, 'encoded by a worker');
    assert.equal(made.viaFallback.offThread, false, 'encoded by the window');

    // Read back by ImageMagick, which wrote none of them.
    const pixels = (url) => {
      assert.match(url, /^data:image\/png;base64,/);
      const png = Buffer.from(url.slice(url.indexOf(',') + 1), 'base64');
      assert.equal(execFileSync('identify', ['-format', '%m %wx%h %[channels]', 'png:-'], { input: png }).toString(), 'PNG 200x120 srgba');
      return execFileSync('convert', ['png:-', 'rgba:-'], { input: png });
    };
    const here = pixels(made.here);
    const at = (data, x, y) => [...data.subarray((y * 200 + x) * 4, (y * 200 + x) * 4 + 4)];
    assert.deepEqual(at(here, 150, 90).slice(0, 3), [224, 16, 16], 'the placed image');
    assert.equal(at(here, 150, 90)[3], 255);
    assert.ok(at(here, 60, 35)[3] > 100 && at(here, 60, 35)[3] < 200, 'the half-transparent stroke keeps its alpha');
    assert.deepEqual(at(here, 190, 10), [0, 0, 0, 0], 'transparent where nothing was drawn');
    assert.ok(pixels(made.viaWorkers.url).equals(here), 'the worker’s PNG has the window’s pixels');
    assert.ok(pixels(made.viaFallback.url).equals(here), 'the fallback’s PNG has the window’s pixels');
  });

  test('the live view lays an input over every widget and reports each change', async () => {
    const pdf = fixture(dir, 'acroform');
    // An image value in a text field, written by pypdf.
    const withImage = path.join(dir, 'acroform-image.pdf');
    const png = 'data:image/png;base64,' + Buffer.from(
      execFileSync('convert', ['-size', '40x20', 'xc:#e01010', 'png:-']),
    ).toString('base64');
    execFileSync('/usr/bin/python3', ['-c', `
import sys
from pypdf import PdfReader, PdfWriter
w = PdfWriter()
w.clone_reader_document_root(PdfReader(sys.argv[1]))
w.update_page_form_field_values(w.pages[0], {"nationality": sys.argv[3]})
w.write(sys.argv[2])
`, path.join(dir, 'acroform.pdf'), withImage, png]);
    assert.ok(pdf.length > 0);
    await app.evaluate(async (bytes) => {
      const screens = await window.veltraneScreens();
      window.formCanvasCalls = screens.mountFormCanvas(new Uint8Array(bytes));
    }, [...fs.readFileSync(withImage)]);
    const note = await eventually(
      () => app.execute(() => {
        const n = document.querySelector('.form-canvas-note')?.textContent ?? '';
        return /field\(s\) on this page/.test(n) && n;
      }),
      'the form to render',
      60000,
    );
    assert.match(note, /^\d+ field\(s\) on this page — type straight onto the form$/);
    const kinds = await app.execute(() =>
      Object.fromEntries([...document.querySelectorAll('[data-field]')].map((e) => [
        e.getAttribute('data-field') + (e.type === 'radio' ? ':' + e.title : ''),
        e.tagName.toLowerCase() + (e.type ? ':' + e.type : ''),
      ])),
    );
    assert.equal(kinds.full_name, 'input:text');
    assert.equal(kinds.agree, 'input:checkbox');
    assert.equal(kinds['gender:gender: Female'], 'input:radio');
    assert.equal(kinds.Country, 'select:select-one');
    assert.equal(kinds.nationality, 'img', 'an image value shows as the image');

    await app.click('[data-field="agree"]');
    await app.click('[data-field="gender"][title="gender: Female"]');
    await app.type('[data-field="full_name"]', 'Ada');
    await app.click('[data-field="Country"] option[value="India"]');
    const calls = await eventually(
      () => app.execute(() => window.formCanvasCalls.length >= 6 && window.formCanvasCalls),
      'the edits to be reported',
      30000,
    );
    assert.deepEqual(calls.find(([n]) => n === 'agree'), ['agree', 'Yes']);
    assert.deepEqual(calls.find(([n]) => n === 'gender'), ['gender', 'Female']);
    assert.deepEqual(calls.filter(([n]) => n === 'full_name').at(-1), ['full_name', 'Ada']);
    assert.deepEqual(calls.find(([n]) => n === 'Country'), ['Country', 'India']);
    await app.click('[data-field="agree"]');
    await eventually(
      () => app.execute(() => window.formCanvasCalls.filter(([n]) => n === 'agree').at(-1)?.[1] === 'Off'),
      'unticking to report Off',
    );
    const shots = process.env.APP_E2E_ARTIFACTS ?? dir;
    fs.mkdirSync(shots, { recursive: true });
    await app.screenshot(path.join(shots, 'form-canvas.png'));
  });
});
