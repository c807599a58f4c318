// The calculation chain lists every formula cell of the workbook; an entry for a cell that no longer holds a
// formula makes Excel call the file damaged. Entries of overwritten cells go, and an empty chain goes whole.
import { WORKBOOK_RELS_PART, workbookTarget, type Workbook } from './excel';
import {
  attrOf,
  buildPart,
  childrenOf,
  descendants,
  parsePart,
  setAttr,
  setChildren,
  tagOf,
  type XmlNode,
} from './xml';
import type { ZipArchive } from './zip';

const CONTENT_TYPES_PART = '[Content_Types].xml';

export interface PartChanges {
  rebuilt: Map<string, Uint8Array>;
  removed: Set<string>;
}

/**
 * Drops the chain entries of the cells overwritten (sheet part → references). The chain and the parts listing
 * it are left as they are, byte for byte, when no entry names such a cell.
 */
export function pruneCalcChain(
  archive: ZipArchive,
  workbook: Workbook,
  replaced: ReadonlyMap<string, ReadonlySet<string>>,
): PartChanges {
  const changes: PartChanges = { rebuilt: new Map(), removed: new Set() };
  if (replaced.size === 0 || !archive.has(WORKBOOK_RELS_PART)) return changes;
  const rels = parsePart(archive.read(WORKBOOK_RELS_PART), WORKBOOK_RELS_PART);
  const rel = descendants(rels, 'Relationship').find((node) => /\/calcChain$/.test(attrOf(node, 'Type') ?? ''));
  const target = rel && attrOf(rel, 'Target');
  if (target === undefined) return changes;
  const part = workbookTarget(target);
  if (!archive.has(part)) return changes;

  // An entry's `i` is the `sheetId` of its cell's sheet.
  const bySheetId = new Map<number, ReadonlySet<string>>();
  for (const sheet of workbook.sheets) {
    const refs = sheet.part === null ? undefined : replaced.get(sheet.part);
    if (sheet.id !== null && refs) bySheetId.set(sheet.id, refs);
  }
  if (bySheetId.size === 0) return changes;

  const tree = parsePart(archive.read(part), part);
  const chain = tree.find((node) => tagOf(node) === 'calcChain');
  if (!chain) return changes;
  const kept = pruneEntries(childrenOf(chain), bySheetId);
  if (kept === null) return changes;

  if (kept.some((node) => tagOf(node) === 'c')) {
    setChildren(chain, kept);
    changes.rebuilt.set(part, buildPart(tree));
    return changes;
  }
  // A chain part without entries does not validate: the part, its relationship and its content type go.
  changes.removed.add(part);
  removeWhere(rels, 'Relationship', (node) => node === rel);
  changes.rebuilt.set(WORKBOOK_RELS_PART, buildPart(rels));
  if (archive.has(CONTENT_TYPES_PART)) {
    const types = parsePart(archive.read(CONTENT_TYPES_PART), CONTENT_TYPES_PART);
    // Part names compare without regard to case.
    const name = '/' + part.toLowerCase();
    if (removeWhere(types, 'Override', (node) => (attrOf(node, 'PartName') ?? '').toLowerCase() === name)) {
      changes.rebuilt.set(CONTENT_TYPES_PART, buildPart(types));
    }
  }
  return changes;
}

/**
 * The chain's children without the entries of overwritten cells, or null when no entry goes. An entry without
 * `i` belongs to the sheet of the entry before it (the first to sheet 0), so an entry that relied on a dropped
 * one gets its sheet written out; a dropped entry that began a dependency level hands that on to the next.
 */
function pruneEntries(
  children: readonly XmlNode[],
  bySheetId: ReadonlyMap<number, ReadonlySet<string>>,
): XmlNode[] | null {
  const kept: XmlNode[] = [];
  // Sheets as written: an `i` that is not a number matches no sheet and is handed on unchanged.
  let sheet = '0'; // the sheet of the entry read last
  let keptSheet = '0'; // the sheet a following entry without `i` would now inherit
  let newLevel = false;
  let dropped = false;
  for (const node of children) {
    if (tagOf(node) !== 'c') {
      kept.push(node);
      continue;
    }
    const i = attrOf(node, 'i');
    if (i !== undefined) sheet = i;
    const ref = attrOf(node, 'r');
    if (ref !== undefined && bySheetId.get(Number(sheet))?.has(ref)) {
      dropped = true;
      newLevel ||= attrOf(node, 'l') === '1' || attrOf(node, 'l') === 'true';
      continue;
    }
    if (i === undefined && sheet !== keptSheet) setAttr(node, 'i', sheet);
    if (newLevel) setAttr(node, 'l', '1');
    newLevel = false;
    keptSheet = sheet;
    kept.push(node);
  }
  return dropped ? kept : null;
}

/** Removes the elements named `tag` that `drop` picks, wherever they are; true when one went. */
function removeWhere(tree: XmlNode[], tag: string, drop: (node: XmlNode) => boolean): boolean {
  let removed = false;
  const visit = (list: XmlNode[]) => {
    for (let k = list.length - 1; k >= 0; k--) {
      const node = list[k]!;
      if (tagOf(node) === tag && drop(node)) {
        list.splice(k, 1);
        removed = true;
      } else {
        visit(childrenOf(node));
      }
    }
  };
  visit(tree);
  return removed;
}
