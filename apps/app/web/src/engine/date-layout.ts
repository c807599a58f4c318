// Dates written in the layout a field shows ("DD/MM/YYYY", "YYYY-MM-DD", "DD.MM.YYYY", "(Day / Month / Year)").
// The profile's dates are month first (05/17/1990) or year first (1990-05-17).

export type DateOrder = 'dmy' | 'ymd' | 'mdy';

export interface DateLayout {
  order: DateOrder;
  /** Written between the parts; empty for a layout written without one (DDMMYYYY). */
  separator: string;
}

const DAY = '(?:dd|jj|tt|d)';
const MONTH = '(?:mm|m)';
const YEAR = '(?:yyyy|aaaa|jjjj|yy|aa)';
const SEP = '\\s*([/.\\-]?)\\s*';
const SEP2 = '\\s*[/.\\-]?\\s*';

const LETTER_LAYOUTS: ReadonlyArray<readonly [DateOrder, RegExp]> = [
  ['dmy', new RegExp(`(?<![a-z])${DAY}${SEP}${MONTH}${SEP2}${YEAR}(?![a-z])`, 'i')],
  ['ymd', new RegExp(`(?<![a-z])${YEAR}${SEP}${MONTH}${SEP2}${DAY}(?![a-z])`, 'i')],
  ['mdy', new RegExp(`(?<![a-z])${MONTH}${SEP}${DAY}${SEP2}${YEAR}(?![a-z])`, 'i')],
];

const WORD_LAYOUTS: ReadonlyArray<readonly [DateOrder, RegExp, string]> = [
  ['dmy', /\bday\b.*\bmonth\b.*\byear\b/i, '/'],
  ['ymd', /\byear\b.*\bmonth\b.*\bday\b/i, '-'],
  ['mdy', /\bmonth\b.*\bday\b.*\byear\b/i, '/'],
];

/** The date layout a text shows, the first one in it; undefined when it shows none. */
export function dateLayoutOf(text: string): DateLayout | undefined {
  let best: { at: number; layout: DateLayout } | undefined;
  for (const [order, pattern] of LETTER_LAYOUTS) {
    const m = pattern.exec(text);
    // A single d or m alone is a word, not a layout: the pattern needs the year as well, which it has.
    if (m && (best === undefined || m.index < best.at))
      best = { at: m.index, layout: { order, separator: m[1] ?? '' } };
  }
  if (best) return best.layout;
  for (const [order, pattern, separator] of WORD_LAYOUTS) {
    if (pattern.test(text)) return { order, separator };
  }
  return undefined;
}

const YEAR_FIRST = /^(\d{4})[/\-.](\d{1,2})[/\-.](\d{1,2})$/;
const MONTH_FIRST = /^(\d{1,2})[/\-.](\d{1,2})[/\-.](\d{2,4})$/;

/** The value rewritten in the layout when it is wholly a date; any other value unchanged. */
export function inDateLayout(value: string, layout: DateLayout): string {
  const v = value.trim();
  let y: string;
  let m: string;
  let d: string;
  const yf = YEAR_FIRST.exec(v);
  const mf = yf ? null : MONTH_FIRST.exec(v);
  if (yf) [, y = '', m = '', d = ''] = yf;
  else if (mf) [, m = '', d = '', y = ''] = mf;
  else return value;
  const two = (s: string) => s.padStart(2, '0');
  const parts =
    layout.order === 'dmy' ? [two(d), two(m), y] : layout.order === 'ymd' ? [y, two(m), two(d)] : [two(m), two(d), y];
  return parts.join(layout.separator);
}
