// Word (.docx) and Excel (.xlsx) forms: filled from a profile by their named fields or their labels, and
// exported as plain A4 PDFs of their text.
import { pruneCalcChain } from './calc-chain';
import { excelLines, fillWorkbook, readWorkbook } from './excel';
import { linesToPdf } from './export';
import type { FontSupport } from '../font-support';
import type { ProfileValues } from '../profile-values';
import { profileOf } from './keys';
import type { OfficeFillResult } from './result';
import { DOCUMENT_PART, fillWordDocument, readDocument, wordLines } from './word';
import { buildPart } from './xml';
import { readZip, writeZip } from './zip';

export { OfficeError, type OfficeErrorCode } from './errors';
export { officeKeyForLabel } from './keys';
export type { OfficeField, OfficeFillResult } from './result';

/** `docx`, or anything else for a workbook. */
export type OfficeKind = string;

/** Fills a .docx or .xlsx from the profile; throws, returning nothing, when the file cannot be read. */
export function fillOfficeForm(
  bytes: Uint8Array | ArrayBuffer,
  kind: OfficeKind,
  values: ProfileValues,
): OfficeFillResult {
  const archive = readZip(bytes);
  if (kind === 'docx') {
    const tree = readDocument(archive, 'Not a Word document (no word/document.xml).');
    const counts = fillWordDocument(tree, profileOf(values));
    // A document nothing was written into goes back as it came.
    const data = writeZip(archive, counts.filled > 0 ? new Map([[DOCUMENT_PART, buildPart(tree)]]) : new Map());
    return { created: counts.created, filled: counts.filled, data, fields: counts.fields };
  }
  const workbook = readWorkbook(archive, 'Not an Excel workbook (no xl/workbook.xml).');
  const { created, filled, fields, parts, replaced } = fillWorkbook(archive, workbook, profileOf(values));
  const chain = pruneCalcChain(archive, workbook, replaced);
  const rebuilt = new Map([...parts].map(([name, tree]) => [name, buildPart(tree)] as const));
  for (const [name, bytes] of chain.rebuilt) rebuilt.set(name, bytes);
  return { created, filled, data: writeZip(archive, rebuilt, chain.removed), fields };
}

/** The text of a filled file as a PDF: paragraphs and table rows, or the rows of every sheet; `fonts` brings the script fonts. */
export async function officeToPdf(
  bytes: Uint8Array | ArrayBuffer,
  kind: OfficeKind,
  fonts?: FontSupport,
): Promise<Uint8Array> {
  const archive = readZip(bytes);
  const lines =
    kind === 'docx'
      ? wordLines(readDocument(archive, 'Not a Word document.'))
      : excelLines(archive, readWorkbook(archive, 'Not an Excel workbook.'));
  return linesToPdf(lines, fonts);
}
