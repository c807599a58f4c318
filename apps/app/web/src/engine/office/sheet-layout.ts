// What a sheet shows: merged boxes, hidden and sized columns and rows, the print area. Read once per sheet
// from its parsed part, so that labels find the blank a person would write in.
import { columnOf } from './formula-shift';
import { attrOf, child, childrenNamed, descendants, ownText, type XmlNode } from './xml';

/** A block of cells, columns and rows counted from 1, inclusive. */
export interface Box {
  c1: number;
  r1: number;
  c2: number;
  r2: number;
}

export interface SheetLayout {
  /** The merged box holding the cell, or the cell alone. */
  boxAt(column: number, row: number): Box;
  columnHidden(column: number): boolean;
  rowHidden(row: number): boolean;
  /** The width of a column in characters of the default font; 0 when hidden. */
  width(column: number): number;
  /** The height of a row in points; 0 when hidden. */
  height(row: number): number;
  /** The height of a row that sets none. */
  defaultHeight: number;
  /** Whether a form control (a check box, a drop-down) lies over the cell: whatever is written there is hidden. */
  underControl(column: number, row: number): boolean;
  /** Where the sheet prints; null when it names no print area (then nothing limits it). */
  printArea: Box | null;
}

const REF = /^\$?([A-Z]+)\$?(\d+)$/;
// Without a <cols> entry or a default in the sheet, a column is 8.43 characters wide and a row 15 points high.
const STANDARD_WIDTH = 8.43;
const STANDARD_HEIGHT = 15;

export function parseRef(ref: string): { column: number; row: number } | null {
  const m = REF.exec(ref);
  return m ? { column: columnOf(m[1]!), row: Number(m[2]) } : null;
}

function parseBox(text: string): Box | null {
  const [first, last = first] = text.split(':');
  const a = parseRef(first!.trim());
  const b = parseRef(last!.trim());
  if (!a || !b) return null;
  return {
    c1: Math.min(a.column, b.column),
    r1: Math.min(a.row, b.row),
    c2: Math.max(a.column, b.column),
    r2: Math.max(a.row, b.row),
  };
}

const truthy = (value: string | undefined) => value === '1' || value === 'true';

/** The layout of a worksheet whose root element is `worksheet`. */
export function readSheetLayout(worksheet: XmlNode, printArea: Box | null): SheetLayout {
  const format = child(worksheet, 'sheetFormatPr');
  const declared = Number(attrOf(format ?? {}, 'defaultColWidth'));
  const base = Number(attrOf(format ?? {}, 'baseColWidth'));
  const defaultWidth = declared > 0 ? declared : base > 0 ? base + 0.71 : STANDARD_WIDTH;

  const columns: Array<{ min: number; max: number; width: number; hidden: boolean }> = [];
  const cols = child(worksheet, 'cols');
  for (const col of cols ? childrenNamed(cols, 'col') : []) {
    const min = Number(attrOf(col, 'min'));
    const max = Number(attrOf(col, 'max'));
    if (!(min >= 1 && max >= min)) continue;
    const w = Number(attrOf(col, 'width'));
    columns.push({
      min,
      max,
      width: Number.isFinite(w) && attrOf(col, 'width') !== undefined ? w : defaultWidth,
      hidden: truthy(attrOf(col, 'hidden')),
    });
  }
  const columnInfo = (column: number) => columns.find((c) => c.min <= column && column <= c.max);

  const rowHeight = Number(attrOf(format ?? {}, 'defaultRowHeight'));
  const defaultHeight = rowHeight > 0 ? rowHeight : STANDARD_HEIGHT;
  const hiddenRows = new Set<number>();
  const heights = new Map<number, number>();
  const data = child(worksheet, 'sheetData');
  for (const row of data ? childrenNamed(data, 'row') : []) {
    const r = Number(attrOf(row, 'r'));
    const height = attrOf(row, 'ht');
    if (truthy(attrOf(row, 'hidden')) || (height !== undefined && Number(height) === 0)) hiddenRows.add(r);
    else if (height !== undefined && Number(height) > 0) heights.set(r, Number(height));
  }

  // Merged boxes indexed by each row they cover, since forms merge many small boxes.
  const merges = new Map<number, Box[]>();
  const mergeCells = child(worksheet, 'mergeCells');
  for (const merge of mergeCells ? childrenNamed(mergeCells, 'mergeCell') : []) {
    const box = parseBox(attrOf(merge, 'ref') ?? '');
    if (!box) continue;
    for (let r = box.r1; r <= box.r2; r++) {
      const list = merges.get(r) ?? [];
      list.push(box);
      merges.set(r, list);
    }
  }

  // Controls are anchored from one cell to another, counted from 0. They are listed after the cells, never
  // among them, so the cells are not walked again to find them.
  const controls: Box[] = [];
  for (const anchor of descendants(descendants([worksheet], 'controlPr', 'sheetData'), 'anchor')) {
    const corner = (tag: string) => {
      const at = child(anchor, tag);
      const column = at && child(at, 'xdr:col');
      const row = at && child(at, 'xdr:row');
      return column && row ? { column: Number(ownText(column)) + 1, row: Number(ownText(row)) + 1 } : null;
    };
    const from = corner('from');
    const to = corner('to');
    if (from && to) controls.push({ c1: from.column, r1: from.row, c2: to.column, r2: to.row });
  }

  const columnHidden = (column: number) => {
    const info = columnInfo(column);
    return info !== undefined && (info.hidden || info.width === 0);
  };
  return {
    boxAt: (column, row) =>
      merges.get(row)?.find((b) => b.c1 <= column && column <= b.c2) ?? { c1: column, r1: row, c2: column, r2: row },
    columnHidden,
    rowHidden: (row) => hiddenRows.has(row),
    width: (column) => (columnHidden(column) ? 0 : (columnInfo(column)?.width ?? defaultWidth)),
    underControl: (column, row) => controls.some((b) => b.c1 <= column && column <= b.c2 && b.r1 <= row && row <= b.r2),
    height: (row) => (hiddenRows.has(row) ? 0 : (heights.get(row) ?? defaultHeight)),
    defaultHeight,
    printArea,
  };
}

/** The print areas of the workbook's sheets, by sheet position, from its `_xlnm.Print_Area` names. */
export function printAreas(
  definedNames: ReadonlyArray<{ name: string; formula: string; localSheetId: string | undefined }>,
): Map<number, Box> {
  const areas = new Map<number, Box>();
  for (const { name, formula, localSheetId } of definedNames) {
    if (name !== '_xlnm.Print_Area' || localSheetId === undefined || !/^\d+$/.test(localSheetId)) continue;
    // One or more areas, each "Sheet!$A$1:$N$61"; whole rows ("$1:$9") limit no columns and are left out.
    let union: Box | null = null;
    for (const part of formula.split(',')) {
      const bang = part.lastIndexOf('!');
      const box = parseBox(part.slice(bang + 1).trim());
      if (!box) continue;
      union =
        union === null
          ? box
          : {
              c1: Math.min(union.c1, box.c1),
              r1: Math.min(union.r1, box.r1),
              c2: Math.max(union.c2, box.c2),
              r2: Math.max(union.r2, box.r2),
            };
    }
    if (union) areas.set(Number(localSheetId), union);
  }
  return areas;
}
