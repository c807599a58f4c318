import { describe, expect, test, vi } from 'vitest';

import { dataUrl, fixture, magick, pdftoppm, pdftotext, pypdfFields, qpdfCheck } from '../testing/fixtures';
import { pdfjsWidgetDrawing } from '../testing/pdfjs-drawing';
import { applyFieldEdits } from './fields';
import { placement } from './flatten';
import { ENCRYPTED_STAMP_ERROR, UNREADABLE_OVERLAY_ERROR, overlayPlacement, stampPages } from './stamp';

// Fixtures are written and results read by outside programs (python, poppler, LibreOffice): slow on a busy machine.
vi.setConfig({ testTimeout: 60_000 });

// An overlay as a page is displayed: red top half, blue bottom half.
const halves = (width: number, height: number) =>
  dataUrl(
    'image/png',
    magick(['-size', `${width}x${height / 2}`, 'xc:red', '-size', `${width}x${height / 2}`, 'xc:blue', '-append']),
  );

const colour = ([r, g, b]: [number, number, number]) =>
  r > 200 && g < 60 && b < 60
    ? 'red'
    : b > 200 && r < 60 && g < 60
      ? 'blue'
      : r > 230 && g > 230 && b > 230
        ? 'white'
        : 'other';

describe('overlay placement', () => {
  const box = { x: 0, y: 0, width: 600, height: 800 };
  test.each([
    [0, { x: 0, y: 0, width: 600, height: 800, rotate: 0 }],
    [90, { x: 600, y: 0, width: 800, height: 600, rotate: 90 }],
    [180, { x: 600, y: 800, width: 600, height: 800, rotate: 180 }],
    [270, { x: 0, y: 800, width: 800, height: 600, rotate: 270 }],
    [-90, { x: 0, y: 800, width: 800, height: 600, rotate: 270 }],
    [450, { x: 600, y: 0, width: 800, height: 600, rotate: 90 }],
    [100, { x: 600, y: 0, width: 800, height: 600, rotate: 90 }],
  ])('rotation %d', (angle, placement) => {
    expect(overlayPlacement(box, angle)).toEqual(placement);
  });

  test('a crop box moves the overlay onto it', () => {
    expect(overlayPlacement({ x: 100, y: 50, width: 300, height: 400 }, 90)).toEqual({
      x: 400,
      y: 50,
      width: 400,
      height: 300,
      rotate: 90,
    });
  });
});

describe('a widget look placed on its page', () => {
  test.each([
    [
      'a box from the origin is moved to the rectangle',
      [100, 200, 150, 220],
      [0, 0, 50, 20],
      [1, 0, 0, 1, 0, 0],
      [1, 0, 0, 1, 100, 200],
    ],
    [
      'a box off the origin is moved by its corner',
      [100, 200, 150, 220],
      [10, 5, 60, 25],
      [1, 0, 0, 1, 0, 0],
      [1, 0, 0, 1, 90, 195],
    ],
    ['a smaller box is scaled to fit', [0, 0, 100, 40], [0, 0, 50, 20], [1, 0, 0, 1, 0, 0], [2, 0, 0, 2, 0, 0]],
    ['a turned look fits by its turned box', [0, 0, 20, 50], [0, 0, 50, 20], [0, 1, -1, 0, 0, 0], [1, 0, 0, 1, 20, 0]],
    [
      'a rectangle given corner to corner the other way',
      [150, 220, 100, 200],
      [0, 0, 50, 20],
      [1, 0, 0, 1, 0, 0],
      [1, 0, 0, 1, 100, 200],
    ],
  ] as const)('%s', (_, rect, bbox, matrix, want) => {
    expect(placement([...rect], [...bbox], [...matrix])).toEqual(want);
  });

  test('an empty box has no place', () => {
    expect(placement([0, 0, 10, 10], [0, 0, 0, 10], [1, 0, 0, 1, 0, 0])).toBeUndefined();
  });
});

