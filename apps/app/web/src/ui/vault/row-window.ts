// Which rows of a long table are in the DOM: those in view plus a few either side, with gaps of the right height
// for the rest, so the page scrolls over the whole list while mounting costs the same for ten rows or ten thousand.

// Where row i starts (i = count: where the list ends).
const at = (offsets: Float64Array, i: number): number => offsets[i] as number;

// Row i spans [offsets[i], offsets[i + 1]); offsets[count] is the whole list's height.
export function rowOffsets(count: number, heightOf: (index: number) => number): Float64Array {
  const offsets = new Float64Array(count + 1);
  for (let i = 0; i < count; ++i) offsets[i + 1] = at(offsets, i) + heightOf(i);
  return offsets;
}

// The first row in 0..count for which `holds` is true, `holds` being false then true down the list (count when
// it never holds).
function firstRow(offsets: Float64Array, holds: (row: number) => boolean): number {
  let low = 0;
  let high = offsets.length - 1;
  while (low < high) {
    const mid = (low + high) >>> 1;
    if (holds(mid)) high = mid;
    else low = mid + 1;
  }
  return low;
}

// The first row whose bottom lies below y (count when none does).
const firstEndingBelow = (offsets: Float64Array, y: number): number => firstRow(offsets, (i) => at(offsets, i + 1) > y);

// The first row that starts at or below y (count when none does).
const firstStartingAtOrBelow = (offsets: Float64Array, y: number): number =>
  firstRow(offsets, (i) => at(offsets, i) >= y);

export interface RowRange {
  start: number; // first row in the DOM
  end: number; // one past the last
}

// The rows to draw for a view of `viewHeight` whose top is `viewTop` below the list's top (negative while the list
// starts below the view's top), `overscan` more on each side. A list wholly out of view keeps the overscan rows at
// its edge nearer the view, so that it is never empty while rows exist.
export function rowRange(offsets: Float64Array, viewTop: number, viewHeight: number, overscan: number): RowRange {
  const count = offsets.length - 1;
  if (count === 0) return { start: 0, end: 0 };
  const first = Math.min(firstEndingBelow(offsets, viewTop), count - 1);
  const end = Math.max(firstStartingAtOrBelow(offsets, viewTop + viewHeight), first + 1);
  return { start: Math.max(0, first - overscan), end: Math.min(count, end + overscan) };
}

export type WindowPart = { gap: number } | { row: number };

// The table body top to bottom: the range's rows, each row in `keep` outside it (one being edited or holding the
// focus stays where it is, out of view or not), and a gap for each run of rows not drawn. Gaps of zero are left out.
export function windowParts(offsets: Float64Array, range: RowRange, keep: readonly number[]): WindowPart[] {
  const count = offsets.length - 1;
  const rows = new Set<number>();
  for (let i = range.start; i < range.end; ++i) rows.add(i);
  for (const i of keep) if (i >= 0 && i < count) rows.add(i);
  const parts: WindowPart[] = [];
  let next = 0; // the first row not yet placed
  for (const i of [...rows].sort((a, b) => a - b)) {
    const gap = at(offsets, i) - at(offsets, next);
    if (gap > 0) parts.push({ gap });
    parts.push({ row: i });
    next = i + 1;
  }
  const rest = at(offsets, count) - at(offsets, next);
  if (rest > 0) parts.push({ gap: rest });
  return parts;
}

const within = (inner: RowRange, outer: RowRange): boolean => inner.start >= outer.start && inner.end <= outer.end;

// Whether rows drawn with `overscan` still serve a view: at least `margin` rows beyond it on each side (or the list's
// end), and not more than twice the overscan. Steady scrolling then draws anew every few rows, not at each one.
export function rangeServes(
  offsets: Float64Array,
  drawn: RowRange,
  viewTop: number,
  viewHeight: number,
  margin: number,
  overscan: number,
): boolean {
  return (
    within(rowRange(offsets, viewTop, viewHeight, margin), drawn) &&
    within(drawn, rowRange(offsets, viewTop, viewHeight, 2 * overscan))
  );
}
