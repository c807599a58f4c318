// One way to open a PDF with pdf-lib. The parser is lenient: bytes that start like a PDF but hold no document
// catalog or page tree still "load", and every later call fails with an internal TypeError. Such a file is
// refused here, in words a person can act on.
import { PDFDocument } from 'pdf-lib';
import type { LoadOptions } from 'pdf-lib';

import type { PdfBytes } from '../pdf-bytes';

export const NO_CATALOG_ERROR = 'Failed to parse PDF document: the file has no document catalog (it is damaged or not a PDF).';
export const NO_PAGES_ERROR = 'Failed to parse PDF document: the file has no page tree (it is damaged or not a PDF).';

export async function loadPdf(bytes: PdfBytes, options?: LoadOptions): Promise<PDFDocument> {
  const doc = await PDFDocument.load(bytes, options);
  // The typings say the catalog is always there; the parser leaves it undefined when the trailer names none.
  if ((doc.catalog as typeof doc.catalog | undefined) === undefined) throw new Error(NO_CATALOG_ERROR);
  try {
    doc.catalog.Pages();
  } catch {
    throw new Error(NO_PAGES_ERROR);
  }
  return doc;
}
