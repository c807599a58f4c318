// One way to open a PDF with pdf-lib. Every refusal is a sentence a person can act on; what the library said
// goes to the log. The parser is lenient: bytes that start like a PDF but hold no document catalog or page
// tree still "load", and every later call would fail with an internal TypeError, so such a file is refused
// here as damaged.
import { MissingPDFHeaderError, PDFDict, PDFDocument, PDFName, PDFNumber } from 'pdf-lib';
import type { LoadOptions } from 'pdf-lib';

import type { PdfBytes } from '../pdf-bytes';
import { readEscapedNamesWhole } from './names';
import { DAMAGED_PDF_ERROR, NOT_A_PDF_ERROR, hasPdfHeader, plainError } from './open-errors';
import { trailerEncryption } from './trailer';

export const ENCRYPTED_PDF_ERROR = "This PDF is encrypted, so it can't be filled here.";

/** An encrypted document, with what its encryption dictionary says it allows. */
export class EncryptedPdfError extends Error {
  constructor(
    /** The permission flags (P), when the dictionary has them. */
    readonly permissions: number | undefined,
    /** The security handler's revision (R), when the dictionary has it. */
    readonly revision: number | undefined,
  ) {
    super(ENCRYPTED_PDF_ERROR);
  }
}

function encryptionNumber(dict: PDFDict, key: string): number | undefined {
  const value = dict.lookup(PDFName.of(key));
  return value instanceof PDFNumber ? value.asNumber() : undefined;
}

/**
 * Loads the document. An encrypted one is refused with an EncryptedPdfError unless `ignoreEncryption` asks
 * for it as it is (its strings and streams still encrypted).
 */
export async function loadPdf(bytes: PdfBytes, options?: LoadOptions): Promise<PDFDocument> {
  readEscapedNamesWhole();
  // An encrypted file is known by its trailer: nothing else is judged before it is opened.
  const view = bytes instanceof Uint8Array ? bytes : new Uint8Array(bytes);
  if (options?.ignoreEncryption !== true && hasPdfHeader(view)) {
    const encryption = trailerEncryption(view);
    if (encryption !== undefined) throw new EncryptedPdfError(encryption.permissions, encryption.revision);
  }
  let doc: PDFDocument;
  try {
    doc = await PDFDocument.load(bytes, { ...options, ignoreEncryption: true });
  } catch (err) {
    throw plainError(
      err instanceof MissingPDFHeaderError || !hasPdfHeader(view) ? NOT_A_PDF_ERROR : DAMAGED_PDF_ERROR,
      err,
    );
  }
  // An encrypted file's objects cannot be read yet (its object streams are encrypted too): nothing else is
  // judged before it is opened.
  if (doc.isEncrypted && options?.ignoreEncryption !== true) {
    const dict = doc.context.lookup(doc.context.trailerInfo.Encrypt);
    throw dict instanceof PDFDict
      ? new EncryptedPdfError(encryptionNumber(dict, 'P'), encryptionNumber(dict, 'R'))
      : new EncryptedPdfError(undefined, undefined);
  }
  // The typings say the catalog is always there; the parser leaves it undefined when the trailer names none.
  if ((doc.catalog as typeof doc.catalog | undefined) === undefined) {
    throw plainError(DAMAGED_PDF_ERROR, 'the file has no document catalog');
  }
  try {
    doc.catalog.Pages();
  } catch (err) {
    throw plainError(DAMAGED_PDF_ERROR, err);
  }
  return doc;
}
