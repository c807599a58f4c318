// Image values (data URLs) drawn into pages: never larger than they are, never wider than their box.
import { degrees, drawImage } from 'pdf-lib';
import type { PDFDocument, PDFImage, PDFPage, PDFTextField } from 'pdf-lib';

const PNG_DATA_URL = /^data:image\/png/i;

export const isImageValue = (value: string): boolean => value.startsWith('data:image');
export const isPngDataUrl = (value: string): boolean => PNG_DATA_URL.test(value);

/** The bytes of the base64 text after the first comma. */
export function dataUrlBytes(url: string): Uint8Array {
  const text = atob(url.slice(url.indexOf(',') + 1));
  const out = new Uint8Array(text.length);
  for (let i = 0; i < text.length; i++) out[i] = text.charCodeAt(i);
  return out;
}

export async function embedDataUrl(doc: PDFDocument, url: string): Promise<PDFImage> {
  const bytes = dataUrlBytes(url);
  return isPngDataUrl(url) ? doc.embedPng(bytes) : doc.embedJpg(bytes);
}

export interface Rect {
  x: number;
  y: number;
  width: number;
  height: number;
}

/**
 * Draws the image with its lower-left corner at the box's, scaled by `scaleFor` (given the image's size) and
 * never enlarged.
 */
export async function drawImageValue(
  doc: PDFDocument,
  page: PDFPage,
  box: Rect,
  url: string,
  scaleFor: (width: number, height: number) => number,
): Promise<void> {
  const image = await embedDataUrl(doc, url);
  const scale = Math.min(scaleFor(image.width, image.height), 1);
  page.drawImage(image, { x: box.x, y: box.y, width: image.width * scale, height: image.height * scale });
}

/** On a flat page: the box's width, and up to three box heights (a signature line is low). */
export const lineScale = (box: Rect) => (w: number, h: number) => Math.min(box.width / w, (3 * box.height) / h);

/**
 * Makes the image the look of the field's first widget, at its lower left, within its rectangle and never
 * enlarged. The appearance replaces the widget's old one, whose background would otherwise hide a picture
 * drawn on the page beneath it.
 */
export async function drawImageIntoWidget(doc: PDFDocument, field: PDFTextField, url: string): Promise<void> {
  const widget = field.acroField.getWidgets()[0];
  if (widget === undefined) throw new Error(`the field ${field.getName()} has no widget to draw into`);
  const image = await embedDataUrl(doc, url);
  const rect = widget.getRectangle();
  const scale = Math.min(rect.width / image.width, rect.height / image.height, 1);
  const name = doc.context.addRandomSuffix('Image', 10);
  const operators = drawImage(name, {
    x: 0,
    y: 0,
    width: image.width * scale,
    height: image.height * scale,
    rotate: degrees(0),
    xSkew: degrees(0),
    ySkew: degrees(0),
  });
  const appearance = doc.context.formXObject(operators, {
    Resources: { XObject: { [name]: image.ref } },
    BBox: [0, 0, rect.width, rect.height],
    Matrix: [1, 0, 0, 1, 0, 0],
  });
  widget.setNormalAppearance(doc.context.register(appearance));
}
