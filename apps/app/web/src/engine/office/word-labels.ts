// Word labels: a table cell before (or above) an empty cell, and "Label:" paragraphs. Every label of the document
// is read first, the matcher sees them all at once, then the values are written tables first, once each.
import type { Profile } from './keys';
import { valuesForLabels } from './label-values';
import type { FillCounts } from './result';
import { xmlCanHold } from './xml-chars';
import { isTextPlaceholder, writeControl } from './word-controls';
import { inlineBlanks } from './word-inline';
import { afresh, type NodeReader, type WordReading } from './word-reading';
import {
  attrOf,
  child,
  childrenNamed,
  childrenOf,
  descendants,
  element,
  setText,
  tagOf,
  textNode,
  type XmlNode,
} from './xml';

// "Label:" or "Label：" followed only by white space and underscores, 1 to 40 characters before the colon; or
// "Label ____", a label and a line of underscores to write on.
const LABEL_LINE = /^([\s\S]{1,40}?)(?:[:：][\s_]*|\s*_{3,}[\s_]*)$/u;
// How every such line ends: the quick test before the full one.
const LABEL_END = /[:：_\s]$/;
// Inline blanks come two or more in a line, each after a colon.
const TWO_COLONS = /[:：][\s\S]*[:：]/;
// Longer cell texts are instructions or questions, not labels.
const MAX_CELL_LABEL = 60;

// Cells and paragraphs are read from the reading taken before anything was written, or afresh once writing began.

// A text control still showing its placeholder ("Click or tap here to enter text.") is a blank to write in.
const placeholderIn = (read: NodeReader, node: XmlNode): XmlNode | undefined =>
  read.controlsIn(node).find(isTextPlaceholder);

// Nothing but underscores and white space, and no table inside.
const blank = (read: NodeReader, cell: XmlNode) =>
  !/[^_\s]/.test(read.formText(cell)) && read.tablesIn(cell).length === 0;

interface Label {
  text: string;
  /** The heading of the part of the document it sits in, when there is one. */
  section: string;
  /** The cell holding the label, for a cell label or a paragraph inside a cell. */
  cell: XmlNode | undefined;
  /** Writes the value; false when it could not. */
  write(value: string): void;
  /** The cell written into, for a table label. */
  target: XmlNode | undefined;
}

// A vertically merged cell that continues the one above shows nothing of its own.
function continuesAbove(cell: XmlNode): boolean {
  const merge = child(child(cell, 'w:tcPr') ?? {}, 'w:vMerge');
  return merge !== undefined && attrOf(merge, 'w:val') !== 'restart';
}

function gridSpan(cell: XmlNode): number {
  const span = Number(attrOf(child(child(cell, 'w:tcPr') ?? {}, 'w:gridSpan') ?? {}, 'w:val'));
  return Number.isInteger(span) && span > 1 ? span : 1;
}

/** The cell of `row` that starts at grid column `column`, if one does. */
function cellAtColumn(row: XmlNode, column: number): XmlNode | undefined {
  let at = 0;
  for (const cell of childrenNamed(row, 'w:tc')) {
    if (at === column) return cell;
    at += gridSpan(cell);
    if (at > column) return undefined;
  }
  return undefined;
}

// The look of the label's text: its typeface, size and colour, not its weight or underline.
const LOOK = new Set(['w:rFonts', 'w:sz', 'w:szCs', 'w:color', 'w:lang']);

/** The properties of a run that make its look; copied into each run written in that look. */
type Look = readonly XmlNode[] | undefined;

function lookOf(props: XmlNode | undefined): Look {
  if (!props) return undefined;
  const kept = childrenOf(props).filter((node) => LOOK.has(tagOf(node) ?? ''));
  return kept.length === 0 ? undefined : kept;
}

/** A deep copy of a node's own content, as a structured clone makes it but quicker for these few small nodes. */
function copyOf<T>(value: T): T {
  if (Array.isArray(value)) return value.map(copyOf) as T;
  if (value === null || typeof value !== 'object') return value;
  const copy: Record<string, unknown> = {};
  for (const key of Object.keys(value)) copy[key] = copyOf((value as Record<string, unknown>)[key]);
  return copy as T;
}

/** The look of the last run with text in the node. */
function labelLook(read: NodeReader, node: XmlNode): Look {
  const last = read.lastTextRun(node);
  return last && lookOf(child(last, 'w:rPr'));
}

function textRun(text: string, look: Look): XmlNode {
  const t = element('w:t', { 'xml:space': 'preserve' }, [textNode(text)]);
  return element('w:r', {}, look ? [element('w:rPr', {}, look.map(copyOf)), t] : [t]);
}

function writeCell(cell: XmlNode, value: string, look: Look): void {
  const control = placeholderIn(afresh, cell);
  if (control && writeControl(control, value)) return;
  const texts = descendants(childrenOf(cell), 'w:t');
  if (texts.length > 0) {
    texts.forEach((t, i) => setText(t, i === 0 ? value : ''));
    return;
  }
  const paragraph = child(cell, 'w:p');
  // An empty paragraph's own mark says how text typed into it looks; else the label's look.
  const mark = paragraph && lookOf(child(child(paragraph, 'w:pPr') ?? {}, 'w:rPr'));
  if (paragraph) childrenOf(paragraph).push(textRun(value, mark ?? look));
  else childrenOf(cell).push(element('w:p', {}, [textRun(value, look)]));
}

/** Per table cell, the heading of its part of the document and the label that opens its row. */
type CellSections = Map<XmlNode, string>;

