import { describe, expect, test, vi } from 'vitest';

import { makeFillable } from '../pdf/fillable';
import { withPdfJs } from '../pdfjs';
import { fixture, pdftoppmRgba, popplerWords, pypdfWidgets } from '../testing/fixtures';
import { fieldsFromPage, rulingSizes } from './detect-lines';
import { findRulings } from './rulings';
import { type LayerItem, wordsOfTextLayer } from './text-layer';

// Fixtures are written and results read by outside programs (python, poppler): slow on a busy machine.
vi.setConfig({ testTimeout: 60_000 });

// The page drawn by poppler at twice its size, its ruled lines, and its words from its own text.
async function detect(bytes: Uint8Array, pageHeight = 792) {
  const pixels = pdftoppmRgba(bytes, 144);
  const words = await withPdfJs(bytes, async (doc) => {
    const page = await doc.getPage(1);
    const content = await page.getTextContent();
    const items = content.items.filter((i): i is LayerItem & typeof i => 'str' in i);
    return wordsOfTextLayer(items, page.getViewport({ scale: 2 }).transform);
  });
  const rulings = findRulings(pixels, rulingSizes(pixels.width));
  return fieldsFromPage({ words, rulings, width: pixels.width, height: pixels.height, scale: 2, pageHeight });
}

// Each blank as the fixture draws it: [x0, y0, x1, y1] in PDF units.
const BLANKS: Array<[string, string, [number, number, number, number]]> = [
  ['a ruled line after the label', 'full_name', [150, 698, 400, 720]],
  ['a label heading a ruled box, up to the cell’s side', 'first_name', [72, 600, 300, 622]],
  ['the cell beside it', 'last_name', [300, 600, 540, 622]],
  ['the wide box under them', 'address', [72, 570, 540, 592]],
  ['comb boxes after the label', 'passport_no', [168, 514, 316, 532]],
  ['a line running on under printed text, up to that text', 'date_of_birth', [150, 458, 330, 476]],
  ['a label at the right edge', 'phone', [525, 398, 600, 414]],
];

describe('blanks of every shape on a printed page', () => {
  test.each(BLANKS)('%s', async (_, key, [x0, y0, x1, y1]) => {
    const field = (await detect(fixture('blanks'))).find((f) => f.ontology_key === key);
    expect(field).toBeDefined();
    const r = field?.rect ?? { x: 0, y: 0, w: 0, h: 0 };
    // inside the blank, and most of its width
    expect(r.x).toBeGreaterThanOrEqual(x0 - 1);
    expect(r.y).toBeGreaterThanOrEqual(y0 - 1);
    expect(r.x + r.w).toBeLessThanOrEqual(x1 + 1);
    expect(r.y + r.h).toBeLessThanOrEqual(y1 + 1);
    expect(r.w).toBeGreaterThan(0.8 * (x1 - x0));
    expect(r.h).toBeGreaterThanOrEqual(8);
  });

  test('no field for another party, another datum, or a sentence; the made fields inside the page and off its text', async () => {
    const bytes = fixture('blanks');
    const fields = await detect(bytes);
    expect(fields.map((f) => f.ontology_key).sort()).toEqual(BLANKS.map(([, key]) => key).sort());
    const made = await makeFillable(bytes, fields, { full_name: 'Ada Lovelace', phone: '+1 217-555-0143' });
    const widgets = pypdfWidgets(made.data);
    expect(widgets).toHaveLength(BLANKS.length);
    const printed = popplerWords(bytes);
    for (const { name, rect } of widgets) {
      const [x, y, w, h] = rect;
      expect([name, x >= 0 && y >= 0 && x + w <= 612 && y + h <= 792]).toEqual([name, true]);
      const under = printed.filter((p) => p.x0 < x + w && x < p.x1 && p.y0 < y + h && y < p.y1).map((p) => p.text);
      expect([name, under]).toEqual([name, []]);
    }
  });
});

describe('a Korean form set in a font the file does not carry', () => {
  test('its labels are read through the character maps and its fields lie on their lines', async () => {
    const fields = await detect(fixture('korean'), 842);
    expect(fields.map((f) => [f.name, f.ontology_key])).toEqual([
      ['성명', 'full_name'],
      ['생년월일', 'date_of_birth'],
      ['국적', 'nationality'],
      ['주소', 'address'],
    ]);
    for (const [field, y] of fields.map((f, i) => [f, [718, 678, 638, 598][i] ?? 0] as const)) {
      expect(Math.abs(field.rect.y - y)).toBeLessThanOrEqual(1);
      expect(field.rect.x).toBeGreaterThanOrEqual(149);
      expect(field.rect.x + field.rect.w).toBeLessThanOrEqual(481);
    }
  });
});
