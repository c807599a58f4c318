// Lays text lines out on plain A4 pages.
import { PDFDocument, StandardFonts, type PDFFont } from 'pdf-lib';

const PAGE: [number, number] = [595, 842];
const MARGIN = 50;
const FONT_SIZE = 11;
const LINE_HEIGHT = 16;
export const TEXT_WIDTH = PAGE[0] - 2 * MARGIN;
const TOP = PAGE[1] - MARGIN;

/** Splits one text line into lines that fit `width`; characters above U+00FF become "?". */
export function wrapLine(text: string, widthOf: (s: string) => number, width = TEXT_WIDTH): string[] {
  const latin = Array.from(text, (ch) => (ch.codePointAt(0)! > 0xff ? '?' : ch)).join('');
  const words = latin.split(/\s+/).filter((word) => word !== '');
  if (words.length === 0) return [''];
  const lines: string[] = [];
  let line = '';
  for (const word of words) {
    const joined = line === '' ? word : `${line} ${word}`;
    if (widthOf(joined) <= width) {
      line = joined;
      continue;
    }
    if (line !== '') lines.push(line);
    // A word wider than the line on its own is cut into the longest prefixes that fit, one character at least.
    let rest = word;
    while (widthOf(rest) > width) {
      let fits = 1;
      let tooLong = rest.length;
      while (tooLong - fits > 1) {
        const mid = (fits + tooLong) >> 1;
        if (widthOf(rest.slice(0, mid)) <= width) fits = mid;
        else tooLong = mid;
      }
      lines.push(rest.slice(0, fits));
      rest = rest.slice(fits);
    }
    line = rest;
  }
  if (line !== '') lines.push(line);
  return lines;
}

export async function linesToPdf(lines: readonly string[]): Promise<Uint8Array> {
  const pdf = await PDFDocument.create();
  const font: PDFFont = await pdf.embedFont(StandardFonts.Helvetica);
  const widthOf = (s: string) => font.widthOfTextAtSize(s, FONT_SIZE);
  let page = pdf.addPage(PAGE);
  let y = TOP;
  for (const text of lines) {
    for (const line of wrapLine(text, widthOf)) {
      if (y < MARGIN) {
        page = pdf.addPage(PAGE);
        y = TOP;
      }
      if (line !== '') page.drawText(line, { x: MARGIN, y, size: FONT_SIZE, font });
      y -= LINE_HEIGHT;
    }
  }
  return pdf.save();
}
