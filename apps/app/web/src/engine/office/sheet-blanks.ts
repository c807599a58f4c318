// Where a value goes for a label on a sheet: the blank a person would write in, visible and wide enough to show
// it; no blank when the label heads a section or the place is ambiguous.
import type { Box, SheetLayout } from './sheet-layout';

/** The trimmed text of the cell at a column and row ("" when there is none). */
export type TextAt = (column: number, row: number) => string;

// Narrower than this (in characters) a column only spaces boxes apart.
const SPACER_WIDTH = 2;
// A value shows (if clipped at its end) when a plain cell is at least this share of its length wide; narrower,
// it shows a character or two a line. A merged box clips on both sides when it centres: it must hold more.
const SHOWN_SHARE = 0.5;
const SHOWN_SHARE_MERGED = 0.8;
// Lower than this (in points) a box cannot show a line of text.
const LINE_HEIGHT = 9;
// A label in a row lower than this share of the usual height is small print, a caption under or over a box.
const CAPTION_SHARE = 0.8;
// How many plain cells right of a label are passed over looking for a drawn (merged) box.
const LOOK_AHEAD = 3;

const merged = (b: Box) => b.c2 > b.c1 || b.r2 > b.r1;

function underControl(layout: SheetLayout, box: Box): boolean {
  for (let r = box.r1; r <= box.r2; r++)
    for (let c = box.c1; c <= box.c2; c++) if (layout.underControl(c, r)) return true;
  return false;
}

/** Text in the box, or a form control over it: either way not a blank to write in. */
const taken = (layout: SheetLayout, textAt: TextAt, box: Box) =>
  textAt(box.c1, box.r1) !== '' || underControl(layout, box);

function boxWidth(layout: SheetLayout, box: Box): number {
  let width = 0;
  for (let c = box.c1; c <= box.c2; c++) width += layout.width(c);
  return width;
}

function visibleRows(layout: SheetLayout, box: Box): number {
  let rows = 0;
  for (let r = box.r1; r <= box.r2; r++) if (!layout.rowHidden(r)) rows++;
  return rows;
}

function boxHeight(layout: SheetLayout, box: Box): number {
  let height = 0;
  for (let r = box.r1; r <= box.r2; r++) height += layout.height(r);
  return height;
}

const inColumns = (layout: SheetLayout, column: number) =>
  layout.printArea === null || (column >= layout.printArea.c1 && column <= layout.printArea.c2);
const inRows = (layout: SheetLayout, row: number) =>
  layout.printArea === null || (row >= layout.printArea.r1 && row <= layout.printArea.r2);

function nextVisibleRow(layout: SheetLayout, after: number): number | null {
  for (let r = after + 1; r <= after + 50; r++) if (!layout.rowHidden(r)) return inRows(layout, r) ? r : null;
  return null;
}

function previousVisibleRow(layout: SheetLayout, before: number): number | null {
  for (let r = before - 1; r >= 1 && r >= before - 50; r--) if (!layout.rowHidden(r)) return r;
  return null;
}

/** Whether a value of `length` characters shows in the box: a plain cell also runs over empty cells beside it. */
function shows(layout: SheetLayout, textAt: TextAt, box: Box, length: number): boolean {
  const rows = visibleRows(layout, box);
  if (rows === 0 || boxHeight(layout, box) < LINE_HEIGHT) return false;
  const need = length * (merged(box) ? SHOWN_SHARE_MERGED : SHOWN_SHARE);
  let width = boxWidth(layout, box) * rows;
  if (!merged(box)) {
    for (let c = box.c2 + 1; width < need && inColumns(layout, c) && c <= box.c2 + 30; c++) {
      if (merged(layout.boxAt(c, box.r1)) || textAt(c, box.r1) !== '') break;
      width += layout.width(c);
    }
  }
  return width >= need;
}

/** The label's own box, when a person can see it. */
export function labelBox(layout: SheetLayout, column: number, row: number): Box | null {
  const box = layout.boxAt(column, row);
  if (box.c1 !== column || box.r1 !== row) return null; // text hidden under another cell's merge
  if (visibleRows(layout, box) === 0 || boxWidth(layout, box) === 0) return null;
  return box;
}

/**
 * True when the label heads a section: the row below holds labels indented under its span, or text below the
 * plain cell beside it while nothing stands below the label itself.
 */
