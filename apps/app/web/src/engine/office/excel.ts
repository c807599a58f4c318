// Excel workbooks: defined names first, then labels beside or above empty cells.
import { OfficeError } from './errors';
import { columnOf as columnNumber, lettersOf as columnLetters } from './formula-shift';
import type { Profile } from './keys';
import { valuesForLabels, valuesForNames } from './label-values';
import { labelJudge, labelLike, mayHoldLabels } from './sheet-prefilter';
import { xmlCanHold } from './xml-chars';
import { blankFor, headsSection, labelBox, sectionOf, type TextAt } from './sheet-blanks';
import { parseRef, printAreas, readSheetLayout, type Box, type SheetLayout } from './sheet-layout';
import type { FillCounts } from './result';
import { mendFormulas, readSheetFormulas } from './sheet-formulas';
import {
  attrOf,
  child,
  childrenNamed,
  childrenOf,
  descendants,
  element,
  ownText,
  checkedPart,
  parseChecked,
  parsePart,
  tagOf,
  textIn,
  textNode,
  type CheckedPart,
  type XmlNode,
} from './xml';
import type { ZipArchive } from './zip';

export const WORKBOOK_PART = 'xl/workbook.xml';
export const WORKBOOK_RELS_PART = 'xl/_rels/workbook.xml.rels';
const SHARED_STRINGS_PART = 'xl/sharedStrings.xml';

interface Sheet {
  name: string;
  /** The sheet's `sheetId`, or null when it has none that is a number. */
  id: number | null;
  /** The sheet's part, or null when its relationship is missing. */
  part: string | null;
  /** Hidden or very hidden: a person never sees it. */
  hidden: boolean;
}

export interface Workbook {
  sheets: Sheet[];
  definedNames: Array<{ name: string; formula: string; localSheetId: string | undefined }>;
}

export function readWorkbook(archive: ZipArchive, missing: string): Workbook {
  if (!archive.has(WORKBOOK_PART)) throw new OfficeError('not-excel', missing);
  const workbook = parsePart(archive.read(WORKBOOK_PART), WORKBOOK_PART);
  const targets = new Map<string, string>();
  if (archive.has(WORKBOOK_RELS_PART)) {
    for (const rel of descendants(parsePart(archive.read(WORKBOOK_RELS_PART), WORKBOOK_RELS_PART), 'Relationship')) {
      const id = attrOf(rel, 'Id');
      const target = attrOf(rel, 'Target');
      if (id === undefined || target === undefined) continue;
      targets.set(id, workbookTarget(target));
    }
  }
  const sheets: Sheet[] = [];
  for (const sheet of descendants(workbook, 'sheet')) {
    const name = attrOf(sheet, 'name');
    if (name === undefined) continue;
    const rel = attrOf(sheet, 'r:id');
    const sheetId = attrOf(sheet, 'sheetId') ?? '';
    const id = /^\s*\d+\s*$/.test(sheetId) ? Number(sheetId) : null;
    const state = attrOf(sheet, 'state');
    sheets.push({
      name,
      id,
      part: (rel !== undefined && targets.get(rel)) || null,
      hidden: state === 'hidden' || state === 'veryHidden',
    });
  }
  const definedNames = descendants(workbook, 'definedName').map((node) => ({
    name: attrOf(node, 'name') ?? '',
    formula: ownText(node),
    localSheetId: attrOf(node, 'localSheetId'),
  }));
  return { sheets, definedNames };
}

