// Script fonts end to end: values in Devanagari, Chinese, Cyrillic, Arabic, Odia and Turkish are drawn in the window with Noto
// fonts that the real `script_font` command fetches from a font store on 127.0.0.1 (app_network_probe: the
// program on core-fetch's testing build, its font store a *.test address), and poppler finds the text.
//   APP_BINARY=build/apps/app/app NETWORK_PROBE_BINARY=build/apps/app/app_network_probe \
//     node --test apps/app/tests/e2e/script_fonts.e2e.mjs
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { makeSandbox, startApp, startDisplay } from '../../../../libs/frame/tests/e2e/harness.mjs';
import { notoFont } from '../../web/test-fixtures/noto-fonts.mjs';

const NO_BUS = 'unix:path=/nonexistent/vtn-no-bus';
const FIXTURES = new URL('../../web/test-fixtures/pdf_fixtures.py', import.meta.url).pathname;

describe('script fonts through the font store', () => {
  let display;
  let sandbox;
  let server;
  let app;
  const fetched = [];

  before(async () => {
    const probe = process.env.NETWORK_PROBE_BINARY;
    if (!probe || !fs.existsSync(probe)) throw new Error(`NETWORK_PROBE_BINARY must name the probe build (got ${probe})`);
    server = http.createServer((request, response) => {
      const name = decodeURIComponent(request.url.replace(/^\/o\/fonts\//, ''));
      fetched.push(name);
      const bytes = /^Noto[\w.-]+$/.test(name) ? notoFont(name) : undefined;
      if (bytes === undefined) {
        response.writeHead(404).end();
        return;
      }
      response.writeHead(200, { 'Content-Type': 'font/ttf', 'Content-Length': bytes.length }).end(bytes);
    });
    await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
    display = await startDisplay();
    sandbox = makeSandbox('veltrane-fonts-e2e-');
    // The system's fonts without Debian's Noto Sans files, so every script font has to come from the store.
    const fontConfig = path.join(sandbox.root, 'fonts.conf');
    fs.writeFileSync(
      fontConfig,
      `<?xml version="1.0"?>
<fontconfig>
  <include ignore_missing="no">/etc/fonts/fonts.conf</include>
  <selectfont><rejectfont><glob>/usr/share/fonts/truetype/noto/NotoSans*</glob></rejectfont></selectfont>
</fontconfig>
`,
    );
    app = await startApp({
      binary: probe,
      env: {
        ...sandbox.env,
        DISPLAY: display.name,
        GDK_BACKEND: 'x11',
        DBUS_SESSION_BUS_ADDRESS: NO_BUS,
        VTN_DATA_DIR: path.join(sandbox.root, 'vault'),
        VTN_TEST_HTTP_PORT: String(server.address().port),
        VTN_TEST_FONT_STORE_PREFIX: 'http://fonts.example.test/o/fonts/',
        FONTCONFIG_FILE: fontConfig,
      },
    });
    await app.waitFor(() => document.readyState === 'complete', { what: 'the app page to load' });
  });

  after(async () => {
    await app?.stop();
    server?.close();
    sandbox?.remove();
    display?.stop();
  });

  test('values of six scripts are drawn with fetched fonts; an Ethiopic one, without a font, is reported and emptied', async () => {
    execFileSync('/usr/bin/python3', [FIXTURES, sandbox.root, 'acroform']);
    const form = Array.from(fs.readFileSync(path.join(sandbox.root, 'acroform.pdf')));
    const got = await app.evaluate(async (bytes) => {
      const { pdf } = await window.veltraneEngine();
      const first = await pdf.fillPdfForm(new Uint8Array(bytes), { full_name: 'राजेश कुमार', nationality: '中国' });
      const edited = await pdf.applyFieldEdits(first.data, { dob: 'Иван Петров', zip: 'محمد' });
      const more = await pdf.fillPdfForm(new Uint8Array(bytes), { full_name: 'ଓଡ଼ିଆ', nationality: 'Ağaoğlu', dob: 'ሰላም' });
      return {
        first: [first.filled, first.unencodable],
        edited: Array.from(edited),
        more: [more.filled, more.unencodable],
        moreData: Array.from(more.data),
      };
    }, form);
    assert.deepEqual(got.first, [2, []]);
    assert.deepEqual(got.more, [2, [{ field: 'dob', value: 'ሰላም' }]]);
    // the Latin Noto file serves Cyrillic and Turkish alike; the second time it comes from the data folder
    assert.deepEqual(fetched.sort(), [
      'NotoSans-Regular.ttf',
      'NotoSansArabic-Regular.ttf',
      'NotoSansDevanagari-Regular.ttf',
      'NotoSansOriya-Regular.ttf',
      'NotoSansSC-Regular.otf',
    ]);
    const moreFile = path.join(sandbox.root, 'more.pdf');
    fs.writeFileSync(moreFile, Buffer.from(got.moreData));
    const moreShown = execFileSync('pdftotext', [moreFile, '-'], { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] });
    for (const text of ['ଓଡ଼ିଆ', 'Ağaoğlu']) assert.ok(moreShown.normalize('NFC').includes(text.normalize('NFC')), `${text} in ${moreShown}`);
    const file = path.join(sandbox.root, 'edited.pdf');
    fs.writeFileSync(file, Buffer.from(got.edited));
    const shown = execFileSync('pdftotext', [file, '-'], { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] }).replace(/\s+/g, '');
    for (const text of ['राजेशकुमार', '中国', 'ИванПетров']) assert.ok(shown.includes(text), `${text} in ${shown}`);
    assert.ok(shown.includes('محمد') || shown.includes('دمحم'), `the Arabic name in ${shown}`);
    // the fonts are kept in the data folder: the command answers from there next time
    assert.ok(fs.statSync(path.join(sandbox.root, 'vault', 'fonts', 'NotoSansDevanagari-Regular.ttf')).size > 100000);
  });
});
