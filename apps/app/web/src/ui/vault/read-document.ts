// Reading one identity document: the barcode first, text recognition only when it gives nothing, then the
// class of the picture. Pure over the reader it is given, so each path is tested without the engine.
import { type IdentityReader, type ImageClass, type ImportedField, UNREADABLE_IMAGE } from './identity-reader';

export interface DocumentReading {
  fields: ImportedField[];
  image: (ImageClass & { url: string }) | null;
  /** The error line's text when nothing at all came of the image. */
  failure: string | null;
  /** Said when the image was read in English instead of the fill language. */
  note?: string;
}

export async function readDocument(
  file: Blob,
  url: string,
  reader: IdentityReader,
  language: string,
  progress: (percent: number) => void,
): Promise<DocumentReading> {
  let fields = await reader.readBarcode(file);
  const fromBarcode = fields.length > 0;
  let text = '';
  let note: string | undefined;
  if (!fromBarcode) ({ fields, text, note } = await reader.ocrImage(file, progress, language));
  const image = url === '' ? null : { url, ...reader.classifyIdImage(fields, { isBarcodeBack: fromBarcode, text }) };
  const reading = { fields, image, failure: fields.length === 0 && image === null ? UNREADABLE_IMAGE : null };
  return note === undefined ? reading : { ...reading, note };
}
