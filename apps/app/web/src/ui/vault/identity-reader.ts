// What the vault screen needs from the identity-document reader; the engine supplies it.

export interface ImportedField {
  ontology_key: string;
  value: string;
}

export interface ImageClass {
  key: string;
  label: string;
}

export interface IdentityReader {
  /** Fields of a licence back's barcode; none when there is no readable barcode. Never rejects. */
  readBarcode: (image: Blob) => Promise<ImportedField[]>;
  /**
   * Text recognition of the image in the fill language; progress gets 0 before and 100 after. `note` says that it
   * was read in English because the language's data could not be had.
   */
  ocrImage: (
    image: Blob,
    progress: (percent: number) => void,
    language: string,
  ) => Promise<{ text: string; fields: ImportedField[]; note?: string }>;
  classifyIdImage: (fields: readonly ImportedField[], hints: { isBarcodeBack: boolean; text: string }) => ImageClass;
}

export const UNREADABLE_IMAGE =
  'Couldn’t read that image. For a driver’s licence: the BACK (barcode) gives exact data; or take a sharper, well-lit photo of the FRONT.';
