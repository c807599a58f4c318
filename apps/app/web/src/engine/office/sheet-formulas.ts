// Shared and array formulas are written once, on their first cell, for a block of cells. A value written over a
// cell of such a block must not leave the rest of it pointing at a formula that is gone.
import { columnOf, lettersOf, shiftFormula } from './formula-shift';
import {
  attrOf,
  attrsOf,
  childrenNamed,
  childrenOf,
  deleteAttr,
  element,
  ownText,
  tagOf,
  textNode,
  type XmlNode,
} from './xml';

interface FormulaCell {
  ref: string;
  row: number;
  column: number;
  cell: XmlNode;
  f: XmlNode;
}

interface SharedGroup {
  master?: FormulaCell;
  /** The cells that take their formula from the master, in sheet order. */
  members: FormulaCell[];
}

interface ArrayBlock {
  master: FormulaCell;
  top: number;
  left: number;
  bottom: number;
  right: number;
}

export interface SheetFormulas {
  shared: Map<string, SharedGroup>;
  arrays: ArrayBlock[];
}

const CELL = /^([A-Z]+)(\d+)$/;
const RANGE = /^\$?([A-Z]+)\$?(\d+)(?::\$?([A-Z]+)\$?(\d+))?$/;

function position(ref: string): { row: number; column: number } | null {
  const m = CELL.exec(ref);
  return m ? { row: Number(m[2]), column: columnOf(m[1]!) } : null;
}

/** The shared groups and array blocks of a sheet, as read before anything is written to it. */
export function readSheetFormulas(sheetData: XmlNode): SheetFormulas {
  const found: SheetFormulas = { shared: new Map(), arrays: [] };
  for (const row of childrenNamed(sheetData, 'row')) {
    for (const cell of childrenNamed(row, 'c')) {
      // Most cells hold no formula: their reference is not worth reading.
      const f = childrenOf(cell).find((node) => tagOf(node) === 'f');
      if (!f) continue;
      const ref = attrOf(cell, 'r');
      const at = ref === undefined ? null : position(ref);
      if (ref === undefined || at === null) continue;
      const entry: FormulaCell = { ref, ...at, cell, f };
      const type = attrOf(f, 't');
      if (type === 'shared') {
        const si = attrOf(f, 'si');
        if (si === undefined) continue;
        const group = found.shared.get(si) ?? { members: [] };
        // The master is the cell that carries the group's range and its text.
        if (attrOf(f, 'ref') !== undefined && group.master === undefined) group.master = entry;
        else group.members.push(entry);
        found.shared.set(si, group);
      } else if (type === 'array') {
        const range = RANGE.exec(attrOf(f, 'ref') ?? '');
        const top = range ? Number(range[2]) : at.row;
        const left = range ? columnOf(range[1]!) : at.column;
        const bottom = range?.[4] ? Number(range[4]) : top;
        const right = range?.[3] ? columnOf(range[3]) : left;
        found.arrays.push({ master: entry, top, left, bottom, right });
      }
    }
  }
  for (const group of found.shared.values()) group.members.sort((a, b) => a.row - b.row || a.column - b.column);
  return found;
}

/** Puts `f` in place of the cell's formula element. */
function setFormula(target: FormulaCell, f: XmlNode): void {
  const kids = childrenOf(target.cell);
  kids[kids.indexOf(target.f)] = f;
  target.f = f;
}

/**
 * Mends the blocks that the cells `written` fell into. A shared group whose master was written over gets its
 * first remaining cell as master, with the formula moved there; an array written into loses its formula, the
 * user's value winning over it, and its cells keep their last values. Returns the cells whose formula went
 * besides those written over.
 */
export function mendFormulas(formulas: SheetFormulas, written: ReadonlySet<string>): string[] {
  if (written.size === 0) return [];
  for (const [si, group] of formulas.shared) {
    const master = group.master;
    if (!master || !written.has(master.ref)) continue;
    const text = ownText(master.f);
    const remaining = group.members.filter((member) => !written.has(member.ref));
    if (text === '' || remaining.length === 0) continue;
    const head = remaining[0]!;
    // The range must start at the master; cells left of it get a formula of their own.
    const inside = remaining.filter((member) => member.column >= head.column);
    const outside = remaining.filter((member) => member.column < head.column);
    const bottom = Math.max(...inside.map((member) => member.row));
    const right = Math.max(...inside.map((member) => member.column));
    const range = bottom === head.row && right === head.column ? head.ref : `${head.ref}:${lettersOf(right)}${bottom}`;
    const moved = (to: FormulaCell) => textNode(shiftFormula(text, to.row - master.row, to.column - master.column));
    const attrs = attributes(master.f, ['t', 'ref', 'si']);
    setFormula(head, element('f', { ...attrs, t: 'shared', ref: range, si }, [moved(head)]));
    for (const member of outside) {
      setFormula(member, element('f', attributes(member.f, ['t', 'si', 'ref']), [moved(member)]));
    }
  }

  const targets = [...written].map(position).filter((at) => at !== null);
  const lost: string[] = [];
  for (const block of formulas.arrays) {
    const hit = targets.some(
      (at) => at.row >= block.top && at.row <= block.bottom && at.column >= block.left && at.column <= block.right,
    );
    if (!hit || written.has(block.master.ref)) continue;
    const { cell, f } = block.master;
    const kids = childrenOf(cell);
    kids.splice(kids.indexOf(f), 1);
    // Cell metadata marks a dynamic array's result, which a plain value no longer is.
    deleteAttr(cell, 'cm');
    lost.push(block.master.ref);
  }
  return lost;
}

/** The element's attributes other than `drop`, by name. */
function attributes(node: XmlNode, drop: readonly string[]): Record<string, string> {
  return Object.fromEntries(Object.entries(attrsOf(node)).filter(([name]) => !drop.includes(name)));
}
