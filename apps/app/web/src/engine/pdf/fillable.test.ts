import { describe, expect, test, vi } from 'vitest';

import { dataUrl, fixture, magick, pdftotext, pdftoppm, pypdfFields } from '../testing/fixtures';
import { makeFillable } from './fillable';
import type { DetectedFieldInput } from './fillable';

// Fixtures are written and results read by outside programs (python, poppler, LibreOffice): slow on a busy machine.
vi.setConfig({ testTimeout: 60_000 });

const at = (page: number, x: number, y: number, w: number, h: number) => ({ page, x, y, w, h });

describe('makeFillable', () => {
  test('creates and fills text fields and check boxes at the detected boxes', async () => {
    const detected: DetectedFieldInput[] = [
      { name: 'Full name', ontology_key: 'full_name', kind: 'Text', rect: at(0, 180, 736, 320, 20) },
      // a page that is not in the document: the first page
      { name: 'Date of birth', ontology_key: 'date_of_birth', kind: 'Text', rect: at(4, 180, 686, 320, 20) },
      // no value under its key: the matcher reads the label
      { name: 'Nationality', ontology_key: 'citizenship_box', kind: 'Text', rect: at(0, 180, 636, 320, 20) },
      { name: 'Subscribe', ontology_key: 'subscribe', kind: 'CheckBox', rect: at(0, 180, 600, 14, 14) },
      { name: 'Agree', ontology_key: 'agree', kind: 'CheckBox', rect: at(0, 220, 600, 14, 14) },
      { name: 'Nowhere', ontology_key: 'nowhere', kind: 'Text', rect: null },
    ];
    const profile = { full_name: 'Ada Lovelace', date_of_birth: '12/10/1815', nationality: 'British', agree: 'yes' };
    const got = await makeFillable(fixture('flat'), detected, profile);
    expect([got.created, got.filled]).toEqual([5, 4]);
    expect(pypdfFields(got.data)).toEqual({
      full_name: 'Ada Lovelace',
      date_of_birth: '12/10/1815',
      citizenship_box: 'British',
      subscribe: '',
      agree: '/Yes',
    });
    const shown = pdftotext(got.data);
    for (const s of ['Ada Lovelace', '12/10/1815', 'British']) expect(shown).toContain(s);
  });

  // The red area of the rendered page, in points (72 dpi): its width and height.
  const drawnSize = (bytes: Uint8Array) => {
    const shown = pdftoppm(bytes);
    let [left, top, right, bottom] = [Infinity, Infinity, -1, -1];
    for (let y = 0; y < shown.height; y++) {
      for (let x = 0; x < shown.width; x++) {
        const [r, g, b] = shown.at(x, y);
        if (r > 200 && g < 80 && b < 80) {
          left = Math.min(left, x);
          right = Math.max(right, x);
          top = Math.min(top, y);
          bottom = Math.max(bottom, y);
        }
      }
    }
    return [right - left + 1, bottom - top + 1];
  };

  test.each([
    ['wide image: the box width', 400, 100, [100, 25]],
    ['tall image: three box heights', 100, 400, [30, 120]],
    ['small image: never enlarged', 10, 10, [10, 10]],
  ])('an image value in a 100 x 40 box: %s', async (_, width, height, size) => {
    const photo = dataUrl('image/png', magick(['-size', `${width}x${height}`, 'xc:red']));
    const got = await makeFillable(
      fixture('flat'),
      [{ name: 'Photo', ontology_key: 'photo', kind: 'Text', rect: at(0, 300, 300, 100, 40) }],
      { photo },
    );
    expect([got.created, got.filled]).toEqual([1, 1]);
    expect(pypdfFields(got.data)).toEqual({});
    // within a pixel: the renderer's edge smoothing may touch one more
    const [w = 0, h = 0] = drawnSize(got.data);
    expect(Math.abs(w - (size[0] ?? 0))).toBeLessThanOrEqual(1);
    expect(Math.abs(h - (size[1] ?? 0))).toBeLessThanOrEqual(1);
  });

  test.each([
    ['the same key twice', [{ ontology_key: 'full_name' }, { ontology_key: 'full_name' }], { full_name: 'Ada' }],
    ['a value Helvetica cannot encode', [{ ontology_key: 'full_name' }], { full_name: 'Ağaoğlu' }],
  ])('%s rejects the whole operation', async (_, fields, profile) => {
    const detected = fields.map((f, i) => ({ name: 'Name', kind: 'Text', rect: at(0, 100, 100 + 30 * i, 200, 20), ...f }));
    await expect(makeFillable(fixture('flat'), detected, profile)).rejects.toThrow();
  });
});
