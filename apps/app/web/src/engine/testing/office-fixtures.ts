// Word and Excel fixtures written at test time by independent writers (test-fixtures/office_fixtures.py), and
// the readers that check what the engine wrote: python-docx, openpyxl, ElementTree and LibreOffice itself.
import { execFileSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { afterAll } from 'vitest';

const here = path.dirname(fileURLToPath(import.meta.url));
const FIXTURES = path.resolve(here, '../../../test-fixtures/office_fixtures.py');
const READER = path.resolve(here, '../../../test-fixtures/office_read.py');
const PYTHON = '/usr/bin/python3';
// Shared by the test files of one run and by later runs while the writer script stays the same, so that
// LibreOffice starts once per fixture rather than once per test file.
const DIR = path.join(
  os.tmpdir(),
  `vtn-office-fixtures-${createHash('sha256').update(fs.readFileSync(FIXTURES)).digest('hex').slice(0, 16)}`,
);
fs.mkdirSync(DIR, { recursive: true });

export type OfficeFixture =
  | 'content-controls.docx'
  | 'controls-unmatched.docx'
  | 'placeholders.docx'
  | 'aliases.docx'
  | 'names-matcher.xlsx'
  | 'labels.docx'
  | 'streamed.docx'
  | 'nested.docx'
  | 'shapes.docx'
  | 'others.docx'
  | 'inline.docx'
  | 'lo-labels.docx'
  | 'names.xlsx'
  | 'names-missing.xlsx'
  | 'labels.xlsx'
  | 'handmade.xlsx'
  | 'shapes.xlsx'
  | 'ticks.xlsx'
  | 'lo-labels.xlsx'
  | 'lo-formulas.xlsx'
  | 'lo-array.xlsx';

/** The fixture's bytes (a fresh copy on every call). */
export function officeFixture(name: OfficeFixture): Uint8Array<ArrayBuffer> {
  const file = path.join(DIR, name);
  if (!fs.existsSync(file)) {
    // Written aside and renamed into place, so a file another test file is still writing is never read.
    const own = fs.mkdtempSync(path.join(DIR, 'new-'));
    execFileSync(PYTHON, [FIXTURES, own, name], { stdio: 'pipe', timeout: 240_000 });
    fs.renameSync(path.join(own, name), file);
    fs.rmSync(own, { recursive: true, force: true });
  }
  return new Uint8Array(fs.readFileSync(file));
}

// What the readers read, and LibreOffice's profile: one folder per test file, removed after it.
const OUT = fs.mkdtempSync(path.join(os.tmpdir(), 'vtn-office-out-'));
afterAll(() => fs.rmSync(OUT, { recursive: true, force: true }));
let written = 0;

function tempFile(bytes: Uint8Array, name: string): string {
  const file = path.join(OUT, `${++written}-${name}`);
  fs.writeFileSync(file, bytes);
  return file;
}

export interface DocxReadBack {
  /** Body paragraphs as python-docx gives them (not those inside tables or block-level controls). */
  paragraphs: string[];
  /** Each table's rows (nested tables' rows follow their cell's row), cell texts as python-docx gives them. */
  tables: string[][][];
  controls: Array<{ tag: string | null; alias: string | null; text: string; placeholder: boolean }>;
  /** Per control, each run: its text, character style and the names of its other properties. */
  control_runs: Array<Array<{ text: string; style: string | null; props: string[] }>>;
  /** Every paragraph's text in document order. */
  texts: string[];
  /** Attribute values holding line breaks, as a reader sees them. */
  attribute_breaks: string[];
  /** Every paragraph's runs in document order: text, typeface, size in half-points, bold. */
  runs: Array<Array<{ text: string; font: string | null; size: string | null; bold: boolean }>>;
}

export interface XlsxReadBack {
  /** openpyxl's values per sheet title (empty when openpyxl refuses the workbook). */
  sheets: Record<string, Record<string, string | number | boolean>>;
  styles: Record<string, Record<string, { bold: boolean }>>;
  /** Per sheet title: its state, hidden column numbers and row numbers, merged ranges. */
  layout: Record<string, { state: string; hidden_columns: number[]; hidden_rows: number[]; merged: string[] }>;
  /** Per sheet part, in XML order: each row as [its r, the r of each cell]. */
  order: Record<string, string[][]>;
  /** Per sheet part, as XML: reference → inline text or the v text. */
  cells: Record<string, Record<string, string | null>>;
  formulas: Record<string, string[]>;
  /** Per sheet part: reference → its formula element's t, ref, si and text. */
  formula_xml: Record<
    string,
    Record<string, { t: string | null; ref: string | null; si: string | null; text: string }>
  >;
  /** Shared cells without a master before them or outside its range; array blocks with cells of their own. */
  formula_problems: string[];
  /** Relationship targets and content-type overrides naming parts the package lacks. */
  dangling?: string[];
  /** The calculation chain, null without one: [sheet title, cell, i as written, l as written] per entry. */
  calc_chain?: Array<[string | null, string, string | null, string | null]> | null;
  /** Chain entries whose cell holds no formula. */
  chain_problems?: string[];
  openpyxl_error?: string;
}

export function readDocx(bytes: Uint8Array): DocxReadBack {
  const out = execFileSync(PYTHON, [READER, 'docx', tempFile(bytes, 'out.docx')], { encoding: 'utf8' });
  return JSON.parse(out) as DocxReadBack;
}

export function readXlsx(bytes: Uint8Array): XlsxReadBack {
  const out = execFileSync(PYTHON, [READER, 'xlsx', tempFile(bytes, 'out.xlsx')], { encoding: 'utf8' });
  return JSON.parse(out) as XlsxReadBack;
}

const loProfile = path.join(OUT, 'libreoffice-profile');

/**
 * Opens each file in LibreOffice headless and returns the text it shows: Word files converted to plain text,
 * workbooks to HTML (every sheet, whole cell texts) with the markup dropped and cells one per line. A file
 * LibreOffice cannot open gives no output.
 */
export function libreofficeText(files: ReadonlyArray<readonly [name: string, bytes: Uint8Array]>): Map<string, string> {
  const dir = fs.mkdtempSync(path.join(OUT, 'libreoffice-'));
  for (const [name, bytes] of files) fs.writeFileSync(path.join(dir, name), bytes);
  const run = (format: string, names: string[]) => {
    if (names.length === 0) return;
    execFileSync(
      'soffice',
      [
        `-env:UserInstallation=file://${loProfile}`,
        '--headless',
        '--convert-to',
        format,
        '--outdir',
        path.join(dir, 'out'),
        ...names.map((n) => path.join(dir, n)),
      ],
      { stdio: 'pipe', timeout: 240_000 },
    );
  };
  const words = files.map(([n]) => n).filter((n) => n.endsWith('.docx'));
  const books = files.map(([n]) => n).filter((n) => n.endsWith('.xlsx'));
  run('txt:Text (encoded):UTF8', words);
  run('html:HTML (StarCalc)', books);
  const texts = new Map<string, string>();
  for (const name of [...words, ...books]) {
    const stem = path.join(dir, 'out', name.replace(/\.[^.]+$/, ''));
    if (name.endsWith('.docx') && fs.existsSync(`${stem}.txt`)) texts.set(name, fs.readFileSync(`${stem}.txt`, 'utf8'));
    if (name.endsWith('.xlsx') && fs.existsSync(`${stem}.html`)) {
      const html = fs.readFileSync(`${stem}.html`, 'utf8');
      texts.set(name, htmlCells(html));
    }
  }
  return texts;
}

/**
 * Each workbook's first sheet as LibreOffice computes it, saved as CSV: rows of cell texts. A workbook
 * LibreOffice cannot open is missing from the result.
 */
export function libreofficeCsv(
  files: ReadonlyArray<readonly [name: string, bytes: Uint8Array]>,
): Map<string, string[][]> {
  const dir = fs.mkdtempSync(path.join(OUT, 'libreoffice-csv-'));
  for (const [name, bytes] of files) fs.writeFileSync(path.join(dir, name), bytes);
  execFileSync(
    'soffice',
    [
      `-env:UserInstallation=file://${loProfile}`,
      '--headless',
      '--convert-to',
      'csv:Text - txt - csv (StarCalc):44,34,76',
      '--outdir',
      path.join(dir, 'out'),
      ...files.map(([n]) => path.join(dir, n)),
    ],
    { stdio: 'pipe', timeout: 240_000 },
  );
  const sheets = new Map<string, string[][]>();
  for (const [name] of files) {
    const file = path.join(dir, 'out', name.replace(/\.[^.]+$/, '.csv'));
    if (fs.existsSync(file)) sheets.set(name, parseCsv(fs.readFileSync(file, 'utf8')));
  }
  return sheets;
}

function parseCsv(text: string): string[][] {
  const rows: string[][] = [];
  let row: string[] = [];
  let cell = '';
  let quoted = false;
  for (let i = 0; i < text.length; i++) {
    const ch = text[i]!;
    if (quoted) {
      if (ch === '"' && text[i + 1] === '"') {
        cell += '"';
        i++;
      } else if (ch === '"') quoted = false;
      else cell += ch;
    } else if (ch === '"') quoted = true;
    else if (ch === ',') {
      row.push(cell);
      cell = '';
    } else if (ch === '\n') {
      rows.push([...row, cell]);
      row = [];
      cell = '';
    } else if (ch !== '\r') cell += ch;
  }
  if (cell !== '' || row.length > 0) rows.push([...row, cell]);
  return rows;
}

function htmlCells(html: string): string {
  const entities: Record<string, string> = { amp: '&', lt: '<', gt: '>', quot: '"', apos: "'", nbsp: ' ' };
  return html
    .replace(/<(script|style)[\s\S]*?<\/\1>/gi, '')
    .replace(/<\/t[dh]>/gi, '\n')
    .replace(/<[^>]*>/g, '')
    .replace(/&(#\d+|[a-z]+);/gi, (m, e: string) =>
      e.startsWith('#') ? String.fromCodePoint(Number(e.slice(1))) : (entities[e] ?? m),
    )
    .split('\n')
    .map((line) => line.trim())
    .filter((line) => line !== '')
    .join('\n');
}

/** The text of a PDF as poppler's pdftotext reads it, and its page count from pdfinfo. */
export function pdfTextAndPages(bytes: Uint8Array): { text: string; pages: number } {
  const file = tempFile(bytes, 'out.pdf');
  const text = execFileSync('pdftotext', [file, '-'], { encoding: 'utf8' });
  const info = execFileSync('pdfinfo', [file], { encoding: 'utf8' });
  return { text, pages: Number(/^Pages:\s+(\d+)/m.exec(info)?.[1]) };
}

/** The parts of a zip as Python's zipfile lists them: name, compressed size, expanded size. */
export function zipListing(bytes: Uint8Array): Array<[string, number, number]> {
  const out = execFileSync(PYTHON, ['-c', ZIP_LISTING, tempFile(bytes, 'listing.zip')], { encoding: 'utf8' });
  return JSON.parse(out) as Array<[string, number, number]>;
}

const ZIP_LISTING = `
import json, sys, zipfile
print(json.dumps([[i.filename, i.compress_size, i.file_size] for i in zipfile.ZipFile(sys.argv[1]).infolist()]))
`;
