// Keeps a table body's rows windowed against the page's scrolling: the rows in view and OVERSCAN either side are
// drawn, gaps stand for the rest. Row heights are measured as rows are drawn; a row not yet drawn counts as the
// typical height, which is measured once and kept while it holds.
import { useEffect, useLayoutEffect, useMemo, useRef, useState } from 'react';
import { flushSync } from 'react-dom';
import { rangeServes, rowOffsets, type RowRange, rowRange, windowParts } from './row-window';

// Rows drawn beyond the view on each side, drawn anew once fewer than MARGIN are left on a side.
const OVERSCAN = 8;
const MARGIN = 3;

// Shared by every mount, so that the tab opens with the right rows on the first render. The typical height is
// measured once, and again after the window changes width.
const GUESSED_HEIGHT = 36;
let typicalHeight: number | null = null;
let listTopInPage: number | null = null;

interface View {
  top: number; // the view's top below the list's top
  height: number;
  focusKey: string | null; // the row holding the keyboard focus when the view was taken
  overscan: number;
}

// On opening, only MARGIN rows beyond the view: the first scroll brings the rest.
const guessView = (): View => ({
  top: listTopInPage === null ? 0 : window.scrollY - listTopInPage,
  height: window.innerHeight,
  focusKey: null,
  overscan: MARGIN,
});

// Where the body's top is against the view, and which of its rows holds the focus.
function viewOf(body: HTMLTableSectionElement): View {
  const top = body.getBoundingClientRect().top;
  listTopInPage = top + window.scrollY;
  const focused = document.activeElement;
  const row = focused !== null && body.contains(focused) ? focused.closest<HTMLElement>('tr[data-key]') : null;
  return { top: -top, height: window.innerHeight, focusKey: row?.dataset.key ?? null, overscan: OVERSCAN };
}

interface Drawn {
  offsets: Float64Array;
  range: RowRange;
  focusKey: string | null;
}

// A new view is drawn when the rows drawn no longer serve it, or when the focus has left or joined a row.
const redraws = (drawn: Drawn, now: View): boolean =>
  now.focusKey !== drawn.focusKey || !rangeServes(drawn.offsets, drawn.range, now.top, now.height, MARGIN, OVERSCAN);

// A browser that anchors scrolling keeps what is in view still when rows above it change height; others are helped.
const anchorsScrolling = typeof CSS !== 'undefined' && CSS.supports('overflow-anchor', 'auto');

export function useRowWindow(keys: readonly string[], keep: string | null) {
  const body = useRef<HTMLTableSectionElement>(null);
  const heights = useRef(new Map<string, number>());
  const [measured, setMeasured] = useState(0);
  const [view, setView] = useState(guessView);

  const offsets = useMemo(() => {
    const assumed = typicalHeight ?? GUESSED_HEIGHT;
    return rowOffsets(keys.length, (i) => heights.current.get(keys[i] ?? '') ?? assumed);
    // eslint-disable-next-line react-hooks/exhaustive-deps -- `measured` counts changes to the heights, which live outside React's state
  }, [keys, measured]);
  const range = rowRange(offsets, view.top, view.height, view.overscan);
  const kept = [keep, view.focusKey].filter((key): key is string => key !== null).map((key) => keys.indexOf(key));
  const parts = windowParts(offsets, range, kept);

  const latest = useRef<Drawn>({ offsets, range, focusKey: view.focusKey });
  latest.current = { offsets, range, focusKey: view.focusKey };

  // After each commit: heights of the drawn rows, then the view; either changing draws again before the paint. It
  // sets state only when something measured differs, so the redraws end.
  // eslint-disable-next-line react-hooks/exhaustive-deps -- runs after every commit on purpose
  useLayoutEffect(() => {
    const element = body.current;
    if (element === null) return;
    const assumed = typicalHeight ?? GUESSED_HEIGHT;
    let changed = false;
    let shift = 0;
    const drawn: number[] = [];
    for (const row of element.children) {
      const key = (row as HTMLElement).dataset.key;
      if (key === undefined) continue;
      const box = row.getBoundingClientRect();
      drawn.push(box.height);
      const before = heights.current.get(key) ?? assumed;
      if (Math.abs(box.height - before) > 0.5) {
        // a row above the view that grew or shrank moves what is in view
        if (box.bottom <= 0) shift += box.height - before;
        changed = true;
      }
      heights.current.set(key, box.height);
    }
    if (typicalHeight === null && drawn.length > 0) {
      typicalHeight = drawn.sort((a, b) => a - b)[drawn.length >> 1] ?? GUESSED_HEIGHT;
      if (Math.abs(typicalHeight - assumed) > 0.5) changed = true;
    }
    if (shift !== 0 && !anchorsScrolling) window.scrollBy(0, shift);
    if (changed) setMeasured((n) => n + 1);
    const now = viewOf(element);
    if (redraws(latest.current, now)) setView(now);
  });

  useEffect(() => {
    const follow = () => {
      const element = body.current;
      if (element === null) return;
      const now = viewOf(element);
      // drawn before the frame is painted, so that fast scrolling shows no empty band
      if (redraws(latest.current, now)) flushSync(() => setView(now));
    };
    // A drawn row that changes height by itself (a picture decoded, a font arrived) makes the body differ from the
    // heights it was drawn with: measure again. Something above the table that grows or shrinks moves it.
    const changed = () => {
      const element = body.current;
      if (element === null) return;
      const { offsets: current } = latest.current;
      const drawnHeight = current.length > 1 ? element.getBoundingClientRect().height : 0;
      if (Math.abs(drawnHeight - (current[current.length - 1] ?? 0)) > 2) setMeasured((n) => n + 1);
      else follow();
    };
    const resizes = new ResizeObserver(changed);
    resizes.observe(document.body);
    if (body.current !== null) resizes.observe(body.current);
    let width = window.innerWidth;
    const resized = () => {
      // a new width can rewrap every row: the typical height and the drawn rows are measured again on the redraw
      if (window.innerWidth !== width) {
        width = window.innerWidth;
        typicalHeight = null;
        heights.current.clear();
        setMeasured((n) => n + 1);
      }
      setView(body.current === null ? guessView() : viewOf(body.current));
    };
    window.addEventListener('scroll', follow, { passive: true });
    window.addEventListener('resize', resized);
    return () => {
      resizes.disconnect();
      window.removeEventListener('scroll', follow);
      window.removeEventListener('resize', resized);
    };
  }, []);

  return { body, parts };
}
