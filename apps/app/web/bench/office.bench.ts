// fillOfficeForm of a 5 MiB Word form with 200 label rows against the bare round trip of the same file (unzip,
// parse and rebuild word/document.xml with the same options, zip), and the fill's peak memory against the file's
// size; and of a nine-sheet, 1 MiB workbook against its bare round trip (unzip, parse and rebuild every XML part
// the label pass reads, zip). Prints the ratios; exits 1 when a time ratio is over 1.3 or the memory ratio over 4.
import { execFileSync, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { XMLBuilder, XMLParser } from 'fast-xml-parser';
import { unzipSync, zipSync } from 'fflate';
import { fillOfficeForm } from '../src/engine/office';
import { XML_OPTIONS } from '../src/engine/office/xml';
import { median } from './timing';

const MAX_TIME_RATIO = 1.3;
const MAX_MEMORY_RATIO = 4;
const PROFILE = {
  full_name: 'Ada Lovelace', date_of_birth: '12/10/1815', nationality: 'British', passport_no: '007',
  phone: '+44 20 7946 0000', address: "12 St James's Square, London",
};

function bareRoundTrip(bytes: Uint8Array): Uint8Array {
  const files = unzipSync(bytes);
  const tree = new XMLParser(XML_OPTIONS).parse(new TextDecoder().decode(files['word/document.xml']));
  files['word/document.xml'] = new TextEncoder().encode(new XMLBuilder(XML_OPTIONS).build(tree) as string);
  return zipSync(files);
}

// The parts the workbook's label pass reads: the workbook, its relationships, the shared strings, every sheet.
const READ_PARTS = /^xl\/(workbook\.xml|_rels\/workbook\.xml\.rels|sharedStrings\.xml|worksheets\/[^/]+\.xml)$/;

function bareWorkbookRoundTrip(bytes: Uint8Array): Uint8Array {
  const files = unzipSync(bytes);
  for (const name of Object.keys(files)) {
    if (!READ_PARTS.test(name)) continue;
    const tree = new XMLParser(XML_OPTIONS).parse(new TextDecoder().decode(files[name]));
    files[name] = new TextEncoder().encode(new XMLBuilder(XML_OPTIONS).build(tree) as string);
  }
  return zipSync(files);
}

const RUNS: Record<string, (bytes: Uint8Array) => unknown> = {
  fill: (bytes) => fillOfficeForm(bytes, 'docx', PROFILE),
  bare: bareRoundTrip,
  fillXlsx: (bytes) => fillOfficeForm(bytes, 'xlsx', PROFILE),
  bareXlsx: bareWorkbookRoundTrip,
};

const here = path.dirname(fileURLToPath(import.meta.url));
const [mode, which, file] = process.argv.slice(2);

if (mode === 'memory') {
  // A process of its own: peak resident memory over what it held before the one call.
  const bytes = new Uint8Array(fs.readFileSync(file!));
  const gc = (globalThis as { gc?: () => void }).gc;
  gc?.();
  const before = process.memoryUsage().rss;
  RUNS[which!]!(bytes);
  // The highest resident size the process ever had, so this is an upper bound on what the call added.
  const peak = process.resourceUsage().maxRSS * 1024;
  console.log(JSON.stringify({ extra: Math.max(0, peak - before) }));
} else {
  main();
}

function peakExtra(which: string, docx: string): number {
  const viteNode = path.resolve(here, '../node_modules/vite-node/vite-node.mjs');
  const run = spawnSync(process.execPath, ['--expose-gc', viteNode, path.join(here, 'office.bench.ts'), 'memory', which, docx], {
    cwd: path.resolve(here, '..'),
    encoding: 'utf8',
  });
  if (run.status !== 0) throw new Error(`the memory run failed: ${run.stderr}`);
  const lines = run.stdout.trim().split('\n');
  return (JSON.parse(lines[lines.length - 1]!) as { extra: number }).extra;
}

/** Median times of the two runs over the same bytes, alternating which goes first. */
function timed(bytes: Uint8Array, fill: string, bare: string): { fill: number; bare: number } {
  const times: Record<string, number[]> = { [fill]: [], [bare]: [] };
  for (let round = 0; round < 11; round++) {
    for (const which of round % 2 ? [bare, fill] : [fill, bare]) {
      const start = performance.now();
      RUNS[which]!(bytes);
      times[which]!.push(performance.now() - start);
    }
  }
  return { fill: median(times[fill]!), bare: median(times[bare]!) };
}

function main(): void {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'vtn-office-bench-'));
  execFileSync('/usr/bin/python3', [path.resolve(here, '../test-fixtures/office_fixtures.py'), dir, 'bench-5mib.docx', 'bench-9sheets.xlsx'], { timeout: 240_000 });
  const docx = path.join(dir, 'bench-5mib.docx');
  const bytes = new Uint8Array(fs.readFileSync(docx));
  const result = fillOfficeForm(bytes, 'docx', PROFILE);
  if (result.filled !== 6) throw new Error(`the benchmark form should fill 6 rows, not ${result.filled}`);

  const { fill, bare } = timed(bytes, 'fill', 'bare');
  const timeRatio = fill / bare;
  const book = new Uint8Array(fs.readFileSync(path.join(dir, 'bench-9sheets.xlsx')));
  const filledBook = fillOfficeForm(book, 'xlsx', PROFILE);
  if (filledBook.filled !== 6) throw new Error(`the benchmark workbook should fill 6 labels, not ${filledBook.filled}`);
  const xlsx = timed(book, 'fillXlsx', 'bareXlsx');
  const bookRatio = xlsx.fill / xlsx.bare;
  const memory = peakExtra('fill', docx);
  const bareMemory = peakExtra('bare', docx);
  const memoryRatio = memory / bytes.length;
  const MiB = (n: number) => (n / 1048576).toFixed(1);
  console.log(`office fill of a ${MiB(bytes.length)} MiB .docx with 200 label rows: ${fill.toFixed(0)} ms, bare round trip ${bare.toFixed(0)} ms, ratio ${timeRatio.toFixed(2)} (limit ${MAX_TIME_RATIO})`);
  console.log(`office fill peak memory: ${MiB(memory)} MiB beyond the file held, ${memoryRatio.toFixed(2)}× the file (limit ${MAX_MEMORY_RATIO}); bare round trip ${MiB(bareMemory)} MiB`);
  console.log(`office fill of a ${MiB(book.length)} MiB nine-sheet .xlsx: ${xlsx.fill.toFixed(0)} ms, bare round trip ${xlsx.bare.toFixed(0)} ms, ratio ${bookRatio.toFixed(2)} (limit ${MAX_TIME_RATIO})`);
  fs.rmSync(dir, { recursive: true, force: true });
  if (timeRatio > MAX_TIME_RATIO || bookRatio > MAX_TIME_RATIO || memoryRatio > MAX_MEMORY_RATIO) process.exit(1);
}
