// The size a value is written at in a box made for it: as large as the box allows up to a usual size, smaller
// when it is wide, wrapped when even the smallest readable size is too wide for one line. Pure.

import { MIN_READABLE_SIZE } from '../text-fit';

const USUAL_SIZE = 11;
export const READABLE_SIZE = MIN_READABLE_SIZE;
const LEADING = 1.15;
const PADDING = 2;

export interface ValueSize {
  size: number;
  multiline: boolean;
}

/** Width in em of text pdf-lib's Helvetica cannot measure: wide for CJK and Hangul, average for the rest. */
export function estimatedWidth(text: string): number {
  let width = 0;
  for (const ch of text) {
    const code = ch.codePointAt(0) ?? 0;
    const wide =
      (code >= 0x1100 && code <= 0x11ff) ||
      (code >= 0x2e80 && code <= 0x9fff) ||
      (code >= 0xac00 && code <= 0xd7af) ||
      (code >= 0xf900 && code <= 0xfaff) ||
      (code >= 0xff00 && code <= 0xffef);
    width += wide ? 1 : 0.6;
  }
  return width;
}

/**
 * The font size for a value `emWidth` em wide in a box `width` × `height` units: one line when it fits at a
 * readable size, else wrapped lines; undefined when the box cannot show it readably at all.
 */
export function valueSize(emWidth: number, width: number, height: number): ValueSize | undefined {
  const innerWidth = width - 2 * PADDING;
  const innerHeight = height - PADDING;
  if (innerWidth <= 0 || innerHeight <= 0) return undefined;
  const oneLine = Math.min(USUAL_SIZE, innerHeight / LEADING, emWidth > 0 ? innerWidth / emWidth : USUAL_SIZE);
  if (oneLine >= READABLE_SIZE) return { size: Math.floor(oneLine * 4) / 4, multiline: false };
  for (let size = Math.min(USUAL_SIZE, innerHeight / LEADING); size >= READABLE_SIZE; size -= 0.25) {
    const lines = Math.ceil((emWidth * size) / innerWidth);
    // a word may not break where the estimate says: one line spare
    if ((lines + 1) * size * LEADING <= innerHeight) return { size: Math.floor(size * 4) / 4, multiline: true };
  }
  return undefined;
}
