// PDF fixtures written at test time by independent writers (test-fixtures/pdf_fixtures.py), and the
// independent readers that check what the engine wrote (pypdf, qpdf, poppler).
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const SCRIPT = path.resolve(here, '../../../test-fixtures/pdf_fixtures.py');
const PYTHON = '/usr/bin/python3';
const DIR = fs.mkdtempSync(path.join(os.tmpdir(), 'vtn-pdf-fixtures-'));
let written = 0;
const removeDir = () => fs.rmSync(DIR, { recursive: true, force: true });
// Test workers are not ended like processes: the folder goes when the test file's run ends.
if (process.env.VITEST) (await import('vitest')).afterAll(removeDir);
else process.once('exit', removeDir);

export type FixtureName =
  | 'acroform'
  | 'opaque'
  | 'many-fields'
  | 'many-fields-heavy'
  | 'long-form'
  | 'three-pages'
  | 'flat'
  | 'live-view'
  | 'live-view-protected'
  | 'rotated'
  | 'cropped'
  | 'encrypted'
  | 'protected-aes256'
  | 'protected-aes128'
  | 'protected-rc4'
  | 'protected-rc4-40'
  | 'protected-annotate'
  | 'protected-no-fill'
  | 'protected-no-fill-40'
  | 'protected-password'
  | 'truncated'
  | 'needs-appearances'
  | 'printed-boxes'
  | 'hidden-field'
  | 'libreoffice'
  | 'w9'
  | 'bracket-names'
  | 'fallback'
  | 'parties'
  | 'addresses'
  | 'narrow-boxes'
  | 'outlined'
  | 'blanks'
  | 'korean'
  | 'accented-radio';

/** The fixture's bytes (a fresh copy on every call). */
export function fixture(name: FixtureName): Uint8Array<ArrayBuffer> {
  const file = path.join(DIR, `${name}.pdf`);
  if (!fs.existsSync(file)) {
    execFileSync(PYTHON, [SCRIPT, DIR, name], { stdio: 'pipe', timeout: 240_000 });
  }
  return new Uint8Array(fs.readFileSync(file));
}

/** Writes bytes to a temporary file for an outside reader. */
export function tempPdf(bytes: Uint8Array, name = 'out.pdf'): string {
  const file = path.join(DIR, `${++written}-${name}`);
  fs.writeFileSync(file, bytes);
  return file;
}

/** Field values as pypdf reads them: full name → value text ("" when none; "/Yes" style names kept). */
export function pypdfFields(bytes: Uint8Array): Record<string, string> {
  const file = tempPdf(bytes);
  const out = execFileSync(PYTHON, ['-c', PYPDF_FIELDS, file], { encoding: 'utf8' });
  return JSON.parse(out) as Record<string, string>;
}

const PYPDF_FIELDS = `
import json, sys
from pypdf import PdfReader
fields = PdfReader(sys.argv[1]).get_fields() or {}
out = {}
for name, f in fields.items():
    v = f.get('/V')
    if isinstance(v, list):
        v = v[0] if v else ''
    out[name] = '' if v is None else str(v)
print(json.dumps(out))
`;

/** Field flags (/Ff) as pypdf reads them: full name → the flags number, 0 when none. */
export function pypdfFieldFlags(bytes: Uint8Array): Record<string, number> {
  const file = tempPdf(bytes);
  const out = execFileSync(PYTHON, ['-c', PYPDF_FLAGS, file], { encoding: 'utf8' });
  return JSON.parse(out) as Record<string, number>;
}

const PYPDF_FLAGS = `
import json, sys
from pypdf import PdfReader
fields = PdfReader(sys.argv[1]).get_fields() or {}
print(json.dumps({name: int(f.get('/Ff', 0)) for name, f in fields.items()}))
`;

export interface WidgetReading {
  name: string;
  value: string;
  /** [x, y, width, height] in PDF units. */
  rect: [number, number, number, number];
  /** The widget's background colour entry, null when it has none. */
  background: number[] | null;
  /** The font size its default appearance names (0 for automatic). */
  size: number;
  multiline: boolean;
}

