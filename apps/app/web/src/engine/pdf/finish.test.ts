import { describe, expect, test, vi } from 'vitest';

import {
  dataUrl,
  differingPixels,
  fixture,
  magick,
  pdftoppm,
  pdftotext,
  pypdfBoxes,
  qpdfCheck,
  tempPdf,
} from '../testing/fixtures';
import type { Pixels } from '../testing/fixtures';
import { pdfjsWidgetDrawing } from '../testing/pdfjs-drawing';
import { execFileSync } from 'node:child_process';
import { applyFieldEdits } from './fields';
import { fillPdfForm } from './fill';

// Fixtures are written and results read by outside programs (python, poppler): slow on a busy machine.
vi.setConfig({ testTimeout: 60_000 });

/** The AcroForm's NeedAppearances as pypdf reads it ("absent" when it has none). */
function needAppearances(bytes: Uint8Array): string {
  const script =
    'import sys\nfrom pypdf import PdfReader\nf = PdfReader(sys.argv[1]).trailer["/Root"]["/AcroForm"]\n' +
    'print(f.get("/NeedAppearances", "absent"))';
  return execFileSync('/usr/bin/python3', ['-c', script, tempPdf(bytes)], { encoding: 'utf8' }).trim();
}

// The fixture's boxes on a 792-point-high page, at 72 dpi: one pixel per point, y from the top.
const dark = (p: Pixels, x0: number, y0: number, x1: number, y1: number) => {
  let n = 0;
  for (let y = y0; y < y1; y++) for (let x = x0; x < x1; x++) if (p.at(x, y).every((c) => c < 110)) n++;
  return n;
};
const inside = (p: Pixels, left: number, bottom: number, size: number) =>
  dark(p, left + 4, 792 - bottom - size + 4, left + size - 4, 792 - bottom - 4);

const photo = dataUrl('image/png', magick(['-size', '60x60', 'xc:blue']));

async function filledAndEdited(): Promise<Uint8Array> {
  const filled = await fillPdfForm(fixture('needs-appearances'), { full_name: 'Ada Lovelace', photo });
  return applyFieldEdits(filled.data, { agree: 'Yes', gender: 'Female' });
}

describe('a form that left drawing to the reader, once filled', () => {
  test('readers are no longer asked to redraw, and poppler shows the tick, the radio choice, the picture and the text', async () => {
    expect(needAppearances(fixture('needs-appearances'))).toBe('True');
    const out = await filledAndEdited();
    expect(needAppearances(out)).toBe('absent');
    qpdfCheck(out);
    const shown = pdftoppm(out);
    expect(inside(shown, 180, 540, 20)).toBeGreaterThan(10); // agree: ticked
    expect(inside(shown, 260, 540, 20)).toBe(0); // other: not ticked
    expect(inside(shown, 260, 580, 20)).toBeGreaterThan(10); // gender: Female chosen
    expect(inside(shown, 180, 580, 20)).toBe(0); // Male not
    expect(shown.at(200, 792 - 650)).toEqual([0, 0, 255]); // the picture, at the box's lower left
    expect(pdftotext(out)).toContain('Ada Lovelace');
    // a value the form left to the reader to draw, untouched by the fill, is drawn too
    expect(pdftotext(out)).toContain('Springfield');
  });

  test('pdf.js draws the same from the stored looks', async () => {
    const drawn = await pdfjsWidgetDrawing(await filledAndEdited());
    const strokes = (field: string) => (drawn.get(field) ?? []).map((ops) => ops.filter((o) => o === 'stroke').length);
    expect(strokes('agree')[0]).toBeGreaterThan(strokes('other')[0] ?? 0);
    expect(drawn.get('gender')?.map((ops) => ops.includes('fill'))).toEqual([false, true]);
    expect(drawn.get('photo')?.[0]).toContain('paintImageXObject');
    expect(drawn.get('full_name')?.[0]).toContain('showText');
    expect(drawn.get('city')?.[0]).toContain('showText');
  });

  test('a box that is unticked again shows empty, with its look for both states kept', async () => {
    const out = await applyFieldEdits(await filledAndEdited(), { agree: 'Off' });
    expect(inside(pdftoppm(out), 180, 540, 20)).toBe(0);
    const ticked = await applyFieldEdits(out, { agree: 'Yes' });
    expect(inside(pdftoppm(ticked), 180, 540, 20)).toBeGreaterThan(10);
  });
});

describe('a form whose boxes have a look of their own, only a tick and no off look, their frames printed on the page', () => {
  const DPI = 144;
  // single, married, student: the fixture's boxes, in page order
  const cases: Array<[string, Record<string, string>]> = [
    ['married ticked', { full_name: 'Ada Lovelace', married: 'Yes' }],
    ['married ticked, the others sent as they were', { married: 'Yes', single: 'Off', student: 'Yes' }],
  ];
  test.each(cases)(
    '%s: the boxes left as they were look exactly as before, the ticked one shows a tick',
    async (_, edits) => {
      const form = fixture('printed-boxes');
      const out = await applyFieldEdits(form, edits);
      qpdfCheck(out);
      const [single, , student] = pypdfBoxes(form);
      const before = pdftoppm(form, 1, DPI);
      const after = pdftoppm(out, 1, DPI);
      expect(differingPixels(before, after, single!.box, DPI)).toBe(0);
      expect(differingPixels(before, after, student!.box, DPI)).toBe(0);
      expect(inside(pdftoppm(out), 260, 680, 20)).toBeGreaterThan(10);
      expect(pypdfBoxes(out).map((b) => b.state)).toEqual(['/Off', '/Yes', '/Yes']);
    },
  );

  test('a box the fill unticks, which has no off look of its own, is drawn empty', async () => {
    const form = fixture('printed-boxes');
    const out = await applyFieldEdits(form, { student: 'Off' });
    expect(inside(pdftoppm(form), 340, 680, 20)).toBeGreaterThan(10);
    expect(inside(pdftoppm(out), 340, 680, 20)).toBe(0);
    expect(pypdfBoxes(out).map((b) => b.state)).toEqual(['/Off', '/Off', '/Off']);
  });
});
