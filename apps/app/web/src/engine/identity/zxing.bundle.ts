// ZXing's PDF417 reader: a chunk of its own, loaded when a barcode is first read.
import {
  BinaryBitmap,
  DecodeHintType,
  HybridBinarizer,
  NotFoundException,
  PDF417Reader,
  RGBLuminanceSource,
} from '@zxing/library';

/**
 * The text of the PDF417 barcode in an image given as RGBA pixels, or null when none is found. Other failures
 * (a barcode that is found but cannot be read) throw ZXing's error.
 */
export function decodePdf417(rgba: Uint8ClampedArray, width: number, height: number): string | null {
  const luminance = new Uint8ClampedArray(width * height);
  for (let i = 0, p = 0; i < luminance.length; i += 1, p += 4) {
    // Transparent pixels count as white paper.
    const alpha = (rgba[p + 3] ?? 255) / 255;
    const grey = 0.299 * (rgba[p] ?? 0) + 0.587 * (rgba[p + 1] ?? 0) + 0.114 * (rgba[p + 2] ?? 0);
    luminance[i] = grey * alpha + 255 * (1 - alpha);
  }
  const bitmap = new BinaryBitmap(new HybridBinarizer(new RGBLuminanceSource(luminance, width, height)));
  const hints = new Map<DecodeHintType, unknown>([[DecodeHintType.TRY_HARDER, true]]);
  try {
    return new PDF417Reader().decode(bitmap, hints).getText();
  } catch (error) {
    if (error instanceof NotFoundException) return null;
    throw error;
  }
}