function tableLabels(read: WordReading, labels: Label[], sections: CellSections): void {
  let before = '';
  for (const node of read.blocks) {
    if (tagOf(node) === 'w:p') {
      const text = read.wordText(node).trim();
      if (text !== '') before = text;
    } else {
      readTable(node, before, read, labels, sections);
      // Text before an earlier table heads nothing after it.
      before = '';
    }
  }
}

/** Whether the cell's text is followed by empty paragraphs: room to write in. */
function endsInRoom(read: NodeReader, cell: XmlNode): boolean {
  const paragraphs = read.paragraphsIn(cell);
  const last = paragraphs[paragraphs.length - 1];
  return paragraphs.length > 1 && last !== undefined && read.formText(last).trim() === '';
}

function readTable(table: XmlNode, before: string, read: NodeReader, labels: Label[], sections: CellSections): void {
  const rows = childrenNamed(table, 'w:tr');
  let section = before;
  rows.forEach((row, r) => {
    const cells = childrenNamed(row, 'w:tc');
    // A row of one cell across the table heads the rows under it, unless it leaves room to write in itself
    // ("Child's permanent address:" over empty lines).
    if (cells.length === 1 && !blank(read, cells[0]!) && !endsInRoom(read, cells[0]!))
      section = read.wordText(cells[0]!).trim();
    // A row opened by "Child's name" asks about the child in its other cells too.
    const opener = cells.length > 1 ? read.wordText(cells[0]!).trim() : '';
    let column = 0;
    cells.forEach((cell, i) => {
      const start = column;
      column += gridSpan(cell);
      const cellSection = i > 0 && opener !== '' ? `${section} — ${opener}` : section;
      sections.set(cell, cellSection);
      const text = read.formText(cell).trim();
      if (text === '' || text.length > MAX_CELL_LABEL || continuesAbove(cell)) return;
      const target = placeFor(read, rows, r, cells, i, start);
      if (!target) return;
      labels.push({
        text,
        section: cellSection,
        cell,
        target,
        write: (value) => writeCell(target, value, labelLook(afresh, cell)),
      });
    });
    for (const cell of cells)
      for (const inner of read.tablesIn(cell)) readTable(inner, sections.get(cell)!, read, labels, sections);
  });
}

/** The empty cell after the label, or, when the label heads a column, the one empty cell under it. */
function placeFor(
  read: NodeReader,
  rows: readonly XmlNode[],
  r: number,
  cells: readonly XmlNode[],
  i: number,
  column: number,
): XmlNode | undefined {
  const next = cells[i + 1];
  if (next) return blank(read, next) && !continuesAbove(next) ? next : below();
  return below();

  function below(): XmlNode | undefined {
    const under = rows[r + 1] && cellAtColumn(rows[r + 1]!, column);
    if (!under || !blank(read, under) || continuesAbove(under) || gridSpan(under) !== gridSpan(cells[i]!))
      return undefined;
    // Several empty rows under a heading ask for a list of entries (children, contacts), not one datum.
    const further = rows[r + 2] && cellAtColumn(rows[r + 2]!, column);
    return further && blank(read, further) && !continuesAbove(further) ? undefined : under;
  }
}

function paragraphLabels(read: WordReading, labels: Label[], sections: CellSections): void {
  let section = '';
  for (const [node, cell] of read.outerParagraphs) {
    const text = read.formText(node).trim();
    // An empty paragraph is no label and heads nothing.
    if (text === '') continue;
    const where = cell ? (sections.get(cell) ?? section) : section;
    const inline = TWO_COLONS.test(text) ? inlineBlanks(node) : [];
    const match = inline.length > 0 || !LABEL_END.test(text) ? null : LABEL_LINE.exec(text);
    if (inline.length > 0) {
      const look = labelLook(read, node);
      for (const blank of inline) {
        labels.push({
          text: blank.label,
          section: where,
          cell,
          target: undefined,
          write: (value) => blank.write(value, (t) => textRun(t, look)),
        });
      }
    } else if (match && !/__/.test(match[1]!)) {
      // Two blanks in one line ("Date: ___ Time: ___") are not one label.
      const look = labelLook(read, node);
      const control = placeholderIn(read, node);
      const write = (value: string) => {
        if (!control || !writeControl(control, value)) childrenOf(node).push(textRun(` ${value}`, look));
      };
      labels.push({ text: match[1]!.trim(), section: where, cell, target: undefined, write });
    } else {
      section = text;
    }
  }
}

/** Fills the labels of the document read in place. */
export function fillWordLabels(read: WordReading, profile: Profile): FillCounts {
  const counts: FillCounts = { created: 0, filled: 0, fields: [] };
  const labels: Label[] = [];
  const sections: CellSections = new Map();
  tableLabels(read, labels, sections);
  paragraphLabels(read, labels, sections);
  const chosen = valuesForLabels(
    labels.map(({ text, section }) => ({ label: text, section })),
    profile,
  );

  const asked = new Set<string>();
  const targets = new Set<XmlNode>();
  const usedLabels = new Set<XmlNode>();
  labels.forEach((label, i) => {
    const choice = chosen[i];
    if (!choice || asked.has(choice.asks)) return;
    // A value just written is no label and takes no second value; a cell that found its value beside it
    // takes none in its own paragraph.
    if (label.cell && (targets.has(label.cell) || (label.target === undefined && usedLabels.has(label.cell)))) return;
    if (label.target && (targets.has(label.target) || !blank(afresh, label.target))) return;
    asked.add(choice.asks);
    counts.created++;
    counts.fields.push({ name: label.text, ontology_key: choice.key, value: choice.value });
    // A value XML cannot hold is found but not written.
    if (!xmlCanHold(choice.value)) return;
    label.write(choice.value);
    if (label.target) targets.add(label.target);
    if (label.cell) usedLabels.add(label.cell);
    counts.filled++;
  });
  return counts;
}
