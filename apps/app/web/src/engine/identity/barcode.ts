import { parseAamva } from './aamva';
import type { ImportedField } from './fields';

/** An image as the page holds it: a file the user chose, a captured frame, or an image already decoded. */
export type IdImage = Blob | ImageBitmap | HTMLCanvasElement;

async function pixelsOf(image: IdImage): Promise<ImageData> {
  const bitmap = image instanceof Blob ? await createImageBitmap(image) : image;
  try {
    const canvas = document.createElement('canvas');
    canvas.width = bitmap.width;
    canvas.height = bitmap.height;
    const context = canvas.getContext('2d', { willReadFrequently: true });
    if (!context) throw new Error('no canvas context');
    context.drawImage(bitmap, 0, 0);
    return context.getImageData(0, 0, canvas.width, canvas.height);
  } finally {
    if (bitmap !== image && 'close' in bitmap) bitmap.close();
  }
}

/** The text of the PDF417 barcode in the image, or null when the image holds none. Rejects on an unreadable image. */
export async function readPdf417(image: IdImage): Promise<string | null> {
  const [{ decodePdf417 }, pixels] = await Promise.all([import('./zxing.bundle'), pixelsOf(image)]);
  return decodePdf417(pixels.data, pixels.width, pixels.height);
}

/** The fields of a licence back's barcode; no fields when there is no readable barcode or anything fails. */
export async function readBarcode(image: IdImage): Promise<ImportedField[]> {
  try {
    const text = await readPdf417(image);
    return text ? parseAamva(text) : [];
  } catch {
    return [];
  }
}
