import { describe, expect, test, vi } from 'vitest';

import { dataUrl, fixture, magick, pdftoppm, qpdfCheck } from '../testing/fixtures';
import { ENCRYPTED_STAMP_ERROR, overlayPlacement, stampPages } from './stamp';

// Fixtures are written and results read by outside programs (python, poppler, LibreOffice): slow on a busy machine.
vi.setConfig({ testTimeout: 60_000 });

// An overlay as a page is displayed: red top half, blue bottom half.
const halves = (width: number, height: number) =>
  dataUrl(
    'image/png',
    magick(['-size', `${width}x${height / 2}`, 'xc:red', '-size', `${width}x${height / 2}`, 'xc:blue', '-append']),
  );

const colour = ([r, g, b]: [number, number, number]) =>
  r > 200 && g < 60 && b < 60 ? 'red' : b > 200 && r < 60 && g < 60 ? 'blue' : r > 230 && g > 230 && b > 230 ? 'white' : 'other';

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

  test('a PNG that cannot be read rejects the whole stamp', async () => {
    await expect(stampPages(fixture('flat'), { '0': 'data:image/png;base64,AAAA' })).rejects.toThrow();
  });
});
