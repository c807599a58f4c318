// Word and Excel forms filled and exported in the window itself: fflate, fast-xml-parser and pdf-lib as the
// page loads them. Fixtures come from python-docx and openpyxl; results are read back by them and by poppler.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { makeWorld } from './veltrane.mjs';

const webDir = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../web');
const PYTHON = '/usr/bin/python3';
const PROFILE = { full_name: 'Ada Lovelace', date_of_birth: '12/10/1815', nationality: 'British', passport_no: '007' };

// In the page: base64 in, the engine's results out (bytes as base64 again).
const IN_PAGE = `
  window.officeTest = {
    bytes: (b64) => Uint8Array.from(atob(b64), (c) => c.charCodeAt(0)),
    b64: (bytes) => { let s = ''; for (const b of bytes) s += String.fromCharCode(b); return btoa(s); },
  };`;

describe('Word and Excel forms in the window', () => {
  let world;
  let app;
  let dir;

  const read = (kind, b64) => {
    const file = path.join(dir, `read.${kind}`);
    fs.writeFileSync(file, Buffer.from(b64, 'base64'));
    return JSON.parse(execFileSync(PYTHON, [path.join(webDir, 'test-fixtures/office_read.py'), kind, file], { encoding: 'utf8' }));
  };
  const pdftotext = (b64) => {
    const file = path.join(dir, 'export.pdf');
    fs.writeFileSync(file, Buffer.from(b64, 'base64'));
    return execFileSync('pdftotext', [file, '-'], { encoding: 'utf8' });
  };
  const fixture = (name) => fs.readFileSync(path.join(dir, name)).toString('base64');

  const fillAndExport = (b64, kind) =>
    app.evaluate(
      async (b64, kind, profile) => {
        const { office } = await window.veltraneEngine();
        const result = office.fillOfficeForm(window.officeTest.bytes(b64), kind, profile);
        const pdf = await office.officeToPdf(result.data, kind);
        return { ...result, data: window.officeTest.b64(result.data), pdf: window.officeTest.b64(pdf) };
      },
      b64,
      kind,
      PROFILE,
    );

  before(async () => {
    world = await makeWorld();
    dir = world.dataDir('office');
    fs.mkdirSync(dir, { recursive: true });
    execFileSync(PYTHON, [path.join(webDir, 'test-fixtures/office_fixtures.py'), dir, 'labels.docx', 'names.xlsx'], { timeout: 120000 });
    app = await world.start(world.dataDir('data'));
    await app.execute(IN_PAGE);
  });

  after(async () => {
    await app?.stop();
    world?.remove();
  });

  test('a Word form with label rows is filled and exported', async () => {
    const got = await fillAndExport(fixture('labels.docx'), 'docx');
    assert.deepEqual([got.created, got.filled], [4, 4]);
    assert.deepEqual(got.fields.map((f) => [f.name, f.ontology_key, f.value]), [
      ['Full name', 'full_name', 'Ada Lovelace'],
      ['Date of birth:', 'date_of_birth', '12/10/1815'],
      ['Passport No.', 'passport_no', '007'],
      ['Nationality', 'nationality', 'British'],
    ]);
    const doc = read('docx', got.data);
    assert.deepEqual(doc.tables[0].slice(0, 2), [['Full name', 'Ada Lovelace'], ['Date of birth:', '12/10/1815']]);
    assert.equal(doc.paragraphs[0], 'Passport No.: ________ 007');
    const text = pdftotext(got.pdf);
    assert.match(text, /Full name\s+\|\s+Ada Lovelace/);
    assert.match(text, /Passport No\.: ________ 007/);
  });

  test('an Excel form with defined names is filled and exported', async () => {
    const got = await fillAndExport(fixture('names.xlsx'), 'xlsx');
    assert.deepEqual([got.created, got.filled], [3, 2]); // no phone in the profile
    const book = read('xlsx', got.data);
    assert.equal(book.sheets['Sheet 1'].B3, 'Ada Lovelace');
    assert.equal(book.sheets.Data.C2, 'British');
    assert.match(pdftotext(got.pdf), /Full name\s+Ada Lovelace/);
  });

  test('a file that is not a Word document is refused with its text', async () => {
    const message = await app.evaluate(async (b64) => {
      const { office } = await window.veltraneEngine();
      try {
        office.fillOfficeForm(window.officeTest.bytes(b64), 'docx', {});
        return 'no error';
      } catch (e) {
        return e.message;
      }
    }, fixture('names.xlsx'));
    assert.equal(message, 'Not a Word document (no word/document.xml).');
  });
});
