// Words of a page's own text layer, in canvas pixels: a printed PDF needs no recognition to be read. Pure.
import type { PageWord } from './phrases';

/** A text item as pdf.js gives it: its text, its transform in PDF units and its width. */
export interface LayerItem {
  str: string;
  transform: readonly number[];
  width: number;
}

type Matrix = readonly number[];

function multiply(m: Matrix, n: Matrix): number[] {
  const [a = 1, b = 0, c = 0, d = 1, e = 0, f = 0] = m;
  const [p = 1, q = 0, r = 0, s = 1, t = 0, u = 0] = n;
  return [a * p + c * q, b * p + d * q, a * r + c * s, b * r + d * s, a * t + c * u + e, b * t + d * u + f];
}

/**
 * The words of the upright text items, each item's width shared among its characters; `viewport` is the
 * rendering's transform (PDF units to canvas pixels). Text set at an angle is left out.
 */
export function wordsOfTextLayer(items: readonly LayerItem[], viewport: Matrix): PageWord[] {
  const words: PageWord[] = [];
  const scale = Math.hypot(viewport[0] ?? 0, viewport[1] ?? 0) || 1;
  for (const item of items) {
    if (item.str.trim() === '') continue;
    const [a = 0, b = 0, c = 0, d = 0, x = 0, baseline = 0] = multiply(viewport, item.transform);
    if (Math.abs(b) > Math.abs(a) * 0.05 || Math.abs(c) > Math.abs(d) * 0.05 || a <= 0) continue;
    const size = Math.abs(d);
    const width = item.width * scale;
    const per = width / item.str.length;
    const y0 = baseline - size * 0.75;
    const y1 = baseline + size * 0.2;
    for (const m of item.str.matchAll(/\S+/g)) {
      const start = x + per * (m.index ?? 0);
      words.push({ text: m[0], x0: start, x1: start + per * m[0].length, y0, y1, confidence: 100 });
    }
  }
  return words;
}
