// Where a person writes beside a printed label: the blank that belongs to it, found from the words on the page
// and its ruled lines. Pure geometry in canvas pixels (origin top left).
import type { Rule, Rulings } from './rulings';

export interface Box {
  x0: number;
  y0: number;
  x1: number;
  y1: number;
}

export interface PageLayout {
  /** Printed words other than the label's own, fillers (underscores, dots) left out. */
  words: readonly Box[];
  rulings: Rulings;
  width: number;
  height: number;
}

const overlaps = (a0: number, a1: number, b0: number, b1: number): boolean => a0 < b1 && b0 < a1;
const intersects = (a: Box, b: Box): boolean => overlaps(a.x0, a.x1, b.x0, b.x1) && overlaps(a.y0, a.y1, b.y0, b.y1);

function nearest<T>(items: readonly T[], distance: (item: T) => number): T | undefined {
  let best: T | undefined;
  let bestDistance = Infinity;
  for (const item of items) {
    const d = distance(item);
    if (d < bestDistance) {
      best = item;
      bestDistance = d;
    }
  }
  return best;
}

/** The label's text height: the unit every distance here is measured in. */
const unitOf = (label: Box): number => Math.max(6, label.y1 - label.y0);

/** The left edge of the first word (or crossing vertical rule) right of `x` within the rows y0–y1. */
function rightStop(x: number, y0: number, y1: number, page: PageLayout, rules = true): number {
  let stop = page.width;
  for (const w of page.words) if (w.x0 >= x && overlaps(y0, y1, w.y0, w.y1)) stop = Math.min(stop, w.x0);
  if (rules) {
    for (const v of page.rulings.vertical) {
      if (v.x0 >= x && v.y0 <= y0 + 2 && v.y1 >= y1 - 2) stop = Math.min(stop, v.x0);
    }
  }
  return stop;
}

/** The lowest edge of anything printed above `y` over the columns x0–x1 (0 when nothing is). */
function ceilingAbove(y: number, x0: number, x1: number, page: PageLayout): number {
  let top = 0;
  for (const w of page.words) if (w.y1 <= y && overlaps(x0, x1, w.x0, w.x1)) top = Math.max(top, w.y1);
  for (const h of page.rulings.horizontal) if (h.y1 <= y && overlaps(x0, x1, h.x0, h.x1)) top = Math.max(top, h.y1);
  return top;
}

/** The tallest run of comb teeth standing on `rule` between x0 and x1, when there are at least three. */
function combHeight(rule: Rule, x0: number, x1: number, unit: number, page: PageLayout): number | undefined {
  const teeth = page.rulings.vertical.filter(
    (v) => v.x0 >= x0 - 2 && v.x1 <= x1 + 2 && Math.abs(v.y1 - rule.y0) <= 3 && v.y1 - v.y0 <= 4 * unit,
  );
  if (teeth.length < 3) return undefined;
  return Math.max(...teeth.map((v) => v.y1 - v.y0));
}

/** A ruled line (or a comb) on the label's line, starting after it or running under it and on past it. */
function lineAfter(label: Box, page: PageLayout): Box | undefined {
  const unit = unitOf(label);
  const gap = Math.round(unit / 3);
  const minWidth = 4 * unit;
  // the line must start before the next printed word on the label's line: else it is that word's
  const nextWord = rightStop(label.x1, label.y0, label.y1, page, false);
  const rule = nearest(
    page.rulings.horizontal.filter(
      (h) =>
        h.y0 >= label.y0 + unit / 2 &&
        h.y0 <= label.y1 + unit &&
        h.x1 >= label.x1 + minWidth &&
        h.x0 <= label.x1 + 15 * unit &&
        h.x0 < nextWord,
    ),
    (h) => Math.max(0, h.x0 - label.x1) + Math.abs(h.y0 - label.y1),
  );
  if (rule === undefined) return undefined;
  const x0 = Math.max(rule.x0, label.x1 + gap);
  const bottom = rule.y0;
  const comb = combHeight(rule, x0, rule.x1, unit, page);
  const wanted = comb ?? Math.round(1.6 * unit);
  const top = Math.max(bottom - wanted, ceilingAbove(bottom - unit / 2, x0, rule.x1, page) + 1);
  const x1 = Math.min(rule.x1, rightStop(x0, top, bottom, page, false) - gap);
  return sized({ x0, y0: top, x1, y1: bottom }, unit, page);
}

