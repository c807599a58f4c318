// Documents the engine makes itself: an image as a one-page PDF, and the demo flat form.
import { PDFDocument, StandardFonts, rgb } from 'pdf-lib';

import type { PdfBytes } from '../pdf-bytes';
import { UNREADABLE_IMAGE_ERROR, plainError } from './open-errors';

/** PNG when the type says so, or when it names no JPEG and the bytes begin like a PNG; else JPEG. */
export function isPngImage(bytes: Uint8Array, type: string): boolean {
  const t = type.toLowerCase();
  if (t.includes('png')) return true;
  return !t.includes('jpg') && !t.includes('jpeg') && bytes[0] === 0x89;
}

function asBytes(bytes: PdfBytes): Uint8Array {
  return bytes instanceof ArrayBuffer ? new Uint8Array(bytes) : bytes;
}

export async function imageToPdf(bytes: PdfBytes, type: string): Promise<Uint8Array> {
  const data = asBytes(bytes);
  const doc = await PDFDocument.create();
  let image;
  try {
    image = isPngImage(data, type) ? await doc.embedPng(data) : await doc.embedJpg(data);
  } catch (err) {
    throw plainError(UNREADABLE_IMAGE_ERROR, err);
  }
  const page = doc.addPage([image.width, image.height]);
  page.drawImage(image, { x: 0, y: 0, width: image.width, height: image.height });
  return doc.save();
}

export async function makeDemoFlatPdf(): Promise<Uint8Array> {
  const doc = await PDFDocument.create();
  const page = doc.addPage([595, 842]);
  const regular = await doc.embedFont(StandardFonts.Helvetica);
  const bold = await doc.embedFont(StandardFonts.HelveticaBold);
  page.drawText('Passport Application (flat PDF \u2014 no form fields)', { x: 50, y: 790, size: 15, font: bold });
  page.drawText("This page has NO fillable fields. 'Make fillable' creates + places + fills them.", {
    x: 50,
    y: 768,
    size: 9,
    font: regular,
    color: rgb(0.4, 0.4, 0.4),
  });
  // The rules lie where the catalog's passport sample has its field rectangles.
  for (const [label, y] of [
    ['Full name', 740],
    ['Date of birth', 690],
    ['Nationality', 640],
  ] as const) {
    page.drawText(`${label}:`, { x: 50, y, size: 12, font: regular });
    page.drawLine({
      start: { x: 180, y: y - 2 },
      end: { x: 500, y: y - 2 },
      thickness: 0.5,
      color: rgb(0.6, 0.6, 0.6),
    });
  }
  return doc.save();
}
