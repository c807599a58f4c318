// Forms from the web: "Fetch & fill" from an address, a download that is no form, a web search whose result
// is filled, and "Submit online" handing the address to the desktop's browser. The program is the probe build,
// whose *.test names reach the loopback server below; the address guard is the shipped one.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { makeFormsWorld, openFormsTab, pdfFixtures, readPdf, waitForFile } from './forms.mjs';
import { textImage } from './ocr-fixtures.mjs';
import { ENTER, exists, shot, textOf, waitFor, waitForText } from './ui.mjs';
import { call, eventually } from './veltrane.mjs';

const probe = process.env.NETWORK_PROBE_BINARY;

function resultsPage(hits) {
  const links = hits.map(([href, title]) => `<h2 class="result__title"><a rel="nofollow" class="result__a" href="${href}">${title}</a></h2>\n`);
  return `<!DOCTYPE html>\n<html><body>\n${links.join('')}</body></html>\n`;
}

// A desktop browser stand-in: GIO hands http(s) addresses to this script, which notes them down.
function recordingBrowser(sandbox) {
  const opened = path.join(sandbox.root, 'opened.txt');
  const script = path.join(sandbox.root, 'browser.sh');
  fs.writeFileSync(script, `#!/bin/sh\nprintf '%s\\n' "$1" >> '${opened}'\n`, { mode: 0o755 });
  const apps = path.join(sandbox.env.XDG_DATA_HOME, 'applications');
  fs.mkdirSync(apps, { recursive: true });
  fs.writeFileSync(
    path.join(apps, 'vtn-recorder.desktop'),
    `[Desktop Entry]\nType=Application\nName=Recorder\nExec=${script} %u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;\nNoDisplay=true\n`,
  );
  fs.writeFileSync(
    path.join(sandbox.env.XDG_CONFIG_HOME, 'mimeapps.list'),
    '[Default Applications]\nx-scheme-handler/http=vtn-recorder.desktop\nx-scheme-handler/https=vtn-recorder.desktop\n',
  );
  return () => (fs.existsSync(opened) ? fs.readFileSync(opened, 'utf8').split('\n').filter(Boolean) : []);
}

