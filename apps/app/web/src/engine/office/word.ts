// Word documents: content controls first, then labels in table cells and "Label:" paragraphs.
import { OfficeError } from './errors';
import type { Profile } from './keys';
import { valuesForNames } from './label-values';
import type { FillCounts } from './result';
import { writeControl } from './word-controls';
import { fillWordLabels } from './word-labels';
import { readWord } from './word-reading';
import { xmlCanHold } from './xml-chars';
import { attrOf, child, childrenNamed, childrenOf, descendants, parsePart, textIn, tagOf, type XmlNode } from './xml';
import type { ZipArchive } from './zip';

export const DOCUMENT_PART = 'word/document.xml';

/** The visible text of a paragraph, cell or row: its `w:t` texts joined. */
export const wordText = (node: XmlNode): string => textIn(node, 'w:t');

export function readDocument(archive: ZipArchive, missing: string): XmlNode[] {
  if (!archive.has(DOCUMENT_PART)) throw new OfficeError('not-word', missing);
  return parsePart(archive.read(DOCUMENT_PART), DOCUMENT_PART);
}

/** Fills the document tree in place. */
export function fillWordDocument(tree: XmlNode[], profile: Profile): FillCounts {
  const read = readWord(tree);
  const counts = fillContentControls(read.controls, profile);
  if (counts.created > 0) return counts;
  // Nothing was written: the reading still holds.
  return fillWordLabels(read, profile);
}

function fillContentControls(sdts: readonly XmlNode[], profile: Profile): FillCounts {
  const counts: FillCounts = { created: 0, filled: 0, fields: [] };
  if (sdts.length === 0) return counts;
  const controls: Array<{ sdt: XmlNode; name: string }> = [];
  for (const sdt of sdts) {
    const props = child(sdt, 'w:sdtPr');
    if (!props) continue;
    const tag = child(props, 'w:tag');
    const alias = child(props, 'w:alias');
    controls.push({ sdt, name: (tag && attrOf(tag, 'w:val')) || (alias && attrOf(alias, 'w:val')) || '' });
  }
  const chosen = valuesForNames(
    controls.map((c) => c.name),
    profile,
  );
  controls.forEach(({ sdt, name }, i) => {
    const found = chosen[i];
    if (!found) return;
    counts.created++;
    counts.fields.push({ name: name || found.key, ontology_key: found.key, value: found.value });
    // A value XML cannot hold is found but not written.
    if (found.value === null || !xmlCanHold(found.value) || !writeControl(sdt, found.value)) return;
    counts.filled++;
  });
  return counts;
}

/** The export's lines: each body paragraph, and each table row as its cells joined. */
export function wordLines(tree: XmlNode[]): string[] {
  const lines: string[] = [];
  const document = tree.find((node) => tagOf(node) === 'w:document');
  const body = document && child(document, 'w:body');
  if (!body) return lines;
  for (const node of childrenOf(body)) {
    const tag = tagOf(node);
    if (tag === 'w:p') {
      lines.push(wordText(node).trim());
    } else if (tag === 'w:tbl') {
      for (const row of descendants([node], 'w:tr')) {
        lines.push(
          childrenNamed(row, 'w:tc')
            .map((cell) => wordText(cell).trim())
            .join('    |    '),
        );
      }
    }
  }
  return lines;
}