/** The ruled box the label heads: from under the label down to the next rule, between the box's sides. */
function boxBelow(label: Box, page: PageLayout): Box | undefined {
  const unit = unitOf(label);
  const gap = Math.round(unit / 3);
  const rule = nearest(
    page.rulings.horizontal.filter(
      (h) =>
        h.y0 >= label.y1 + unit / 3 &&
        h.y0 <= label.y1 + 5 * unit &&
        h.x0 <= label.x0 + unit &&
        h.x1 >= label.x0 + 4 * unit,
    ),
    (h) => h.y0,
  );
  if (rule === undefined) return undefined;
  // a label running on to further lines heads the box from its last line
  let labelBottom = label.y1;
  for (let more = true; more;) {
    more = false;
    for (const w of page.words) {
      if (
        w.y0 > labelBottom - unit / 2 &&
        w.y0 <= labelBottom + unit / 2 &&
        w.y1 < rule.y0 &&
        overlaps(label.x0, label.x1, w.x0, w.x1) &&
        w.y1 > labelBottom
      ) {
        labelBottom = w.y1;
        more = true;
      }
    }
  }
  const top = labelBottom + 2;
  const bottom = rule.y0 - 1;
  const crossing = (v: Rule) => v.y0 <= top + unit / 2 && v.y1 >= bottom - 2;
  const leftSide = nearest(
    page.rulings.vertical.filter((v) => crossing(v) && v.x1 <= label.x0 + 2 && label.x0 - v.x1 <= 6 * unit),
    (v) => label.x0 - v.x1,
  );
  const headed = page.rulings.horizontal.some(
    (h) => h.y1 <= label.y0 + 2 && label.y0 - h.y1 <= 2 * unit && h.x0 <= label.x0 + unit && h.x1 >= label.x1,
  );
  // a rule under some text is a blank only with a side or a top, or when it is a writing line of its own close
  // under the label; else it may as well end a paragraph or a section
  const writingLine =
    rule.y0 - labelBottom <= 2.5 * unit &&
    Math.abs(rule.x0 - label.x0) <= 2 * unit &&
    rule.x1 - rule.x0 <= 0.7 * page.width;
  if (leftSide === undefined && !headed && !writingLine) return undefined;
  let x0 = Math.max(rule.x0, leftSide ? leftSide.x1 : label.x0 - gap) + gap;
  for (const w of page.words) if (overlaps(top, bottom, w.y0, w.y1) && w.x1 <= label.x0) x0 = Math.max(x0, w.x1 + gap);
  const x1 = Math.min(rule.x1, rightStop(label.x0, top, bottom, page)) - gap;
  return sized({ x0, y0: top, x1, y1: bottom }, unit, page);
}

/** The empty space after a label that ends in a colon, on its line, up to the next printed text or rule. */
function spaceAfter(label: Box, page: PageLayout, margin: number): Box | undefined {
  const unit = unitOf(label);
  const gap = Math.round(unit / 3);
  // a ruled line beside the label that was not its blank: the space is not one either
  const ruled = page.rulings.horizontal.some(
    (h) => h.y0 >= label.y0 - unit && h.y0 <= label.y1 + unit && h.x1 > label.x1 + unit,
  );
  if (ruled) return undefined;
  const y0 = label.y0 - Math.round(unit / 4);
  const y1 = label.y1 + Math.round(unit / 4);
  const x0 = label.x1 + gap;
  const x1 = Math.min(rightStop(x0, y0, y1, page), page.width - margin) - gap;
  return sized({ x0, y0, x1, y1 }, unit, page);
}

/** The blank, kept inside the page and off printed text, when it is wide and high enough to write in. */
function sized(box: Box, unit: number, page: PageLayout): Box | undefined {
  const inside = {
    x0: Math.max(0, box.x0),
    y0: Math.max(0, box.y0),
    x1: Math.min(page.width, box.x1),
    y1: Math.min(page.height, box.y1),
  };
  if (inside.x1 - inside.x0 < 4 * unit || inside.y1 - inside.y0 < 0.8 * unit) return undefined;
  if (page.words.some((w) => intersects(w, inside))) return undefined;
  return inside;
}

/** The blank that belongs to a label, or none: a line after it, the box it heads, else (after a colon) the space. */
export function blankFor(label: Box, endsWithColon: boolean, page: PageLayout, margin: number): Box | undefined {
  return (
    lineAfter(label, page) ?? boxBelow(label, page) ?? (endsWithColon ? spaceAfter(label, page, margin) : undefined)
  );
}
