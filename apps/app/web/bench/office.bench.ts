// fillOfficeForm, warm, against a bare unzip and rezip of the same file (every part inflated and deflated again):
// a 5 MiB Word form with 200 label rows, a nine-sheet 1 MiB workbook, and the real Word and Excel forms shared
// beside the project (../shared/corpus/realworld-office, with its profile); and the fill's peak memory against the
// file's size. Prints the ratios, and the median and worst over the real forms; exits 1 when a time ratio is over
// 1.3 or the memory ratio over 4.
import { execFileSync, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { unzipSync, zipSync } from 'fflate';
import { fillOfficeForm } from '../src/engine/office';
import { REALWORLD_OFFICE } from '../src/engine/testing/office-corpus';
import { median } from './timing';

const MAX_TIME_RATIO = 1.3;
const MAX_MEMORY_RATIO = 4;
const PROFILE = {
  full_name: 'Ada Lovelace',
  date_of_birth: '12/10/1815',
  nationality: 'British',
  passport_no: '007',
  phone: '+44 20 7946 0000',
  address: "12 St James's Square, London",
};

const bareRoundTrip = (bytes: Uint8Array): Uint8Array => zipSync(unzipSync(bytes));

const RUNS: Record<string, (bytes: Uint8Array) => unknown> = {
  fill: (bytes) => fillOfficeForm(bytes, 'docx', PROFILE),
  bare: bareRoundTrip,
  fillXlsx: (bytes) => fillOfficeForm(bytes, 'xlsx', PROFILE),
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
  const run = spawnSync(
    process.execPath,
    ['--expose-gc', viteNode, path.join(here, 'office.bench.ts'), 'memory', which, docx],
    {
      cwd: path.resolve(here, '..'),
      encoding: 'utf8',
    },
  );
  if (run.status !== 0) throw new Error(`the memory run failed: ${run.stderr}`);
  const lines = run.stdout.trim().split('\n');
  return (JSON.parse(lines[lines.length - 1]!) as { extra: number }).extra;
}

/** Median times of the fill and the bare round trip over the same bytes, alternating which goes first. */
function timed(bytes: Uint8Array, fill: (bytes: Uint8Array) => unknown, rounds = 11): { fill: number; bare: number } {
  const runs = { fill, bare: bareRoundTrip };
  const times = { fill: [] as number[], bare: [] as number[] };
  for (let round = 0; round < rounds; round++) {
    for (const which of round % 2 ? (['bare', 'fill'] as const) : (['fill', 'bare'] as const)) {
      const start = performance.now();
      runs[which](bytes);
      times[which].push(performance.now() - start);
    }
  }
  return { fill: median(times.fill), bare: median(times.bare) };
}

// The real forms beside the project; none when they are not there.
function realForms(): { dir: string; files: string[]; profile: Record<string, string> } | null {
  const dir = REALWORLD_OFFICE;
  if (dir === null) return null;
  const profile = JSON.parse(fs.readFileSync(path.join(dir, '..', 'realworld', 'profile.json'), 'utf8')) as Record<
    string,
    string
  >;
  const files = fs
    .readdirSync(dir)
    .filter((f) => /\.(docx|xlsx)$/.test(f))
    .sort();
  return { dir, files, profile };
}

/** Each real form's ratio, printed; the median and the worst over them. */
function timeRealForms(): { median: number; worst: number } | null {
  const real = realForms();
  if (!real) {
    console.log(
      'office fill of the real forms: not measured, shared/corpus/realworld-office is not beside the project',
    );
    return null;
  }
  const ratios: number[] = [];
  for (const file of real.files) {
    const bytes = new Uint8Array(fs.readFileSync(path.join(real.dir, file)));
    const kind = file.endsWith('.docx') ? 'docx' : 'xlsx';
    const fill = (b: Uint8Array) => fillOfficeForm(b, kind, real.profile);
    const { filled } = fill(bytes);
    // Warm: both runs have been through the engine before they are timed.
    timed(bytes, fill, 5);
    const t = timed(bytes, fill, 31);
    ratios.push(t.fill / t.bare);
    console.log(
      `office fill of ${file} (${filled} values): ${t.fill.toFixed(1)} ms, bare unzip and rezip ${t.bare.toFixed(1)} ms, ratio ${(t.fill / t.bare).toFixed(2)}`,
    );
  }
  const result = { median: median(ratios), worst: Math.max(...ratios) };
  console.log(
    `office fill of the real forms: median ratio ${result.median.toFixed(2)}, worst ${result.worst.toFixed(2)} (limit ${MAX_TIME_RATIO})`,
  );
  return result;
}

function main(): void {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'vtn-office-bench-'));
  execFileSync(
    '/usr/bin/python3',
    [path.resolve(here, '../test-fixtures/office_fixtures.py'), dir, 'bench-5mib.docx', 'bench-9sheets.xlsx'],
    { timeout: 240_000 },
  );
  const docx = path.join(dir, 'bench-5mib.docx');
  const bytes = new Uint8Array(fs.readFileSync(docx));
  const result = fillOfficeForm(bytes, 'docx', PROFILE);
  if (result.filled !== 6) throw new Error(`the benchmark form should fill 6 rows, not ${result.filled}`);

  const { fill, bare } = timed(bytes, RUNS.fill!);
  const timeRatio = fill / bare;
  const book = new Uint8Array(fs.readFileSync(path.join(dir, 'bench-9sheets.xlsx')));
  const filledBook = fillOfficeForm(book, 'xlsx', PROFILE);
  if (filledBook.filled !== 6) throw new Error(`the benchmark workbook should fill 6 labels, not ${filledBook.filled}`);
  const xlsx = timed(book, RUNS.fillXlsx!);
  const bookRatio = xlsx.fill / xlsx.bare;
  const memory = peakExtra('fill', docx);
  const bareMemory = peakExtra('bare', docx);
  const memoryRatio = memory / bytes.length;
  const MiB = (n: number) => (n / 1048576).toFixed(1);
  console.log(
    `office fill of a ${MiB(bytes.length)} MiB .docx with 200 label rows: ${fill.toFixed(0)} ms, bare unzip and rezip ${bare.toFixed(0)} ms, ratio ${timeRatio.toFixed(2)} (limit ${MAX_TIME_RATIO})`,
  );
  console.log(
    `office fill peak memory: ${MiB(memory)} MiB beyond the file held, ${memoryRatio.toFixed(2)}× the file (limit ${MAX_MEMORY_RATIO}); bare round trip ${MiB(bareMemory)} MiB`,
  );
  console.log(
    `office fill of a ${MiB(book.length)} MiB nine-sheet .xlsx: ${xlsx.fill.toFixed(0)} ms, bare unzip and rezip ${xlsx.bare.toFixed(0)} ms, ratio ${bookRatio.toFixed(2)} (limit ${MAX_TIME_RATIO})`,
  );
  fs.rmSync(dir, { recursive: true, force: true });
  const real = timeRealForms();
  const realOver = real !== null && real.worst > MAX_TIME_RATIO;
  if (timeRatio > MAX_TIME_RATIO || bookRatio > MAX_TIME_RATIO || memoryRatio > MAX_MEMORY_RATIO || realOver)
    process.exit(1);
}
