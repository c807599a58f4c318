// From words on a page to phrases: the runs of words on one line that belong together. Pure geometry.

/** One word read on the page, in canvas pixels (origin top left). */
export interface PageWord {
  text: string;
  x0: number;
  y0: number;
  x1: number;
  y1: number;
  confidence: number;
}

export interface Phrase {
  text: string;
  x0: number;
  y0: number;
  x1: number;
  y1: number;
  confidence: number;
  words: PageWord[];
}

/** Underscores, dots and the bars of comb boxes read as text: they mark where to write, they are not printed text. */
export const isFiller = (text: string): boolean =>
  /^[\s_.…·\-–—:|[\]]*$/.test(text) && /_|[.…·]{2,}|^[|[\]]+$/.test(text);

const height = (w: { y0: number; y1: number }): number => w.y1 - w.y0;

function median(values: number[]): number {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)] ?? 0;
}

/** Words on one line: those whose middles lie within half a word's height of the line's first word. */
function linesOf(words: readonly PageWord[]): PageWord[][] {
  const lines: PageWord[][] = [];
  let current: PageWord[] = [];
  let centre = -Infinity;
  for (const w of [...words].sort((a, b) => a.y0 + a.y1 - (b.y0 + b.y1))) {
    const mid = (w.y0 + w.y1) / 2;
    if (current.length > 0 && Math.abs(mid - centre) <= height(w) / 2) {
      current.push(w);
      continue;
    }
    current = [w];
    centre = mid;
    lines.push(current);
  }
  return lines;
}

function phraseOf(words: PageWord[]): Phrase {
  return {
    text: words.map((w) => w.text).join(' '),
    x0: Math.min(...words.map((w) => w.x0)),
    y0: Math.min(...words.map((w) => w.y0)),
    x1: Math.max(...words.map((w) => w.x1)),
    y1: Math.max(...words.map((w) => w.y1)),
    confidence: Math.min(...words.map((w) => w.confidence)),
    words,
  };
}

/** A word with underscores run into it ("birth:____") split into its text and its filler, by character count. */
export function splitFiller(w: PageWord): PageWord[] {
  const m = /_{2,}|\.{4,}/.exec(w.text);
  if (m === null || isFiller(w.text)) return [w];
  const per = (w.x1 - w.x0) / Math.max(1, w.text.length);
  const parts: PageWord[] = [];
  const before = w.text.slice(0, m.index);
  const after = w.text.slice(m.index + m[0].length);
  const at = (i: number) => w.x0 + per * i;
  if (before !== '') parts.push({ ...w, text: before, x1: at(before.length) });
  parts.push({ ...w, text: m[0], x0: at(m.index), x1: at(m.index + m[0].length) });
  if (after !== '') parts.push(...splitFiller({ ...w, text: after, x0: at(m.index + m[0].length) }));
  return parts;
}

/**
 * The phrases of a page: each line's words left to right, cut where the gap between two words is wider than the
 * line is high, and at fillers (which belong to no phrase).
 */
export function phrasesOf(words: readonly PageWord[]): Phrase[] {
  const phrases: Phrase[] = [];
  for (const line of linesOf(words.filter((w) => w.text.trim() !== '').flatMap(splitFiller))) {
    line.sort((a, b) => a.x0 - b.x0);
    const lineHeight = median(line.filter((w) => !isFiller(w.text)).map(height));
    let run: PageWord[] = [];
    const close = () => {
      if (run.length > 0) phrases.push(phraseOf(run));
      run = [];
    };
    for (const w of line) {
      if (isFiller(w.text)) {
        close();
        continue;
      }
      const last = run[run.length - 1];
      if (last && w.x0 - last.x1 > Math.max(lineHeight, 4)) close();
      run.push(w);
    }
    close();
  }
  return phrases;
}
