// Labels for fields whose names say nothing (f1_01[0] and the like): the text printed next to each field on its
// page is taken as its label, the matcher gives the value, and another party's fields are left alone.
// Positions are PDF units, origin at the lower left, y growing upwards.

import { dateLayoutOf } from './date-layout';
import { LABEL_OTHER_PARTY_WORDS, namesOtherParty } from './field-sense';
import type { FieldTarget } from './matcher';
import type { ProfileValues } from './profile-values';

export interface Rect {
  x: number;
  y: number;
  width: number;
  height: number;
}

/** The parts of a page text item read here: page index, start of the baseline, size and trimmed text. */
export interface NearbyTextItem {
  page: number;
  x: number;
  y: number;
  w: number;
  h: number;
  s: string;
}

/** The parts of an opaque-named field read here. */
export interface NearbyField {
  /** Full field name. */
  id: string;
  kind: 'choice' | 'text';
  /** Page index of the first widget; −1 when it has none. */
  page: number;
  /** Rectangle of the first widget. */
  rect: Rect;
  /** Option texts of a choice. */
  options?: readonly string[] | undefined;
  widgets: ReadonlyArray<{ page: number; rect: Rect }>;
}

export interface NearbyAssignment {
  id: string;
  /** The label found; may be empty. */
  caption: string;
  value: string;
  /** The option to select, for choices. */
  option?: string;
}

export type NearbyMatcher = (values: ProfileValues, targets: FieldTarget[]) => ReadonlyArray<string | null | undefined>;

// The caption words of other parties, and one phrase of them.
const OTHER_PARTY_WORDS = [...LABEL_OTHER_PARTY_WORDS, 'next of kin'];

const COLON_END = /[:：]\s*$/;

function plain(text: string): string {
  return String(text ?? '')
    .toLowerCase()
    .replace(/[^a-z0-9]+/g, ' ')
    .trim();
}

function middle(item: NearbyTextItem): number {
  return item.y + item.h / 2;
}

function centre(item: NearbyTextItem): number {
  return item.x + item.w / 2;
}

/** The first item with the largest (or, with `lowest`, smallest) key. */
function pick(
  items: readonly NearbyTextItem[],
  key: (i: NearbyTextItem) => number,
  lowest = false,
): NearbyTextItem | undefined {
  let best: NearbyTextItem | undefined;
  for (const i of items) {
    if (best === undefined || (lowest ? key(i) < key(best) : key(i) > key(best))) best = i;
  }
  return best;
}

/** The text on the box's row to its left (the rightmost, or the rightmost ending in a colon), else just above it. */
export function nearestLabel(rect: Rect, items: readonly NearbyTextItem[], preferColon = false): string {
  const cy = rect.y + rect.height / 2;
  const row = items.filter((i) => Math.abs(middle(i) - cy) <= 7 && i.x <= rect.x - 2);
  if (row.length > 0) {
    const colon = preferColon
      ? pick(
          row.filter((i) => COLON_END.test(i.s)),
          (i) => i.x,
        )
      : undefined;
    return (colon ?? pick(row, (i) => i.x))?.s ?? '';
  }
  const top = rect.y + rect.height;
  const above = items.filter(
    (i) => i.y >= top - 2 && i.y <= top + 26 && i.x < rect.x + rect.width && i.x + i.w > rect.x,
  );
  return pick(above, (i) => i.y, true)?.s ?? '';
}

/** A section heading at the page's left margin above the box, such as a part title over a block of fields. */
export function marginHeading(rect: Rect, items: readonly NearbyTextItem[]): string {
  const top = rect.y + rect.height;
  const headings = items.filter((i) => i.x <= 80 && i.y > top - 2 && i.s.length >= 3);
  return pick(headings, (i) => i.y, true)?.s ?? '';
}

// A heading reads as a title: it starts with a capital or a number, is short, has no clause break, and does not
// break off mid-sentence (a wrapped line of body text).
function headingLike(text: string): boolean {
  const words = text.split(/\s+/);
  return (
    /^[A-Z0-9]/.test(text) &&
    words.length <= 10 &&
    !/,\s/.test(text) &&
    !/\b(a|an|and|at|for|in|of|on|or|the|to|with|you)$/i.test(text)
  );
}

/**
 * What a box sits under, joined: the nearest heading above it at the page's left margin (a text just before one
 * of the page's `boxes` on its row is that box's caption, not a heading), the captions of the two rows above it
 * at the margin when close (a block such as "Completed by" with its title and phone below), and the nearest
 * heading above it in its own column (such as "Information about the physician").
 */