describe('forms from the web', { skip: !probe && 'NETWORK_PROBE_BINARY is not set' }, () => {
  let world;
  let app;
  let profileId;
  let server;
  let opened;
  const seen = [];
  let desktop;
  before(async () => {
    ({ world, desktop } = await makeFormsWorld());
    opened = recordingBrowser(world.sandbox);
    const forms = pdfFixtures(world.dataDir('fixtures'), 'acroform', 'w9');
    const pages = {
      '/forms/w4.pdf': ['application/pdf', fs.readFileSync(forms.acroform)],
      '/downloads/w9': ['application/octet-stream', fs.readFileSync(forms.w9)],
      '/notes.txt': ['text/plain', Buffer.from('Opening hours: 9 to 5\n')],
      // Served as text: only the first bytes say what a download is.
      '/scans/visa': ['text/plain', fs.readFileSync(textImage(world.dataDir('fixtures', 'visa.png'), ['VISA APPLICATION', 'Full name: ________________', 'Nationality: ________________'], { pointsize: 28 }))],
    };
    server = http.createServer((request, response) => {
      seen.push(`${request.headers.host} ${request.url}`);
      const url = new URL(request.url, 'http://x');
      if (url.pathname === '/html/') {
        const q = url.searchParams.get('q');
        const hits = q === 'taxpayer form' ? [['http://files.example.test/downloads/w9', 'Request for Taxpayer Identification']] : [];
        response.writeHead(200, { 'Content-Type': 'text/html' }).end(resultsPage(hits));
        return;
      }
      const page = pages[url.pathname];
      if (!page) {
        response.writeHead(404).end();
        return;
      }
      response.writeHead(200, { 'Content-Type': page[0], 'Content-Length': page[1].length }).end(page[1]);
    });
    await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
    const dataDir = world.dataDir('vault');
    ({ app, profileId } = await openFormsTab(world, dataDir, { full_name: 'Ada Lovelace', nationality: 'British' }, {
      binary: probe,
      env: world.env(dataDir, {
        VTN_TEST_HTTP_PORT: String(server.address().port),
        VTN_TEST_SEARCH_ENDPOINT: 'http://search.example.test',
      }),
    }));
  });
  after(async () => {
    await app?.stop();
    server?.close();
    world?.remove();
  });

  test('Fetch & fill downloads the form, fills it and stores it under the last part of its address', async () => {
    await app.click('#forms-fetch');
    await waitForText(app, '#forms-status', 'Enter a form URL (https://…).');
    await app.type('#forms-url', 'http://forms.example.test/forms/w4.pdf');
    await app.click('#forms-fetch');
    await waitForText(app, '#forms-status', 'This form already had', 30000);
    await waitForFile(path.join(desktop, 'w4.pdf'));
    assert.equal(readPdf(path.join(desktop, 'w4.pdf')).fields.full_name, 'Ada Lovelace');
    const saved = await call(app, 'list_saved_forms', { profileId });
    assert.deepEqual(saved.map((s) => [s.name, s.version_no]), [['w4.pdf', 1]]);
    assert.ok(seen.includes('forms.example.test /forms/w4.pdf'));
    await shot(app, 'forms-fetched');
  });

  test('a download that is neither PDF nor image is named on the status line and nothing is stored', async () => {
    await app.click('#forms-chooser-toggle');
    await app.clear('#forms-url');
    await app.type('#forms-url', 'http://forms.example.test/notes.txt');
    await app.click('#forms-fetch');
    await waitForText(app, '#forms-status', 'Downloaded, but it isn’t a PDF or image. Word/Excel from a URL isn’t supported yet.', 30000);
    assert.equal((await call(app, 'list_saved_forms', { profileId })).length, 1);

    await app.clear('#forms-url');
    await app.type('#forms-url', 'http://127.0.0.1:9/form.pdf');
    await app.click('#forms-fetch');
    await waitForText(app, '#error-line', 'host is not allowed (private/loopback/link-local) (click to dismiss)', 30000);
    await shot(app, 'forms-fetch-refused');
    await app.click('#error-line');
  });

  test('a downloaded image is read by text recognition, and fields are created on it and filled', async () => {
    await app.clear('#forms-url');
    await app.type('#forms-url', 'http://forms.example.test/scans/visa');
    await app.click('#forms-fetch');
    const status = await waitForText(app, '#forms-status', 'No form fields found — created', 120000);
    assert.match(status, /^No form fields found — created 2 by OCR and filled 2 from your vault;/);
    await waitForFile(path.join(desktop, 'visa.pdf'));
    assert.deepEqual(Object.values(readPdf(path.join(desktop, 'visa.pdf')).fields).sort(), ['Ada Lovelace', 'British']);
    const names = (await call(app, 'list_saved_forms', { profileId })).map((s) => s.name).sort();
    assert.deepEqual(names, ['visa', 'w4.pdf']);
  });

  test('a web search lists its results, and "Fill this" fills the chosen one', async () => {
    // The chooser folded away when the scan was brought, so the result showed; it opens again to search.
    assert.equal(await exists(app, '#forms-query'), false);
    await app.click('#forms-chooser-toggle');
    await app.type('#forms-query', 'nothing at all' + ENTER);
    await waitForText(app, '#forms-status', 'No web results found. Try different terms, or paste a URL above.', 30000);
    await app.clear('#forms-query');
    await app.type('#forms-query', 'taxpayer form');
    await app.click('#forms-search');
    await waitFor(app, '#forms-results .fill-this', 30000);
    assert.match(await textOf(app, '#forms-results'), /Request for Taxpayer Identification\s+http:\/\/files\.example\.test\/downloads\/w9/);
    await shot(app, 'forms-search-results');
    await app.click('#forms-results .fill-this');
    await waitForText(app, '#saved-file', 'w9.pdf', 30000);
    const read = readPdf(path.join(desktop, 'w9.pdf'));
    assert.equal(read.fields['topmostSubform[0].Page1[0].f1_01[0]'], 'Ada Lovelace');
    const names = (await call(app, 'list_saved_forms', { profileId })).map((s) => s.name).sort();
    assert.deepEqual(names, ['visa', 'w4.pdf', 'w9']);
  });

  test('Submit online opens the page in the browser and says how safe it is; an address that is not http is refused', async () => {
    await app.type('#submit-url', 'http://portal.example.test/submit');
    await app.click('#submit-online');
    const warning = await waitForText(app, '#submit-result', 'WARNING');
    assert.equal(warning, 'WARNING: this page uses insecure HTTP — data would cross the network in cleartext. Opened at your request.');
    assert.equal(await app.execute(() => getComputedStyle(document.querySelector('#submit-result')).color), 'rgb(179, 92, 0)');
    await eventually(() => opened().includes('http://portal.example.test/submit'), 'the browser to be handed the address');
    await shot(app, 'forms-submit-insecure');

    await app.clear('#submit-url');
    await app.type('#submit-url', 'ftp://portal.example.test/submit');
    await app.click('#submit-online');
    await waitForText(app, '#error-line', 'Enter an http(s) URL.');
    assert.equal(opened().length, 1, 'nothing else was opened');
  });
});
