// Text recognition for real in the window: Tesseract runs in a web worker from WebAssembly, fed by the embedded
// engine and English data, the model folder (vtnmodel://) and the build's remote folder (a loopback server here).
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import crypto from 'node:crypto';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';

import { makeWorld } from './veltrane.mjs';
import { base64Of, gzippedTraineddata, pdf417, textImage } from './ocr-fixtures.mjs';

// In the page: the engine, and a PNG handed over as base64 turned back into a file the user could have chosen.
const IN_PAGE = `
  window.ocrTest = {
    engine: () => window.veltraneEngine(),
    png: (b64) => new Blob([Uint8Array.from(atob(b64), (c) => c.charCodeAt(0))], { type: 'image/png' }),
  };`;

describe('text recognition in the window', () => {
  let world;
  let app;
  let fixtures;
  let remote;
  const remoteFiles = new Map(); // path under the remote folder -> bytes
  const remoteRequests = [];
  let remoteFolder;

  before(async () => {
    world = await makeWorld();
    fixtures = world.dataDir('fixtures');
    fs.mkdirSync(fixtures, { recursive: true });
    const models = path.join(world.sandbox.dirs.data, 'com.orvanta.app', 'models', 'tesseract');
    fs.mkdirSync(models, { recursive: true });
    fs.writeFileSync(path.join(models, 'deu.traineddata.gz'), gzippedTraineddata('deu'));

    app = await world.start(world.dataDir('data'), { scriptTimeoutMs: 300000 });
    await app.execute(IN_PAGE);
    remoteFolder = await app.evaluate(async () => (await window.ocrTest.engine()).ocr.REMOTE_DATA_FOLDER ?? null);
    const url = new URL(remoteFolder ?? 'missing:');
    assert.equal(url.hostname, '127.0.0.1', `the test build's remote folder must be a loopback server, not ${remoteFolder}`);
    remote = http.createServer((req, res) => {
      remoteRequests.push(req.url);
      res.setHeader('Access-Control-Allow-Origin', '*');
      const file = remoteFiles.get(req.url.slice(url.pathname.length + 1));
      res.statusCode = file ? 200 : 404;
      res.end(file ?? 'not found');
    });
    await new Promise((resolve, reject) => {
      remote.once('error', reject);
      remote.listen(Number(url.port), '127.0.0.1', resolve);
    });
  });

  after(async () => {
    await app?.stop();
    await new Promise((resolve) => (remote ? remote.close(resolve) : resolve()));
    world?.remove();
  });

  test('the recogniser’s assets reach the page whole: streamed, served in place and decompressed at once', async () => {
    const webModules = new URL('../../web/node_modules/', import.meta.url);
    const sources = {
      '/tesseract/tesseract-core-simd-lstm.wasm.js': 'tesseract.js-core/tesseract-core-simd-lstm.wasm.js',
      '/tesseract/eng.traineddata.gz': '@tesseract.js-data/eng/4.0.0_best_int/eng.traineddata.gz',
      '/tesseract/worker.min.js': 'tesseract.js/dist/worker.min.js',
    };
    const got = await app.evaluate(async (paths) => {
      const out = {};
      for (const p of paths) {
        const response = await fetch(p, { cache: 'no-store' });
        const bytes = await response.arrayBuffer();
        const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', bytes));
        const sha256 = Array.from(digest, (b) => b.toString(16).padStart(2, '0')).join('');
        out[p] = { status: response.status, size: bytes.byteLength, sha256 };
      }
      return out;
    }, Object.keys(sources));
    for (const [p, source] of Object.entries(sources)) {
      const bytes = fs.readFileSync(new URL(source, webModules));
      const sha256 = crypto.createHash('sha256').update(bytes).digest('hex');
      assert.deepEqual(got[p], { status: 200, size: bytes.length, sha256 }, p);
    }
  });

  test('a picture of the demo flat form gives its three fields on its rules; a second run reuses the recogniser', async () => {
    const runs = await app.evaluate(async () => {
      const { ocr, pdf } = await window.ocrTest.engine();
      // a picture of the page, which has no text of its own to read: recognition reads it
      const canvas = document.createElement('canvas');
      await pdf.renderPage(await pdf.makeDemoFlatPdf(), 0, canvas, 2);
      const png = await new Promise((resolve) => canvas.toBlob(resolve, 'image/png'));
      const bytes = await pdf.imageToPdf(new Uint8Array(await png.arrayBuffer()), 'image/png');
      // Counts the recognition workers started, run by run.
      const PageWorker = window.Worker;
      let started = 0;
      window.Worker = class extends PageWorker {
        constructor(url, options) {
          super(url, options);
          if (String(url).includes('/tesseract/')) started += 1;
        }
      };
      const out = [];
      try {
        for (let i = 0; i < 2; ++i) {
          const statuses = [];
          const before = started;
          const result = await ocr.detectFieldsByOcr(bytes, (s) => statuses.push(s), 'en');
          out.push({ ...result, statuses, workersStarted: started - before });
        }
      } finally {
        window.Worker = PageWorker;
      }
      const [a, b] = [await ocr.getTessWorker('en'), await ocr.getTessWorker('xx')];
      return { runs: out, sameWorker: a === b };
    });
    const [first, second] = runs.runs;
    assert.deepEqual(first.statuses, ['OCR (detecting fields)…', "Preparing on-device OCR for 'eng'…"]);
    assert.deepEqual(second.statuses, ['OCR (detecting fields)…']);
    assert.equal(runs.sameWorker, true, 'a language outside the table reads with the English recogniser');
    assert.deepEqual([first.workersStarted, second.workersStarted], [1, 0]);
    assert.deepEqual(second.fields, first.fields);

    const labels = [
      ['Full name', 'full_name', 740], ['Date of birth', 'date_of_birth', 690], ['Nationality', 'nationality', 640],
    ];
    assert.deepEqual(first.fields.map((f) => [f.name, f.ontology_key, f.kind]), labels.map(([n, k]) => [n, k, 'Text']));
    for (const [field, [, , y]] of first.fields.map((f, i) => [f, labels[i]])) {
      const { page, x, y: fy, w, h } = field.rect;
      assert.equal(page, 0);
      // On the label's rule (180 to 500 points, 2 points under the label; the picture is twice the page's size).
      assert.ok(x >= 358 && x < 380, `${field.name}: x ${x}`);
      assert.ok(x + w <= 1002 && x + w > 960, `${field.name}: right edge ${x + w}`);
      assert.ok(Math.abs(fy - (y - 2) * 2) <= 4, `${field.name}: y ${fy}, rule at ${(y - 2) * 2}`);
      assert.ok(h >= 10 && h < 40, `${field.name}: h ${h}`);
    }
    assert.match(first.note, /^Detected 3 field\(s\) from [3-9] OCR lines \(label → nearest input\)\.$/);
  });

  test('identity documents are read into fields and classed', async () => {
    const documents = [
      {
        file: textImage(path.join(fixtures, 'id-card.png'), [
          'IDENTITY CARD', 'Name: Maria Elena Costa', 'Date of Birth: 12/05/1988', 'Nationality: Italian',
          'ID No: CA1234567', 'City: Torino',
        ]),
        fields: {
          first_name: 'Maria', middle_name: 'Elena', last_name: 'Costa', date_of_birth: '12/05/1988',
          nationality: 'Italian', id_no: 'CA1234567', city: 'Torino',
        },
        key: 'driver_license_front',
      },
      {
        file: textImage(path.join(fixtures, 'business-card.png'), [
          'Anna Rossi', 'Senior Engineer, Acme Ltd', 'anna.rossi@acme-mail.com', '+91 98765 43210',
        ]),
        fields: { email_address: 'anna.rossi@acme-mail.com', cell_phone: '+91 98765 43210' },
        key: 'document_image',
      },
      {
        file: textImage(path.join(fixtures, 'passport.png'), [
          'PASSPORT', 'Passport No: P1234567', 'Surname: SHARMA', 'Given Names: PRIYA', 'Date of Birth: 14/03/1991',
          'Emergency: +44 7700 900123',
        ]),
        fields: { passport_no: 'P1234567', last_name: 'SHARMA', first_name: 'PRIYA', date_of_birth: '03/14/1991' },
        key: 'passport_image',
      },
    ];
    for (const doc of documents) {
      const got = await app.evaluate(async (b64) => {
        const { identity } = await window.ocrTest.engine();
        const progress = [];
        const { text, fields } = await identity.ocrImage(window.ocrTest.png(b64), (p) => progress.push(p), 'en');
        const image = identity.classifyIdImage(fields, { isBarcodeBack: false, text });
        return { text, fields, progress, image };
      }, base64Of(doc.file));
      const name = path.basename(doc.file);
      assert.deepEqual(got.progress, [0, 100], name);
      assert.deepEqual(Object.fromEntries(got.fields.map((f) => [f.ontology_key, f.value])), doc.fields, `${name}: ${got.text}`);
      assert.equal(got.image.key, doc.key, name);
    }
  });

  test('licence barcodes are read with ZXing from the image; an image without one gives no fields', async () => {
    const us = pdf417(path.join(fixtures, 'us-back.png'),
      '@\\n\\x1E\\rANSI 636014080102DL00410288ZC03290034DLDAQD1234562\\nDCSPUBLIC\\nDACJOHN\\nDBB01151990\\nDAK958231234\\nDCGUSA\\r');
    const ca = pdf417(path.join(fixtures, 'ca-back.png'),
      '@\\n\\x1E\\rANSI 636012080102DL00410288ZO03290034DLDAQT1234-56789\\nDAAGAGNON,LUC\\nDBB19850704\\nDAKK1A 0B1\\nDCGCAN\\r');
    const plain = path.join(fixtures, 'id-card.png');
    const got = await app.evaluate(async (images) => {
      const { identity } = await window.ocrTest.engine();
      const out = [];
      for (const b64 of images) out.push(await identity.readBarcode(window.ocrTest.png(b64)));
      out.push(await identity.readBarcode(new Blob([new Uint8Array([1, 2, 3])], { type: 'image/png' })));
      return out;
    }, [base64Of(us), base64Of(ca), base64Of(plain)]);
    const maps = got.map((fields) => Object.fromEntries(fields.map((f) => [f.ontology_key, f.value])));
    assert.deepEqual(maps, [
      {
        last_name: 'PUBLIC', first_name: 'JOHN', zip: '95823-1234', country: 'USA', license_number: 'D1234562',
        date_of_birth: '01/15/1990',
      },
      {
        last_name: 'GAGNON', first_name: 'LUC', zip: 'K1A0B1', country: 'CAN', license_number: 'T1234-56789',
        date_of_birth: '07/04/1985',
      },
      {},
      {},
    ]);
    const unreadable = await app.evaluate(async () => {
      const { identity } = await window.ocrTest.engine();
      try {
        await identity.readPdf417(new Blob([new Uint8Array([1, 2, 3])], { type: 'image/png' }));
        return 'read';
      } catch (e) {
        return e.name;
      }
    });
    assert.notEqual(unreadable, 'read');
  });

  test('bad input: an unreadable image rejects with the recogniser’s error; a broken PDF with a plain sentence; no canvas context gives the empty result', async () => {
    const got = await app.evaluate(async () => {
      const { identity, ocr, pdf } = await window.ocrTest.engine();
      let unreadable;
      try {
        await identity.ocrImage(new Blob([new Uint8Array([0x89, 0x50, 0x4e, 0x47, 1, 2, 3])], { type: 'image/png' }));
        unreadable = 'read';
      } catch (e) {
        unreadable = e instanceof Error ? e.message : `not an Error: ${e}`;
      }
      const bytes = await pdf.makeDemoFlatPdf();
      const getContext = HTMLCanvasElement.prototype.getContext;
      HTMLCanvasElement.prototype.getContext = () => null;
      let noContext;
      try {
        noContext = await ocr.detectFieldsByOcr(bytes);
      } finally {
        HTMLCanvasElement.prototype.getContext = getContext;
      }
      let notPdf;
      try {
        await ocr.detectFieldsByOcr(new TextEncoder().encode('%PDF-1.7 but nothing else'));
        notPdf = 'opened';
      } catch (e) {
        notPdf = e instanceof Error ? e.message : `not an Error: ${e}`;
      }
      // The recogniser still works after the failure.
      const after = await ocr.detectFieldsByOcr(bytes);
      return { unreadable, noContext, notPdf, afterFields: after.fields.length };
    });
    assert.notEqual(got.unreadable, 'read');
    assert.equal(got.unreadable, 'Error attempting to read image.');
    assert.deepEqual(got.noContext, { fields: [], note: 'no canvas context' });
    assert.equal(got.notPdf, "This PDF is damaged, so it can't be opened here. Try a fresh copy of the form.");
    assert.equal(got.afterFields, 3);
  });

  test('a second language is read from the model folder, never from the remote folder', async () => {
    const image = textImage(path.join(fixtures, 'german.png'), ['Größe: 180 cm', 'Straße: Hauptstraße 5', 'Geburtsort: München']);
    const got = await app.evaluate(async (b64) => {
      const { identity, ocr } = await window.ocrTest.engine();
      const statuses = [];
      const de = await ocr.getTessWorker('de', (s) => statuses.push(s));
      const en = await ocr.getTessWorker('en');
      const { text } = await identity.ocrImage(window.ocrTest.png(b64), undefined, 'de');
      return { statuses, distinct: de !== en, text };
    }, base64Of(image));
    assert.deepEqual(got.statuses, ["Preparing on-device OCR for 'deu'…"]);
    assert.equal(got.distinct, true);
    for (const word of ['Größe', 'Hauptstraße', 'München']) assert.ok(got.text.includes(word), `${word} in ${got.text}`);
    assert.deepEqual(remoteRequests.filter((r) => r.includes('deu')), []);
  });

  test('a language missing from both sources is read in English with a note, and a later call tries it again', async () => {
    // Each attempt reports its statuses, its result, and the recognition workers it started and ended.
    const attempt = () =>
      app.evaluate(async () => {
        const { ocr } = await window.ocrTest.engine();
        const statuses = [];
        const workers = { started: 0, ended: 0 };
        const PageWorker = window.Worker;
        window.Worker = class extends PageWorker {
          constructor(url, options) {
            super(url, options);
            if (String(url).includes('/tesseract/')) workers.started += 1;
          }
          terminate() {
            workers.ended += 1;
            super.terminate();
          }
        };
        const report = (result) => ({ statuses, workers, ...result });
        try {
          const worker = await ocr.getTessWorker('fr', (s) => statuses.push(s));
          const canvas = document.createElement('canvas');
          canvas.width = 600;
          canvas.height = 80;
          const g = canvas.getContext('2d');
          g.fillStyle = 'white';
          g.fillRect(0, 0, 600, 80);
          g.fillStyle = 'black';
          g.font = '36px sans-serif';
          g.fillText('Prénom : Élodie', 20, 55);
          const { data } = await worker.recognize(canvas);
          return report({ text: data.text });
        } catch (e) {
          return report({ error: String(e?.message ?? e) });
        } finally {
          window.Worker = PageWorker;
        }
      });
    const statuses = ["Preparing on-device OCR for 'fra'…", "Downloading the 'fra' OCR model once — it is then kept on your device…"];
    const english = "The 'fra' OCR model is neither on this device nor downloadable now — read in English (built in) instead.";

    const missing = await attempt();
    // English is built in and already running: the page is read with it, and the status ends on saying so.
    assert.deepEqual(missing.statuses, [...statuses, english]);
    assert.equal(missing.error, undefined);
    assert.match(missing.text, /Pr.nom/);
    assert.deepEqual(remoteRequests.filter((r) => r.includes('fra')), [`${new URL(remoteFolder).pathname}/fra.traineddata.gz`]);
    // A recogniser that could not be made is ended, not left holding its engine.
    assert.deepEqual(missing.workers, { started: 2, ended: 2 });

    remoteFiles.set('fra.traineddata.gz', gzippedTraineddata('fra'));
    const found = await attempt();
    assert.deepEqual(found.statuses, statuses);
    assert.match(found.text ?? found.error, /Élodie/);
    assert.deepEqual(found.workers, { started: 2, ended: 1 });
    assert.equal(remoteRequests.filter((r) => r.includes('fra')).length, 2);
  });
});
