// Helpers for the forms journeys: fixtures written by independent tools, the Desktop read back by pypdf,
// and the way into the forms tab with a profile that holds a few values.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { addProfile, chooseProfile, unlockWith, waitFor } from './ui.mjs';
import { call, eventually, makeWorld } from './veltrane.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const FIXTURES = path.join(here, '..', '..', 'web', 'test-fixtures');
const PYTHON = '/usr/bin/python3';

// One world for a forms test file, with the Desktop that filled forms are saved to.
export async function makeFormsWorld() {
  const world = await makeWorld();
  const desktop = path.join(world.sandbox.home, 'Desktop');
  fs.mkdirSync(desktop);
  return { world, desktop };
}

export function pdfFixtures(dir, ...names) {
  execFileSync(PYTHON, [path.join(FIXTURES, 'pdf_fixtures.py'), dir, ...names]);
  return Object.fromEntries(names.map((n) => [n, path.join(dir, `${n}.pdf`)]));
}

export function officeFixtures(dir, ...names) {
  fs.mkdirSync(dir, { recursive: true });
  execFileSync(PYTHON, [path.join(FIXTURES, 'office_fixtures.py'), dir, ...names]);
  return Object.fromEntries(names.map((n) => [n, path.join(dir, n)]));
}

export const readOffice = (kind, file) =>
  JSON.parse(execFileSync(PYTHON, [path.join(FIXTURES, 'office_read.py'), kind, file], { encoding: 'utf8' }));

// The form fields' values and the text of every page, as pypdf reads them.
const PYPDF = `
import json, sys
from pypdf import PdfReader
r = PdfReader(sys.argv[1])
fields = {k: (v.get('/V') if v.get('/V') is None else str(v.get('/V'))) for k, v in (r.get_fields() or {}).items()}
print(json.dumps({"pages": len(r.pages), "fields": fields}))
`;
export const readPdf = (file) => JSON.parse(execFileSync(PYTHON, ['-c', PYPDF, file], { encoding: 'utf8' }));

// The widgets of page 1 as pypdf reads them: field name, value and rectangle [x, y, w, h] in PDF units.
const PYPDF_WIDGETS = `
import json, sys
from pypdf import PdfReader
page = PdfReader(sys.argv[1]).pages[0]
out = []
annots = page.get('/Annots')
for ref in (annots.get_object() if annots else []):
    a = ref.get_object()
    if a.get('/Subtype') != '/Widget':
        continue
    f = a if '/T' in a else a['/Parent'].get_object()
    x0, y0, x1, y1 = [float(v) for v in a['/Rect']]
    v = f.get('/V')
    out.append({'name': str(f['/T']), 'value': '' if v is None else str(v), 'rect': [x0, y0, x1 - x0, y1 - y0]})
print(json.dumps({'width': float(page.mediabox.width), 'height': float(page.mediabox.height), 'widgets': out}))
`;
export const readWidgets = (file) => JSON.parse(execFileSync(PYTHON, ['-c', PYPDF_WIDGETS, file], { encoding: 'utf8' }));

export const desktopFiles = (home) => {
  const dir = path.join(home, 'Desktop');
  return fs.existsSync(dir) ? fs.readdirSync(dir).sort() : [];
};

// options.signal calls the wait off.
export const waitForFile = (file, what = file, ms = 20000, options = {}) =>
  eventually(() => fs.existsSync(file) && fs.statSync(file).size > 0, what, ms, options);

// Unlocked, one profile "Ada" with the given data points, on the forms tab. options go to world.start
// (another binary, more environment).
export async function openFormsTab(world, dataDir, values, options = {}) {
  const app = await world.start(dataDir, options);
  await waitFor(app, '#lock-input');
  await unlockWith(app, 'copper kettle 42');
  await addProfile(app, 'Ada');
  const [profile] = await call(app, 'list_profiles');
  for (const [key, value] of Object.entries(values)) {
    await call(app, 'upsert_data_point', { profileId: profile.id, key, value });
  }
  await chooseProfile(app, 'Ada');
  await app.click('#tab-forms');
  await waitFor(app, '#forms');
  return { app, profileId: profile.id };
}

// Chooses a file in the form chooser, as a person picking it in the file dialog.
export async function bring(app, file) {
  await app.execute(() => {
    const toggle = document.querySelector('#forms-chooser-toggle');
    if (document.querySelector('#forms-file') === null && toggle !== null) toggle.click();
  });
  await waitFor(app, '#forms-file');
  await app.type('#forms-file', file);
}