export function sectionAbove(rect: Rect, items: readonly NearbyTextItem[], boxes: readonly Rect[] = []): string {
  const top = rect.y + rect.height;
  // A caption sits on its box's row, the box shortly after it.
  const onARow = (i: NearbyTextItem) =>
    boxes.some(
      (b) =>
        Math.abs(middle(i) - (b.y + b.height / 2)) <= Math.max(7, b.height / 2) &&
        b.x >= i.x + i.w - 2 &&
        b.x - (i.x + i.w) < 200,
    );
  const above = items.filter((i) => i.y > top - 2 && headingLike(i.s));
  const atMargin = above.filter((i) => i.x <= 80).sort((a, b) => a.y - b.y);
  const heading = atMargin.find((i) => !onARow(i));
  const captions = atMargin.filter((i) => i.y <= top + 60 && i !== heading).slice(0, 2);
  const column = pick(
    above.filter((i) => i.y <= top + 60 && i.x < rect.x + rect.width && i.x + i.w > rect.x && !onARow(i)),
    (i) => i.y,
    true,
  );
  return [heading, ...captions, column]
    .map((i) => i?.s ?? '')
    .filter((t) => t !== '')
    .join(' — ');
}

/** The caption of one radio button: the nearest text to its left on its row when close, else the nearest on the row. */
export function widgetCaption(rect: Rect, items: readonly NearbyTextItem[]): string {
  const cy = rect.y + rect.height / 2;
  const cx = rect.x + rect.width / 2;
  const row = items.filter((i) => Math.abs(middle(i) - cy) <= 8);
  if (row.length === 0) return '';
  const left = pick(
    row.filter((i) => centre(i) < cx),
    centre,
  );
  if (left && cx - centre(left) < 70) return left.s;
  return pick(row, (i) => Math.abs(centre(i) - cx), true)?.s ?? '';
}

/** 3 for equal plain forms, 2 when one begins with the other, 1 when one contains the other, else 0. */
export function optionSimilarity(a: string, b: string): number {
  const pa = plain(a);
  const pb = plain(b);
  if (pa === '' || pb === '') return 0;
  if (pa === pb) return 3;
  if (pa.startsWith(pb) || pb.startsWith(pa)) return 2;
  if (pa.includes(pb) || pb.includes(pa)) return 1;
  return 0;
}

/** Whether a caption names someone other than the person filling in (employer, spouse, parents, school…). */
export function isOtherPartyLabel(text: string): boolean {
  const p = plain(text);
  const words = new Set(p.split(' ').map((w) => w.replace(/s$/, '')));
  return (
    OTHER_PARTY_WORDS.some((w) => (w.includes(' ') ? p.includes(w) : words.has(w.replace(/s$/, '')))) ||
    namesOtherParty(text)
  );
}

/** Whether a "(Day / Month / Year)" style hint is printed near the box. */
export function hasDayMonthYearHint(rect: Rect, items: readonly NearbyTextItem[]): boolean {
  return items.some(
    (i) =>
      /day.*month.*year/i.test(i.s.replace(/[()/]/g, ' ')) &&
      Math.abs(i.y - rect.y) < 22 &&
      Math.abs(i.x - rect.x) < 260,
  );
}

/** A month-first date written day first (05/17/1990 → 17/05/1990); anything else unchanged. */
export function swapDayMonth(value: string): string {
  const m = /^(\d{1,2})[/\-.](\d{1,2})[/\-.](\d{2,4})$/.exec(value);
  if (!m) return value;
  return `${(m[2] ?? '').padStart(2, '0')}/${(m[1] ?? '').padStart(2, '0')}/${m[3] ?? ''}`;
}

export function assignByNearbyLabels(
  fields: readonly NearbyField[],
  items: readonly NearbyTextItem[],
  values: ProfileValues,
  matcher: NearbyMatcher,
): { assignments: NearbyAssignment[]; skipped: number } {
  const assignments: NearbyAssignment[] = [];
  let skipped = 0;
  for (const field of fields) {
    const onPage = field.page === -1 ? [] : items.filter((i) => i.page === field.page && typeof i.s === 'string');
    const widgets = field.widgets ?? [];
    const radio = field.kind === 'choice' && widgets.length > 1;
    const caption = nearestLabel(field.rect, onPage, radio);
    if (isOtherPartyLabel(`${caption} ${marginHeading(field.rect, onPage)}`)) {
      skipped++;
      continue;
    }
    const found = matcher(values, [{ label: caption, name: field.id }])[0];
    if (found === undefined || found === null || found === '') continue;
    const value = String(found);

    if (field.kind === 'choice') {
      const options = field.options ?? [];
      let option: string | undefined;
      let best = 0;
      if (!radio) {
        for (const o of options) {
          const s = optionSimilarity(o, value);
          if (s > best) [option, best] = [o, s];
        }
      } else {
        widgets.forEach((w, k) => {
          const o = options[k];
          if (o === undefined) return;
          const s = Math.max(optionSimilarity(value, o), optionSimilarity(value, widgetCaption(w.rect, onPage)));
          if (s > best) [option, best] = [o, s];
        });
      }
      if (option !== undefined && best >= 2) assignments.push({ id: field.id, caption, value, option });
      continue;
    }
    // A caption that shows its own date layout has had the date written in it already.
    const text =
      hasDayMonthYearHint(field.rect, onPage) && dateLayoutOf(caption) === undefined ? swapDayMonth(value) : value;
    assignments.push({ id: field.id, caption, value: text });
  }
  return { assignments, skipped };
}