/** The part a relationship of the workbook points to. */
export const workbookTarget = (target: string): string => 'xl/' + target.replace(/^\/?xl\//, '').replace(/^\//, '');

/** A sheet's parsed part and its `sheetData`, or null when the part is missing or holds no sheet data. */
function openSheet(
  archive: ZipArchive,
  part: string | null,
  checked?: CheckedPart,
): { tree: XmlNode[]; root: XmlNode; data: XmlNode } | null {
  if (part === null || !archive.has(part)) return null;
  const tree = checked === undefined ? parsePart(archive.read(part), part) : parseChecked(checked, part);
  const root = tree.find((node) => tagOf(node) === 'worksheet');
  const data = root && child(root, 'sheetData');
  return root && data ? { tree, root, data } : null;
}

function sharedStrings(archive: ZipArchive): string[] {
  if (!archive.has(SHARED_STRINGS_PART)) return [];
  const tree = parsePart(archive.read(SHARED_STRINGS_PART), SHARED_STRINGS_PART);
  return descendants(tree, 'si').map(richText);
}

// The text of a string item or inline string; phonetic hints (`rPh`) are not part of it.
const richText = (node: XmlNode): string => textIn(node, 't', 'rPh');

function cellText(cell: XmlNode, shared: readonly string[]): string {
  const type = attrOf(cell, 't');
  if (type === 'inlineStr') {
    const inline = child(cell, 'is');
    return inline ? richText(inline) : '';
  }
  const v = child(cell, 'v');
  const raw = v ? ownText(v) : '';
  if (type === 's') {
    const index = /^\s*\d+\s*$/.test(raw) ? Number(raw) : -1;
    return index >= 0 && index < shared.length ? shared[index]! : '';
  }
  return raw;
}

/** Every cell of the sheet that has a reference, in document order: reference → text, trimmed. */
function sheetGrid(data: XmlNode, shared: readonly string[]): Map<string, string> {
  const grid = new Map<string, string>();
  for (const row of childrenNamed(data, 'row')) {
    for (const cell of childrenNamed(row, 'c')) {
      const ref = attrOf(cell, 'r');
      if (ref !== undefined) grid.set(ref, cellText(cell, shared).trim());
    }
  }
  return grid;
}

const CELL_REF = /^([A-Z]+)(\d+)$/;

export { columnOf as columnNumber, lettersOf as columnLetters } from './formula-shift';

const rowNumber = (row: XmlNode): number => Number(attrOf(row, 'r') ?? 0) || 0;

/**
 * Writes `value` as an inline-string cell at `ref`, keeping rows and cells in order. Says whether a cell was
 * added or an existing one replaced; null for a bad reference.
 */
export function writeCell(sheetData: XmlNode, ref: string, value: string): 'added' | 'replaced' | null {
  const match = CELL_REF.exec(ref);
  if (!match) return null;
  const column = columnNumber(match[1]!);
  const rowNo = Number(match[2]);
  const rowText = String(rowNo);
  const rows = childrenOf(sheetData);

  let row = rows.find((node) => tagOf(node) === 'row' && attrOf(node, 'r') === rowText);
  if (!row) {
    row = element('row', { r: rowText }, []);
    const before = rows.findIndex((node) => tagOf(node) === 'row' && rowNumber(node) > rowNo);
    rows.splice(before < 0 ? rows.length : before, 0, row);
  }

  const cells = childrenOf(row);
  const index = cells.findIndex((node) => tagOf(node) === 'c' && attrOf(node, 'r') === ref);
  // The replaced cell's style stays (its number format, borders, fill); its formula and old value go.
  const style = index >= 0 ? attrOf(cells[index]!, 's') : undefined;
  const attrs: Record<string, string> =
    style === undefined ? { r: ref, t: 'inlineStr' } : { r: ref, s: style, t: 'inlineStr' };
  const cell = element('c', attrs, [element('is', {}, [element('t', {}, [textNode(value)])])]);
  if (index >= 0) {
    cells[index] = cell;
    return 'replaced';
  }
  const before = cells.findIndex((node) => {
    if (tagOf(node) !== 'c') return false;
    const other = CELL_REF.exec(attrOf(node, 'r') ?? '');
    return other !== null && columnNumber(other[1]!) > column;
  });
  cells.splice(before < 0 ? cells.length : before, 0, cell);
  return 'added';
}

// `'Sheet 1'!$B$3` or `Sheet1!B3`: one cell on one sheet; ranges, formulas and lists do not match.
const SINGLE_CELL = /^'?([^'!]+)'?!\$?([A-Z]+)\$?(\d+)$/;

