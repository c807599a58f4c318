// Lays text lines out on plain A4 pages: Helvetica where its encoding has the character (curly quotes, dashes
// and the euro sign included), the script fonts for the rest.
import { PDFDocument, StandardFonts, type PDFFont } from 'pdf-lib';
import type { FontSupport } from '../font-support';
import type { FontPicker } from '../fonts';

const PAGE: [number, number] = [595, 842];
const MARGIN = 50;
const FONT_SIZE = 11;
const LINE_HEIGHT = 16;
export const TEXT_WIDTH = PAGE[0] - 2 * MARGIN;
const TOP = PAGE[1] - MARGIN;

/** Splits one text line into lines that fit `width`. */
export function wrapLine(text: string, widthOf: (s: string) => number, width = TEXT_WIDTH): string[] {
  const words = text.split(/\s+/).filter((word) => word !== '');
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
      // Never between the two halves of a character outside the basic plane.
      if (fits < rest.length && /[\uDC00-\uDFFF]/.test(rest[fits]!) && fits > 1) fits--;
      lines.push(rest.slice(0, fits));
      rest = rest.slice(fits);
    }
    line = rest;
  }
  if (line !== '') lines.push(line);
  return lines;
}

// Control characters (C0 and C1) other than white space show nothing and no font encodes them.
const INVISIBLE = /[\u0000-\u0008\u000B\u000C\u000E-\u001F\u007F-\u009F]/g;

/** Which font draws each character: Helvetica where it can, else the script font, else a "?" in Helvetica. */
async function fontChooser(
  pdf: PDFDocument,
  helvetica: PDFFont,
  lines: readonly string[],
  fonts: FontSupport | undefined,
) {
  const fontOf = new Map<string, PDFFont>();
  const replaced = new Map<string, string>();
  let picker: FontPicker | undefined;
  for (const line of lines) {
    for (const ch of line) {
      if (fontOf.has(ch) || replaced.has(ch) || /\s/.test(ch)) continue;
      if (encodes(helvetica, ch)) {
        fontOf.set(ch, helvetica);
        continue;
      }
      // The fonts chunk is loaded only for a text that needs it.
      if (picker === undefined) {
        const { makeFontPicker } = await import('../fonts');
        picker = makeFontPicker(pdf, fonts);
      }
      const font = await picker(ch);
      if (font !== helvetica && encodes(font, ch)) fontOf.set(ch, font);
      else replaced.set(ch, '?');
    }
  }
  return { fontOf: (ch: string) => fontOf.get(ch) ?? helvetica, replaced };
}

function encodes(font: PDFFont, ch: string): boolean {
  try {
    font.encodeText(ch);
    return true;
  } catch {
    return false;
  }
}

/** `fonts` brings the script fonts; without it a character Helvetica lacks shows as "?". */
export async function linesToPdf(lines: readonly string[], fonts?: FontSupport): Promise<Uint8Array> {
  const pdf = await PDFDocument.create();
  const helvetica: PDFFont = await pdf.embedFont(StandardFonts.Helvetica);
  const shown = lines.map((line) => line.replace(INVISIBLE, ''));
  const { fontOf, replaced } = await fontChooser(pdf, helvetica, shown, fonts);
  const texts = shown.map((line) =>
    replaced.size === 0 ? line : Array.from(line, (ch) => replaced.get(ch) ?? ch).join(''),
  );
  // A line is drawn in runs of one font each; a word the script font can draw whole is drawn in it whole, so
  // that "Çağrı" does not change typeface after its first letter.
  const wordFont = new Map<string, PDFFont | null>();
  const fontOfWord = (word: string): PDFFont | null => {
    let font = wordFont.get(word);
    if (font === undefined) {
      const other = Array.from(word)
        .map(fontOf)
        .find((f) => f !== helvetica);
      font = other === undefined ? helvetica : encodes(other, word) ? other : null;
      wordFont.set(word, font);
    }
    return font;
  };
  const runsOf = (line: string): Array<{ text: string; font: PDFFont }> => {
    const runs: Array<{ text: string; font: PDFFont }> = [];
    const add = (text: string, font: PDFFont) => {
      const last = runs[runs.length - 1];
      if (last && last.font === font) last.text += text;
      else runs.push({ text, font });
    };
    for (const piece of line.split(/(\s+)/)) {
      if (piece === '') continue;
      if (/^\s/.test(piece)) add(piece, runs[runs.length - 1]?.font ?? helvetica);
      else {
        const font = fontOfWord(piece);
        if (font) add(piece, font);
        else for (const ch of piece) add(ch, fontOf(ch));
      }
    }
    return runs;
  };
  const widthOf = (s: string) =>
    runsOf(s).reduce((sum, run) => sum + run.font.widthOfTextAtSize(run.text, FONT_SIZE), 0);
  let page = pdf.addPage(PAGE);
  let y = TOP;
  for (const text of texts) {
    for (const line of wrapLine(text, widthOf)) {
      if (y < MARGIN) {
        page = pdf.addPage(PAGE);
        y = TOP;
      }
      let x = MARGIN;
      for (const run of runsOf(line)) {
        page.drawText(run.text, { x, y, size: FONT_SIZE, font: run.font });
        x += run.font.widthOfTextAtSize(run.text, FONT_SIZE);
      }
      y -= LINE_HEIGHT;
    }
  }
  return pdf.save();
}