export function headsSection(layout: SheetLayout, textAt: TextAt, label: Box): boolean {
  const below = nextVisibleRow(layout, label.r2);
  if (below === null) return false;
  for (let c = label.c1 + 1; c <= label.c2; c++) {
    if (layout.boxAt(c, below).c1 === c && textAt(c, below) !== '') return true;
  }
  const beside = layout.boxAt(label.c2 + 1, label.r1);
  return textAt(label.c1, below) === '' && !merged(beside) && textAt(label.c2 + 1, below) !== '';
}

/**
 * The blank right of the label; false when a form control there answers the label (nothing else will), also
 * past plain cells narrower than the control's box: those only space the tick boxes from the label.
 */
function blankRight(layout: SheetLayout, textAt: TextAt, label: Box): Box | null | false {
  let plain: Box | null = null;
  let passed = 0;
  let plainWidth = 0;
  for (let c = label.c2 + 1; inColumns(layout, c) && passed < LOOK_AHEAD && c <= label.c2 + 60;) {
    if (layout.columnHidden(c)) {
      c++;
      continue;
    }
    const box = layout.boxAt(c, label.r1);
    if (underControl(layout, box) && (plain === null || plainWidth < boxWidth(layout, box))) return false;
    // A box that begins above the label's row, or one taken, ends the row's blanks.
    if (box.r1 < label.r1 || taken(layout, textAt, box)) break;
    c = box.c2 + 1;
    if (boxWidth(layout, box) < SPACER_WIDTH) continue;
    if (merged(box)) return box;
    plain ??= box;
    plainWidth += boxWidth(layout, box);
    passed++;
  }
  return plain;
}

function blankBelow(layout: SheetLayout, textAt: TextAt, label: Box): Box | null {
  if (boxHeight(layout, label) < layout.defaultHeight * CAPTION_SHARE) return null;
  const row = nextVisibleRow(layout, label.r2);
  if (row === null) return null;
  const box = layout.boxAt(label.c1, row);
  if (box.c1 !== label.c1 || box.r1 !== row || taken(layout, textAt, box)) return null;
  // An empty drawn box right above the label as well: the caption could belong to either.
  const aboveRow = previousVisibleRow(layout, label.r1);
  if (aboveRow !== null) {
    const above = layout.boxAt(label.c1, aboveRow);
    if (merged(above) && above.c1 === label.c1 && textAt(above.c1, above.r1) === '') return null;
  }
  return box;
}

/**
 * The box a value of `length` characters goes into for the label box: the first visible blank after it on its
 * row (a drawn box preferred to the plain cells before it), else the one below it; null when there is none or
 * it cannot show the value.
 */
export function blankFor(layout: SheetLayout, textAt: TextAt, label: Box, length: number): Box | null {
  const right = blankRight(layout, textAt, label);
  if (right === false) return null;
  const box = right ?? blankBelow(layout, textAt, label);
  return box !== null && shows(layout, textAt, box, length) ? box : null;
}

// "22.", "(3)", "IV." standing alone: the number of an item whose first row names what the item is about.
const ITEM_NUMBER = /^\(?(\d{1,3}|[IVXivx]{1,5})[.)]?$/;

/**
 * The heading of the part of the sheet the label is in: the nearest text above it in the column just left of
 * its box. An item number there stands for the label on the item's first row ("22." beside "SPOUSE'S SURNAME"
 * makes the first and middle names under it the spouse's).
 */
export function sectionOf(layout: SheetLayout, textAt: TextAt, label: Box): string {
  const column = label.c1 - 1;
  if (column < 1) return itemAbove(layout, textAt, label);
  for (let row = label.r1; row >= 1 && row > label.r1 - 60; row--) {
    const box = layout.boxAt(column, row);
    const text = textAt(box.c1, box.r1);
    if (text === '') continue;
    if (!ITEM_NUMBER.test(text)) return text;
    return box.r1 < label.r1 ? textAt(label.c1, box.r1) : '';
  }
  return '';
}

// A label in the first column (a table's column heading) is in the item whose number stands above it there.
function itemAbove(layout: SheetLayout, textAt: TextAt, label: Box): string {
  for (let row = label.r1 - 1; row >= 1 && row > label.r1 - 60; row--) {
    const box = layout.boxAt(label.c1, row);
    const text = textAt(box.c1, box.r1);
    if (text === '') continue;
    return ITEM_NUMBER.test(text) ? textAt(box.c2 + 1, box.r1) : '';
  }
  return '';
}
