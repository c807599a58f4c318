// Ruled lines of a rendered page: thin runs of dark pixels, horizontal and vertical. Pure pixel arithmetic.

/** RGBA pixels, four bytes a pixel, rows top to bottom (as a canvas gives them). */
export interface PagePixels {
  width: number;
  height: number;
  data: Uint8Array | Uint8ClampedArray;
}

/** A horizontal rule from x0 to x1 (exclusive) whose rows run from y0 to y1 (exclusive); in pixels. */
export interface Rule {
  x0: number;
  x1: number;
  y0: number;
  y1: number;
}

export interface Rulings {
  horizontal: Rule[];
  vertical: Rule[];
}

// Pale shading (a tinted box behind a field) is paper; thin grey rules are ink.
const DARK = 215;

function darkness(pixels: PagePixels): Uint8Array {
  const { width, height, data } = pixels;
  const dark = new Uint8Array(width * height);
  for (let i = 0, p = 0; i < dark.length; i++, p += 4) {
    const alpha = data[p + 3] ?? 255;
    const lum = ((data[p] ?? 255) * 299 + (data[p + 1] ?? 255) * 587 + (data[p + 2] ?? 255) * 114) / 1000;
    dark[i] = alpha > 127 && lum < DARK ? 1 : 0;
  }
  return dark;
}

/**
 * Runs of at least `minLength` dark pixels along each row of `dark` (a `across` × `along` grid read through
 * `at`), merged with the runs of the rows next to them into rules at most `maxThickness` rows thick.
 */
function runs(
  at: (row: number, i: number) => number,
  rows: number,
  length: number,
  minLength: number,
  maxThickness: number,
): Rule[] {
  const done: Rule[] = [];
  let open: Rule[] = [];
  for (let row = 0; row < rows; row++) {
    const next: Rule[] = [];
    let i = 0;
    while (i < length) {
      if (at(row, i) === 0) {
        i++;
        continue;
      }
      const start = i;
      while (i < length && at(row, i) === 1) i++;
      if (i - start < minLength) continue;
      // a run continues a rule of the row before when their ends nearly agree
      const k = open.findIndex((r) => Math.abs(r.x0 - start) <= 3 && Math.abs(r.x1 - i) <= 3);
      if (k >= 0) {
        const rule = open[k] as Rule;
        open.splice(k, 1);
        rule.x0 = Math.min(rule.x0, start);
        rule.x1 = Math.max(rule.x1, i);
        rule.y1 = row + 1;
        next.push(rule);
      } else {
        next.push({ x0: start, x1: i, y0: row, y1: row + 1 });
      }
    }
    done.push(...open);
    open = next;
  }
  done.push(...open);
  return merged(done).filter((r) => r.y1 - r.y0 <= maxThickness);
}

/**
 * Pieces of one rule joined: a scanned line's edges break up into runs of their own, row by row and with gaps
 * of a few pixels, which belong to the line they border.
 */
function merged(rules: Rule[]): Rule[] {
  const out: Rule[] = [];
  for (const rule of [...rules].sort((a, b) => a.y0 - b.y0 || a.x0 - b.x0)) {
    let into = rule;
    for (let i = out.length - 1; i >= 0; i--) {
      const other = out[i] as Rule;
      if (other.y1 + 1 < into.y0 - 8) break;
      const touching = into.y0 <= other.y1 + 1 && other.y0 <= into.y1 + 1;
      if (touching && into.x0 <= other.x1 + 4 && other.x0 <= into.x1 + 4) {
        into = {
          x0: Math.min(into.x0, other.x0),
          x1: Math.max(into.x1, other.x1),
          y0: Math.min(into.y0, other.y0),
          y1: Math.max(into.y1, other.y1),
        };
        out.splice(i, 1);
      }
    }
    out.push(into);
  }
  return out;
}

/**
 * The page's thin rules: horizontal ones at least `minLength` pixels long, vertical ones at least `minHeight`
 * high, both at most `maxThickness` pixels thick (so filled bars and solid blocks are not rules).
 */
export function findRulings(
  pixels: PagePixels,
  { minLength, minHeight, maxThickness }: { minLength: number; minHeight: number; maxThickness: number },
): Rulings {
  const { width, height } = pixels;
  const dark = darkness(pixels);
  const horizontal = runs((y, x) => dark[y * width + x] ?? 0, height, width, minLength, maxThickness);
  const vertical = runs((x, y) => dark[y * width + x] ?? 0, width, height, minHeight, maxThickness).map((r) => ({
    x0: r.y0,
    x1: r.y1,
    y0: r.x0,
    y1: r.x1,
  }));
  return { horizontal, vertical };
}