/** The widgets of page `page` (1-based) as pypdf reads them, in page order. */
export function pypdfWidgets(bytes: Uint8Array, page = 1): WidgetReading[] {
  const file = tempPdf(bytes);
  const out = execFileSync(PYTHON, ['-c', PYPDF_WIDGETS, file, String(page)], { encoding: 'utf8' });
  return JSON.parse(out) as WidgetReading[];
}

const PYPDF_WIDGETS = `
import json, re, sys
from pypdf import PdfReader
page = PdfReader(sys.argv[1]).pages[int(sys.argv[2]) - 1]
out = []
annots = page.get('/Annots')
for ref in (annots.get_object() if annots else []):
    a = ref.get_object()
    if a.get('/Subtype') != '/Widget':
        continue
    f = a if '/T' in a else a['/Parent'].get_object()
    x0, y0, x1, y1 = [float(v) for v in a['/Rect']]
    mk = a.get('/MK') or {}
    bg = mk.get('/BG')
    da = str(f.get('/DA') or a.get('/DA') or '')
    size = re.search(r'([0-9.]+)\\s+Tf', da)
    v = f.get('/V')
    out.append({
        'name': str(f['/T']), 'value': '' if v is None else str(v),
        'rect': [x0, y0, x1 - x0, y1 - y0],
        'background': None if bg is None else [float(c) for c in bg],
        'size': float(size.group(1)) if size else 0,
        'multiline': bool(int(f.get('/Ff', 0)) & 4096),
    })
print(json.dumps(out))
`;

export interface BoxReading {
  /** 1-based. */
  page: number;
  /** [left, top, width, height] in PDF units from the crop box's upper left corner (of an unturned page). */
  box: [number, number, number, number];
  /** The state the widget shows ("/Off", "/Yes" style names; "" when it names none). */
  state: string;
}

/** Every check box and radio button widget as pypdf reads it, page by page in page order. */
export function pypdfBoxes(bytes: Uint8Array): BoxReading[] {
  const file = tempPdf(bytes);
  const out = execFileSync(PYTHON, ['-c', PYPDF_BOXES, file], { encoding: 'utf8' });
  return JSON.parse(out) as BoxReading[];
}

const PYPDF_BOXES = `
import json, sys
from pypdf import PdfReader
out = []
for n, page in enumerate(PdfReader(sys.argv[1]).pages, 1):
    crop = page.cropbox
    annots = page.get('/Annots')
    for ref in (annots.get_object() if annots else []):
        a = ref.get_object()
        if a.get('/Subtype') != '/Widget':
            continue
        kind, f = a.get('/FT'), a
        while kind is None and '/Parent' in f:
            f = f['/Parent'].get_object()
            kind = f.get('/FT')
        if kind != '/Btn' or int(f.get('/Ff', 0)) & 65536:
            continue
        x0, y0, x1, y1 = [float(v) for v in a['/Rect']]
        out.append({'page': n, 'box': [min(x0, x1) - float(crop.left), float(crop.top) - max(y0, y1), abs(x1 - x0),
                                       abs(y1 - y0)], 'state': str(a.get('/AS', ''))})
print(json.dumps(out))
`;

/** The text a viewer shows, as poppler's pdftotext extracts it (form appearances included). */
export function pdftotext(bytes: Uint8Array, extra: string[] = []): string {
  const file = tempPdf(bytes);
  return execFileSync('pdftotext', [...extra, file, '-'], { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] });
}

/** qpdf's structural check: throws when qpdf finds the file damaged. */
export function qpdfCheck(bytes: Uint8Array): string {
  const file = tempPdf(bytes);
  return execFileSync('qpdf', ['--check', file], { encoding: 'utf8' });
}

export interface Pixels {
  width: number;
  height: number;
  /** [r, g, b] at (x, y), 0 to 255. */
  at(x: number, y: number): [number, number, number];
}

