import { describe, expect, it } from 'vitest';
import { rangeServes, rowOffsets, rowRange, windowParts, type WindowPart } from './row-window';

const even = (count: number, height = 10) => rowOffsets(count, () => height);
const rowsOf = (parts: WindowPart[]) => parts.flatMap((part) => ('row' in part ? [part.row] : []));
const heightOf = (parts: WindowPart[], offsets: Float64Array) =>
  parts.reduce(
    (sum, part) => sum + ('gap' in part ? part.gap : (offsets[part.row + 1] ?? NaN) - (offsets[part.row] ?? NaN)),
    0,
  );

describe('rowOffsets', () => {
  it('adds the heights up, the last entry being the whole height', () => {
    expect([...rowOffsets(4, (i) => [10, 50, 12.5, 10][i] ?? NaN)]).toEqual([0, 10, 60, 72.5, 82.5]);
    expect([...rowOffsets(0, () => 10)]).toEqual([0]);
  });
});

describe('rowRange', () => {
  // rows of 10 px, two rows of overscan: [count, view top, view height, first drawn, one past the last]
  it.each([
    ['an empty list draws nothing', 0, 0, 500, 0, 0],
    ['an empty list out of view draws nothing', 0, -300, 100, 0, 0],
    ['fewer rows than the view draws them all', 5, 0, 100, 0, 5],
    ['the top of a long list', 100, 0, 50, 0, 7],
    ['the middle, a row cut at the top', 100, 495, 50, 47, 57],
    ['a row that ends at the view top is out of view', 100, 100, 50, 8, 17],
    ['the last row in view', 100, 960, 50, 94, 100],
    ['the view just past the last row', 100, 1000, 50, 97, 100],
    ['a list starting below the view keeps its first rows', 100, -500, 300, 0, 3],
    ['a list starting partway down the view', 100, -30, 100, 0, 9],
    ['a single row', 1, 0, 50, 0, 1],
  ])('%s', (_what, count, top, height, start, end) => {
    expect(rowRange(even(count), top, height, 2)).toEqual({ start, end });
  });

  it('draws as many rows for a hundred thousand values as for a thousand', () => {
    for (const top of [0, 4000, 9000]) {
      const few = rowRange(even(1000), top, 600, 8);
      const many = rowRange(even(100000), top, 600, 8);
      expect(many).toEqual(few);
      expect(few.end - few.start).toBeLessThanOrEqual(600 / 10 + 1 + 2 * 8);
    }
  });

  it('follows rows of different heights', () => {
    // 10 px rows with a 120 px one at index 3: rows 0-2 span 0-30, row 3 30-150, row 4 150-160 …
    const offsets = rowOffsets(50, (i) => (i === 3 ? 120 : 10));
    expect(rowRange(offsets, 100, 40, 0)).toEqual({ start: 3, end: 3 + 1 });
    expect(rowRange(offsets, 140, 40, 1)).toEqual({ start: 2, end: 8 });
  });
});

describe('windowParts', () => {
  it('stands gaps for the rows not drawn, adding up to the whole height', () => {
    const offsets = even(100);
    const parts = windowParts(offsets, { start: 47, end: 57 }, []);
    expect(parts[0]).toEqual({ gap: 470 });
    expect(rowsOf(parts)).toEqual([47, 48, 49, 50, 51, 52, 53, 54, 55, 56]);
    expect(parts.at(-1)).toEqual({ gap: 430 });
    expect(heightOf(parts, offsets)).toBe(1000);
  });

  it('leaves out gaps of no height at either end', () => {
    expect(windowParts(even(3), { start: 0, end: 3 }, [])).toEqual([{ row: 0 }, { row: 1 }, { row: 2 }]);
    expect(windowParts(even(0), { start: 0, end: 0 }, [])).toEqual([]);
  });

  it('keeps a row outside the range in its place, between gaps', () => {
    const offsets = even(100);
    const below = windowParts(offsets, { start: 0, end: 3 }, [90]);
    expect(below).toEqual([{ row: 0 }, { row: 1 }, { row: 2 }, { gap: 870 }, { row: 90 }, { gap: 90 }]);
    const above = windowParts(offsets, { start: 50, end: 52 }, [0]);
    expect(above).toEqual([{ row: 0 }, { gap: 490 }, { row: 50 }, { row: 51 }, { gap: 480 }]);
    expect(heightOf(above, offsets)).toBe(1000);
  });

  it('draws a kept row once, and ignores a kept row that is not in the list', () => {
    const parts = windowParts(even(10), { start: 2, end: 5 }, [3, -1, 10, 3]);
    expect(rowsOf(parts)).toEqual([2, 3, 4]);
  });
});

describe('rangeServes', () => {
  // rows of 10 px, drawn for a 100 px view at 500 with 8 rows of overscan: rows 42 to 67
  const offsets = even(100);
  const drawn = rowRange(offsets, 500, 100, 8);
  const serves = (top: number, height = 100) => rangeServes(offsets, drawn, top, height, 3, 8);

  it('holds while three rows are left beyond the view on each side', () => {
    expect(drawn).toEqual({ start: 42, end: 68 });
    const down = Array.from({ length: 100 }, (_, i) => 500 + i).find((top) => !serves(top));
    const up = Array.from({ length: 100 }, (_, i) => 500 - i).find((top) => !serves(top));
    expect([down, up]).toEqual([551, 449]);
  });

  it('fails for a view that no longer needs most of the rows drawn', () => {
    expect(serves(500, 100)).toBe(true);
    expect(serves(500, 10)).toBe(false);
  });

  it('holds at the ends of the list, where fewer rows are left', () => {
    const last = rowRange(offsets, 950, 50, 8);
    expect(rangeServes(offsets, last, 950, 50, 3, 8)).toBe(true);
    expect(rangeServes(offsets, last, 2000, 50, 3, 8)).toBe(true);
    expect(rangeServes(even(0), { start: 0, end: 0 }, 0, 50, 3, 8)).toBe(true);
  });
});