export interface WorkbookFill extends FillCounts {
  /** The rebuilt sheet parts. */
  parts: Map<string, XmlNode[]>;
  /** Per sheet part, the references of the cells that existed and were overwritten or lost their formula. */
  replaced: Map<string, Set<string>>;
}

const emptyFill = (): WorkbookFill => ({ created: 0, filled: 0, fields: [], parts: new Map(), replaced: new Map() });

function noteReplaced(result: WorkbookFill, part: string, ref: string): void {
  const refs = result.replaced.get(part) ?? new Set<string>();
  refs.add(ref);
  result.replaced.set(part, refs);
}

/** Fills the workbook; returns the counts, the rebuilt sheet parts and the cells overwritten. */
export function fillWorkbook(archive: ZipArchive, workbook: Workbook, profile: Profile): WorkbookFill {
  const named = fillDefinedNames(archive, workbook, profile);
  if (named.created > 0) return named;
  return fillLabels(archive, workbook, profile);
}

function fillDefinedNames(archive: ZipArchive, workbook: Workbook, profile: Profile) {
  const result = emptyFill();
  const partOf = new Map(workbook.sheets.map((sheet) => [sheet.name, sheet.part]));
  const writes = new Map<string, Array<{ ref: string; value: string }>>();
  const hidden = new Set(workbook.sheets.filter((sheet) => sheet.hidden).map((sheet) => sheet.name));
  // Built-in names (print areas, filters) name no field.
  const names = workbook.definedNames.filter(({ name }) => !name.startsWith('_xlnm.'));
  const chosen = valuesForNames(
    names.map(({ name }) => name),
    profile,
  );
  names.forEach(({ name, formula }, i) => {
    const found = chosen[i];
    if (!found) return;
    const cell = SINGLE_CELL.exec(formula.trim());
    if (!cell) return;
    const part = partOf.get(cell[1]!);
    if (!part) return;
    result.created++;
    result.fields.push({ name, ontology_key: found.key, value: found.value });
    // A value XML cannot hold, or one on a sheet no one sees, is found but not written.
    if (found.value === null || !xmlCanHold(found.value) || hidden.has(cell[1]!)) return;
    const queue = writes.get(part) ?? [];
    queue.push({ ref: cell[2]! + cell[3]!, value: found.value });
    writes.set(part, queue);
  });
  for (const [part, queue] of writes) {
    // A name on a sheet that is missing or has no sheet data is found but not filled.
    const sheet = openSheet(archive, part);
    if (!sheet) continue;
    const formulas = readSheetFormulas(sheet.data);
    const layout = readSheetLayout(sheet.root, null);
    const written = new Set<string>();
    for (const { ref, value } of queue) {
      // A cell in a hidden row or column is found but not filled: no one would see the value.
      const at = parseRef(ref);
      if (at && (layout.rowHidden(at.row) || layout.columnHidden(at.column))) continue;
      const wrote = writeCell(sheet.data, ref, value);
      if (wrote !== null) {
        result.filled++;
        written.add(ref);
      }
      if (wrote === 'replaced') noteReplaced(result, part, ref);
    }
    if (written.size === 0) continue;
    for (const ref of mendFormulas(formulas, written)) noteReplaced(result, part, ref);
    result.parts.set(part, sheet.tree);
  }
  return result;
}

interface OpenedSheet {
  part: string;
  tree: XmlNode[];
  data: XmlNode;
  layout: SheetLayout;
  grid: Map<string, string>;
  formulas: ReturnType<typeof readSheetFormulas>;
  targets: Set<string>;
}

