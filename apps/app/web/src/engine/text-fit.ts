// The size at which a value fits its box whole: the box's own size when it fits, else smaller down to a
// readable minimum, wrapped when the box takes several lines. Pure: the font is only measured.

/** Below this a printed value is no longer readable. */
export const MIN_READABLE_SIZE = 6;

/** What is measured of a font. */
export interface TextMeasure {
  widthOfTextAtSize(text: string, size: number): number;
  heightAtSize(size: number): number;
}

/** The inner area of a box that text may use. */
export interface Room {
  width: number;
  height: number;
}

// Line height as the PDF library lays out several lines.
const LINE_SPACING = 1.2;
const STEP = 0.5;

/** How many lines the text takes when wrapped at word breaks; Infinity when a word alone is too wide. */
function wrappedLines(text: string, font: TextMeasure, size: number, width: number): number {
  let count = 0;
  for (const line of text.split(/\r\n|\r|\n/)) {
    count += 1;
    let used = 0;
    for (const word of line.split(' ')) {
      const w = font.widthOfTextAtSize(word, size);
      if (w > width) return Infinity;
      const space = used === 0 ? 0 : font.widthOfTextAtSize(' ', size);
      if (used > 0 && used + space + w > width) {
        count += 1;
        used = w;
      } else {
        used += space + w;
      }
    }
  }
  return count;
}

function fitsAt(text: string, font: TextMeasure, size: number, room: Room, multiline: boolean): boolean {
  if (!multiline) {
    return (
      font.widthOfTextAtSize(text.replace(/\s*[\r\n]+\s*/g, ' '), size) <= room.width &&
      font.heightAtSize(size) <= room.height + 0.01
    );
  }
  return wrappedLines(text, font, size, room.width) * font.heightAtSize(size) * LINE_SPACING <= room.height + 0.01;
}

/**
 * The size to draw `text` at in `room`, starting from the box's own `size`: that size when the text fits,
 * otherwise the largest smaller one down to the readable minimum at which it fits; undefined when it fits at
 * none. A box whose own size is 0 (chosen by the viewer) gets 0 back when the text fits at the minimum.
 */
export function fittingSize(
  text: string,
  font: TextMeasure,
  size: number,
  room: Room,
  multiline: boolean,
): number | undefined {
  if (size === 0) return fitsAt(text, font, MIN_READABLE_SIZE, room, multiline) ? 0 : undefined;
  if (fitsAt(text, font, size, room, multiline)) return size;
  for (let s = Math.floor((size - STEP) / STEP) * STEP; s >= MIN_READABLE_SIZE; s -= STEP) {
    if (fitsAt(text, font, s, room, multiline)) return s;
  }
  return undefined;
}
