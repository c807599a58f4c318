export { parseAamva } from './aamva';
export { type IdImage, readBarcode, readPdf417 } from './barcode';
export { classifyIdImage, type ImageClass } from './classify';
export type { ImportedField } from './fields';
export { parseIdText } from './id-text';
export { ocrImage, type RecognisableImage } from './ocr-image';