const textAtOf =
  (grid: ReadonlyMap<string, string>): TextAt =>
  (column, row) =>
    grid.get(columnLetters(column) + row) ?? '';

function fillLabels(archive: ZipArchive, workbook: Workbook, profile: Profile) {
  const result = emptyFill();
  const shared = sharedStrings(archive);
  const areas = printAreas(workbook.definedNames);

  // Every visible label that has a visible blank, on every visible sheet, in workbook and document order.
  const labels: Array<{ sheet: OpenedSheet; text: string; box: Box; section: string }> = [];
  const judge = labelJudge(profile, shared);
  workbook.sheets.forEach(({ part, hidden }, position) => {
    if (hidden || part === null || !archive.has(part)) return;
    // A sheet holding nothing that could be a label is only checked, not walked.
    const checked = checkedPart(archive.read(part), part, (text) => mayHoldLabels(text, judge));
    if (!checked) return;
    const opened = openSheet(archive, part, checked);
    if (!opened || part === null) return;
    const layout = readSheetLayout(opened.root, areas.get(position) ?? null);
    const grid = sheetGrid(opened.data, shared);
    const sheet: OpenedSheet = {
      part,
      tree: opened.tree,
      data: opened.data,
      layout,
      grid,
      formulas: readSheetFormulas(opened.data),
      targets: new Set(),
    };
    const textAt = textAtOf(grid);
    for (const [ref, text] of grid) {
      // A label has words; numbers and longer texts (instructions, questions) are not labels.
      if (!labelLike(text)) continue;
      const at = parseRef(ref);
      const box = at && labelBox(layout, at.column, at.row);
      if (!box || headsSection(layout, textAt, box) || blankFor(layout, textAt, box, 1) === null) continue;
      labels.push({ sheet, text, box, section: sectionOf(layout, textAt, box) });
    }
  });

  const chosen = valuesForLabels(
    labels.map((label) => ({ label: label.text, section: label.section })),
    profile,
  );
  const written = new Set<string>();
  labels.forEach(({ sheet, text, box }, i) => {
    const choice = chosen[i];
    if (!choice || written.has(choice.asks)) return;
    // Values written before are in the grid, so no two labels share a blank.
    const blank = blankFor(sheet.layout, textAtOf(sheet.grid), box, choice.value.length);
    if (blank === null) return;
    written.add(choice.asks);
    result.created++;
    result.fields.push({ name: text, ontology_key: choice.key, value: choice.value });
    // A value XML cannot hold is found but not written.
    if (!xmlCanHold(choice.value)) return;
    const target = columnLetters(blank.c1) + blank.r1;
    // A free cell may still exist: empty, or a formula whose cached value is empty.
    if (writeCell(sheet.data, target, choice.value) === 'replaced') noteReplaced(result, sheet.part, target);
    sheet.targets.add(target);
    sheet.grid.set(target, choice.value);
    result.filled++;
    result.parts.set(sheet.part, sheet.tree);
  });
  for (const sheet of new Set(labels.map((label) => label.sheet))) {
    if (sheet.targets.size === 0) continue;
    for (const ref of mendFormulas(sheet.formulas, sheet.targets)) noteReplaced(result, sheet.part, ref);
  }
  return result;
}

/** The export's lines: each row's non-empty cell texts, sheet by sheet in workbook order. */
export function excelLines(archive: ZipArchive, workbook: Workbook): string[] {
  const shared = sharedStrings(archive);
  const lines: string[] = [];
  for (const { part } of workbook.sheets) {
    const sheet = openSheet(archive, part);
    if (!sheet) continue;
    for (const row of childrenNamed(sheet.data, 'row')) {
      const texts = childrenNamed(row, 'c')
        .map((cell) => cellText(cell, shared).trim())
        .filter((text) => text !== '');
      if (texts.length > 0) lines.push(texts.join('     '));
    }
  }
  return lines;
}
