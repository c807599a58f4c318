import { describe, expect, it } from 'vitest';

import { estimatedWidth, READABLE_SIZE, valueSize } from './value-size';

describe('valueSize', () => {
  it.each([
    ['a short value at the usual size', 6, 300, 20, { size: 11, multiline: false }],
    ['a low box: as large as its height allows', 6, 300, 12, { size: 8.5, multiline: false }],
    ['a wide value: smaller, on one line', 40, 300, 20, { size: 7.25, multiline: false }],
    ['too wide for one readable line: wrapped', 30, 90, 40, { size: 8.25, multiline: true }],
    ['too wide and too low: not drawn', 30, 60, 12, undefined],
    ['no room at all', 3, 3, 20, undefined],
  ])('%s', (_, em, width, height, size) => {
    expect(valueSize(em, width, height)).toEqual(size);
  });

  it('never gives a size below the readable one', () => {
    for (let em = 1; em < 80; em += 3) {
      const got = valueSize(em, 120, 30);
      if (got !== undefined) expect(got.size).toBeGreaterThanOrEqual(READABLE_SIZE);
    }
  });
});

describe('estimatedWidth', () => {
  it('counts Hangul and Han as wide, other letters as average', () => {
    expect(estimatedWidth('김민준')).toBe(3);
    expect(estimatedWidth('محمد')).toBeCloseTo(2.4, 6);
  });
});