describe('stampPages', () => {
  test('a page turned 90° gets its overlay upright as displayed', async () => {
    // a 300 x 400 media box shown turned: 400 wide, 300 high (its text box, drawn above, is avoided)
    const out = await stampPages(fixture('rotated'), { '0': halves(400, 300) });
    const shown = pdftoppm(out);
    expect([shown.width, shown.height]).toEqual([400, 300]);
    expect([shown.at(100, 20), shown.at(3, 140), shown.at(396, 3)].map(colour)).toEqual(['red', 'red', 'red']);
    expect([shown.at(200, 280), shown.at(3, 160), shown.at(396, 296)].map(colour)).toEqual(['blue', 'blue', 'blue']);
    qpdfCheck(out);
  });

  test('the overlay covers the crop box, which is what viewers show', async () => {
    const out = await stampPages(fixture('cropped'), { '0': halves(300, 400) });
    const shown = pdftoppm(out);
    expect([shown.width, shown.height]).toEqual([300, 400]);
    expect([shown.at(2, 2), shown.at(297, 190), shown.at(2, 397), shown.at(297, 397)].map(colour)).toEqual([
      'red',
      'red',
      'blue',
      'blue',
    ]);
  });

  test('overlays for missing pages, JPEG data URLs and empty values are ignored', async () => {
    const jpeg = dataUrl('image/jpeg', magick(['-size', '20x20', 'xc:red'], 'jpg'));
    const out = await stampPages(fixture('flat'), { '1': halves(20, 20), '0': jpeg, '': halves(20, 20), '-0': '' });
    const shown = pdftoppm(out);
    expect(colour(shown.at(10, 10))).toBe('white');
    expect(colour(shown.at(300, 820))).toBe('white');
  });

  test('an encrypted document is refused with a clear text', async () => {
    await expect(stampPages(fixture('encrypted'), { '0': halves(20, 20) })).rejects.toThrow(ENCRYPTED_STAMP_ERROR);
    expect(ENCRYPTED_STAMP_ERROR).toBe("This PDF is encrypted, so it can't be annotated or signed here.");
  });

  test("the marks lie above the form's fields, which become part of the page as they were shown", async () => {
    // a form that left drawing to the reader, ticked and typed into (its text box: x 180-430, y 720-740)
    const form = await applyFieldEdits(fixture('needs-appearances'), { full_name: 'Ada Lovelace', agree: 'Yes' });
    const bar = dataUrl(
      'image/png',
      magick(['-size', '612x792', 'xc:none', '-fill', 'red', '-draw', 'rectangle 300,55 420,68']),
    );
    const out = await stampPages(form, { '0': bar });
    const shown = pdftoppm(out);
    expect(colour(shown.at(360, 62))).toBe('red'); // over the text box's background
    expect(pdftotext(out)).toContain('Ada Lovelace');
    let tick = 0; // the agree box, x 180-200, y 540-560
    for (let y = 236; y < 248; y++) for (let x = 184; x < 196; x++) if (shown.at(x, y).every((c) => c < 110)) tick++;
    expect(tick).toBeGreaterThan(10);
    expect(pypdfFields(out)).toEqual({});
    expect((await pdfjsWidgetDrawing(out)).size).toBe(0);
    qpdfCheck(out);
  });

  test('a field hidden from view stays hidden once the fields are part of the page', async () => {
    expect(pdftotext(fixture('hidden-field'))).toContain('Shown value');
    const out = await stampPages(fixture('hidden-field'), {});
    const text = pdftotext(out);
    expect(text).toContain('Shown value');
    expect(text).not.toContain('Hidden value');
    expect(pypdfFields(out)).toEqual({});
  });

  test('a PNG that cannot be read rejects the whole stamp', async () => {
    const quiet = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    try {
      await expect(stampPages(fixture('flat'), { '0': 'data:image/png;base64,AAAA' })).rejects.toThrow(
        UNREADABLE_OVERLAY_ERROR,
      );
    } finally {
      quiet.mockRestore();
    }
  });
});