/** A page as poppler draws it (its crop box, turned as displayed), at `dpi`. */
export function pdftoppm(bytes: Uint8Array, page = 1, dpi = 72): Pixels {
  const file = tempPdf(bytes);
  const ppm = execFileSync('pdftoppm', ['-cropbox', '-r', String(dpi), '-f', String(page), '-l', String(page), file], {
    maxBuffer: 1 << 28,
  });
  const header = /^P6\s+(\d+)\s+(\d+)\s+255\s/.exec(ppm.toString('latin1', 0, 40));
  if (header === null) throw new Error('pdftoppm did not give a PPM image');
  const width = Number(header[1]);
  const height = Number(header[2]);
  const start = header[0].length;
  return {
    width,
    height,
    at: (x, y) => {
      const i = start + 3 * (y * width + x);
      return [ppm[i] ?? 0, ppm[i + 1] ?? 0, ppm[i + 2] ?? 0];
    },
  };
}

/**
 * How many pixels differ between two drawings of one page inside `box` ([left, top, width, height] in PDF
 * units from the upper left corner, widened by `margin` on every side), drawn at `dpi`.
 */
export function differingPixels(a: Pixels, b: Pixels, box: readonly number[], dpi = 72, margin = 2): number {
  const scale = dpi / 72;
  const [left = 0, top = 0, width = 0, height = 0] = box;
  const x0 = Math.max(0, Math.floor((left - margin) * scale));
  const y0 = Math.max(0, Math.floor((top - margin) * scale));
  const x1 = Math.min(a.width, Math.ceil((left + width + margin) * scale));
  const y1 = Math.min(a.height, Math.ceil((top + height + margin) * scale));
  let n = 0;
  for (let y = y0; y < y1; y++) for (let x = x0; x < x1; x++) if (a.at(x, y).some((c, i) => c !== b.at(x, y)[i])) n++;
  return n;
}

/** A page as poppler draws it, as RGBA bytes (the layout a canvas gives). */
export function pdftoppmRgba(
  bytes: Uint8Array,
  dpi: number,
  page = 1,
): { width: number; height: number; data: Uint8ClampedArray } {
  const shown = pdftoppm(bytes, page, dpi);
  const data = new Uint8ClampedArray(shown.width * shown.height * 4);
  for (let y = 0; y < shown.height; y++) {
    for (let x = 0; x < shown.width; x++) {
      const i = (y * shown.width + x) * 4;
      data.set([...shown.at(x, y), 255], i);
    }
  }
  return { width: shown.width, height: shown.height, data };
}

/** The words poppler reads on page 1, in PDF units with the origin at the lower left. */
export function popplerWords(
  bytes: Uint8Array,
): Array<{ text: string; x0: number; y0: number; x1: number; y1: number }> {
  const html = pdftotext(bytes, ['-bbox', '-f', '1', '-l', '1']);
  const height = Number(/<page width="[\d.]+" height="([\d.]+)"/.exec(html)?.[1] ?? 0);
  return [
    ...html.matchAll(/<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)<\/word>/g),
  ].map((m) => ({
    text: m[5] ?? '',
    x0: Number(m[1]),
    x1: Number(m[3]),
    y0: height - Number(m[4]),
    y1: height - Number(m[2]),
  }));
}

/** A PNG drawn by ImageMagick, e.g. ['-size', '30x40', 'xc:red']. */
export function magick(args: string[], format = 'png'): Buffer {
  return execFileSync('convert', [...args, `${format}:-`], { maxBuffer: 1 << 26 });
}

export const dataUrl = (type: string, bytes: Uint8Array): string =>
  `data:${type};base64,${Buffer.from(bytes).toString('base64')}`;

export interface RgbaPixels {
  width: number;
  height: number;
  /** [r, g, b, a] at (x, y), 0 to 255. */
  at(x: number, y: number): [number, number, number, number];
}

/** An image file's pixels as ImageMagick reads them. */
export function magickPixels(bytes: Uint8Array): RgbaPixels {
  const size = execFileSync('identify', ['-format', '%w %h', '-'], { input: bytes, encoding: 'utf8' });
  const [width = 0, height = 0] = size.trim().split(' ').map(Number);
  const raw = execFileSync('convert', ['-', '-depth', '8', 'rgba:-'], { input: bytes, maxBuffer: 1 << 28 });
  return {
    width,
    height,
    at: (x, y) => {
      const i = 4 * (y * width + x);
      return [raw[i] ?? 0, raw[i + 1] ?? 0, raw[i + 2] ?? 0, raw[i + 3] ?? 0];
    },
  };
}
