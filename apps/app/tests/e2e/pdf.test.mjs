// The PDF engine in the real window: pdf.js with its worker from the embedded assets draws pages into canvases
// and reads widgets and text; forms are filled, stamped and offered as downloads there. What it wrote is read
// back here by pypdf and poppler.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { eventually, makeWorld } from './veltrane.mjs';

const FIXTURES = new URL('../../web/test-fixtures/pdf_fixtures.py', import.meta.url).pathname;
const ARTIFACTS = process.env.APP_E2E_ARTIFACTS;

describe('the PDF engine in the window', () => {
  let world;
  let app;
  let fixtureDir;
  const fixture = (name) => {
    execFileSync('/usr/bin/python3', [FIXTURES, fixtureDir, name]);
    return Array.from(fs.readFileSync(path.join(fixtureDir, `${name}.pdf`)));
  };
  const written = (bytes, name = 'out.pdf') => {
    const file = path.join(fixtureDir, name);
    fs.writeFileSync(file, Buffer.from(bytes));
    return file;
  };
  const pypdfFields = (file) =>
    JSON.parse(
      execFileSync(
        '/usr/bin/python3',
        ['-c', 'import json,sys\nfrom pypdf import PdfReader\nprint(json.dumps({k: str(v.get("/V", "")) for k, v in (PdfReader(sys.argv[1]).get_fields() or {}).items()}))', file],
        { encoding: 'utf8' },
      ),
    );

  before(async () => {
    fixtureDir = fs.mkdtempSync(path.join(os.tmpdir(), 'vtn-pdf-e2e-'));
    world = await makeWorld();
    app = await world.start(world.dataDir('data'));
  });

  after(async () => {
    await app?.stop();
    world?.remove();
    fs.rmSync(fixtureDir, { recursive: true, force: true });
  });

  test('renders a page with its widgets drawn, and keeps the caller\'s buffer whole', async () => {
    const got = await app.evaluate(async (bytes) => {
      const { pdf } = await window.veltraneEngine();
      const buffer = new Uint8Array(bytes).buffer;
      const canvas = document.createElement('canvas');
      const size = await pdf.renderPage(buffer, 0, canvas, 1);
      const pixels = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
      let dark = 0;
      for (let i = 0; i < pixels.length; i += 4) if (pixels[i] < 128 && pixels[i + 3] > 0) dark++;
      // the same buffer once more: pdf.js must not have taken it over
      const again = await pdf.renderPage(buffer, 0, document.createElement('canvas'), 2);
      return { size, canvas: [canvas.width, canvas.height], dark, length: buffer.byteLength, again: again.width };
    }, fixture('acroform'));
    assert.deepEqual(got.size, { width: 612, height: 792, numPages: 1 });
    assert.deepEqual(got.canvas, [612, 792]);
    assert.ok(got.dark > 500, `the page shows its text and boxes (${got.dark} dark pixels)`);
    assert.ok(got.length > 1000, 'the caller still holds its bytes');
    assert.equal(got.again, 1224);
  });

  test('documents opened side by side, and after one that is not a PDF, are each read whole', async () => {
    const got = await app.evaluate(async (form, flat) => {
      const { pdf } = await window.veltraneEngine();
      let refused = '';
      try {
        await pdf.renderPage(new TextEncoder().encode('not a pdf'), 0, document.createElement('canvas'));
      } catch (e) {
        refused = e.message;
      }
      const sizes = await Promise.all(
        [form, flat, form, flat].map((b) => pdf.renderPage(new Uint8Array(b), 0, document.createElement('canvas'), 1)),
      );
      const texts = await Promise.all([form, flat].map((b) => pdf.pageTextItems(new Uint8Array(b))));
      return { refused, sizes: sizes.map((s) => [Math.round(s.width), Math.round(s.height)]), first: texts.map((t) => t[0].s) };
    }, fixture('acroform'), fixture('flat'));
    // in plain words: pdf.js's own go to the log
    assert.equal(got.refused, "This file is not a PDF, so it can't be opened here. Choose the form's PDF file.");
    assert.deepEqual(got.sizes, [[612, 792], [595, 842], [612, 792], [595, 842]]);
    assert.deepEqual(got.first, ['Full name', 'Full name:']);
  });

  test('a form that left drawing to the reader shows its tick, radio choice, picture and values in pdf.js once filled', async () => {
    const got = await app.evaluate(async (bytes) => {
      const { pdf } = await window.veltraneEngine();
      const photo = document.createElement('canvas');
      photo.width = 60;
      photo.height = 60;
      const g = photo.getContext('2d');
      g.fillStyle = 'rgb(0,0,255)';
      g.fillRect(0, 0, 60, 60);
      const filled = await pdf.fillPdfForm(new Uint8Array(bytes), { full_name: 'Ada Lovelace', photo: photo.toDataURL('image/png') });
      const edited = await pdf.applyFieldEdits(filled.data, { agree: 'Yes', gender: 'Female' });
      const canvas = document.createElement('canvas');
      canvas.id = 'pdf-e2e-needs-appearances';
      document.body.replaceChildren(canvas);
      await pdf.renderPage(edited, 0, canvas, 1);
      const ctx = canvas.getContext('2d');
      // dark pixels inside a square box (its border left out), at one pixel per unit, y from the top
      const darkIn = (left, bottom, size) => {
        const d = ctx.getImageData(left + 4, 792 - bottom - size + 4, size - 8, size - 8).data;
        let n = 0;
        for (let i = 0; i < d.length; i += 4) if (d[i] < 110 && d[i + 1] < 110 && d[i + 2] < 110) n++;
        return n;
      };
      const at = (x, y) => Array.from(ctx.getImageData(x, y, 1, 1).data.slice(0, 3));
      // the left edge of the unticked box: its outline is drawn too
      const edge = ctx.getImageData(258, 792 - 556, 5, 12).data;
      let outline = 0;
      for (let i = 0; i < edge.length; i += 4) if (edge[i] < 110 && edge[i + 1] < 110 && edge[i + 2] < 110) outline++;
      return {
        outline,
        agree: darkIn(180, 540, 20),
        other: darkIn(260, 540, 20),
        female: darkIn(260, 580, 20),
        male: darkIn(180, 580, 20),
        photo: at(200, 792 - 650),
      };
    }, fixture('needs-appearances'));
    if (ARTIFACTS) {
      fs.mkdirSync(ARTIFACTS, { recursive: true });
      await app.screenshot(path.join(ARTIFACTS, 'pdf-needs-appearances.png'));
    }
    assert.ok(got.agree > 10, `the tick: ${got.agree}`);
    assert.equal(got.other, 0);
    assert.ok(got.outline >= 10, `the unticked box's outline: ${got.outline}`);
    assert.ok(got.female > 10, `the chosen button: ${got.female}`);
    assert.equal(got.male, 0);
    assert.deepEqual(got.photo, [0, 0, 255]);
  });

  test('lists a form page\'s widgets at the fitted scale and reads the page text', async () => {
    const got = await app.evaluate(async (bytes) => {
      const { pdf } = await window.veltraneEngine();
      const page = await pdf.renderFormPage(new Uint8Array(bytes), 0, document.createElement('canvas'), 1.3, 918);
      const items = await pdf.pageTextItems(new Uint8Array(bytes));
      return { width: page.width, names: page.fields.map((f) => `${f.kind}:${f.name}`), text: items.map((i) => i.s) };
    }, fixture('acroform'));
    assert.equal(got.width, 918);
    for (const name of ['text:full_name', 'radio:gender', 'dropdown:Country', 'check:agree']) assert.ok(got.names.includes(name), name);
    assert.ok(got.text.includes('Full name'));
  });

  test('fills a form, stamps a page and offers the result as a download', async () => {
    const profile = { full_name: 'Ada Lovelace', date_of_birth: '12/10/1815', nationality: 'Indian', gender: 'F', country: 'India' };
    const got = await app.evaluate(async (bytes, values) => {
      const { pdf } = await window.veltraneEngine();
      const filled = await pdf.fillPdfForm(new Uint8Array(bytes), values);
      // a signature-like overlay drawn on a canvas, as the sign pad makes them
      const ink = document.createElement('canvas');
      ink.width = 612;
      ink.height = 792;
      const ctx = ink.getContext('2d');
      ctx.fillStyle = 'rgb(255,0,0)';
      ctx.fillRect(400, 700, 150, 60);
      const stamped = await pdf.stampPages(filled.data, { 0: ink.toDataURL('image/png') });
      const shown = document.createElement('canvas');
      shown.id = 'pdf-e2e-shown';
      document.body.replaceChildren(shown);
      await pdf.renderPreview(stamped, shown);
      pdf.downloadPdf(stamped, 'filled-form.pdf');
      return { filled: filled.filled, total: filled.total, form: Array.from(filled.data), bytes: Array.from(stamped) };
    }, fixture('acroform'), profile);
    assert.deepEqual([got.filled, got.total], [6, 11]);
    assert.deepEqual(
      Object.fromEntries(
        Object.entries(pypdfFields(written(got.form, 'filled.pdf'))).filter(([k]) => ['full_name', 'dob', 'Country', 'gender'].includes(k)),
      ),
      { full_name: 'Ada Lovelace', dob: '12/10/1815', Country: 'India', gender: '/Female' },
    );
    // the stamped copy has its fields drawn into the page beneath the overlay
    const file = written(got.bytes, 'stamped.pdf');
    assert.deepEqual(pypdfFields(file), {});
    assert.match(execFileSync('pdftotext', [file, '-'], { encoding: 'utf8' }), /Ada Lovelace[\s\S]*12\/10\/1815[\s\S]*India/);
    // the overlay's red block, 400..550 x 700..760 from the top
    const ppm = execFileSync('pdftoppm', ['-r', '72', '-x', '470', '-y', '725', '-W', '1', '-H', '1', file]);
    assert.deepEqual([...ppm.subarray(ppm.length - 3)].map((v) => v > 200), [true, false, false]);
    if (ARTIFACTS) {
      fs.mkdirSync(ARTIFACTS, { recursive: true });
      await app.screenshot(path.join(ARTIFACTS, 'pdf-filled-preview.png'));
    }
    const download = await eventually(
      () => fs.readdirSync(world.sandbox.dirs.downloads).find((n) => n.startsWith('filled-form') && n.endsWith('.pdf')),
      'the download in the Download folder',
    );
    assert.deepEqual([...fs.readFileSync(path.join(world.sandbox.dirs.downloads, download))], got.bytes);
  });

  test('refuses to stamp an encrypted file; makes the demo flat form', async () => {
    const got = await app.evaluate(async (bytes) => {
      const { pdf } = await window.veltraneEngine();
      let refused = '';
      try {
        await pdf.stampPages(new Uint8Array(bytes), {});
      } catch (e) {
        refused = e.message;
      }
      return { refused, demo: Array.from(await pdf.makeDemoFlatPdf()) };
    }, fixture('encrypted'));
    assert.equal(got.refused, "This PDF is encrypted, so it can't be annotated or signed here.");
    const text = execFileSync('pdftotext', [written(got.demo, 'demo.pdf'), '-'], { encoding: 'utf8' });
    assert.match(text, /Passport Application \(flat PDF — no form fields\)/);
  });
});
