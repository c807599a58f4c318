import { describe, expect, it } from 'vitest';

import { findRulings } from './rulings';

// A white page with black rectangles [x0, y0, x1, y1) painted on it.
function pixels(width: number, height: number, dark: Array<[number, number, number, number]>) {
  const data = new Uint8ClampedArray(width * height * 4).fill(255);
  for (const [x0, y0, x1, y1] of dark) {
    for (let y = y0; y < y1; y++)
      for (let x = x0; x < x1; x++) data.fill(0, (y * width + x) * 4, (y * width + x) * 4 + 3);
  }
  return { width, height, data };
}

describe('findRulings', () => {
  const sizes = { minLength: 30, minHeight: 20, maxThickness: 4 };

  it('finds thin horizontal and vertical rules and passes over short strokes and solid bars', () => {
    const page = pixels(200, 120, [
      [10, 50, 190, 52], // a rule two pixels thick
      [100, 10, 101, 45], // a vertical rule one pixel wide
      [10, 20, 25, 22], // a stroke too short
      [10, 80, 190, 100], // a solid bar
    ]);
    expect(findRulings(page, sizes)).toEqual({
      horizontal: [{ x0: 10, x1: 190, y0: 50, y1: 52 }],
      vertical: [{ x0: 100, x1: 101, y0: 10, y1: 45 }],
    });
  });

  it('pale shading is paper, not ink', () => {
    const page = pixels(100, 20, []);
    for (let x = 0; x < 100; x++) page.data.fill(230, (10 * 100 + x) * 4, (10 * 100 + x) * 4 + 3);
    expect(findRulings(page, sizes).horizontal).toEqual([]);
  });
});
