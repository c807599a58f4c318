// Dates read from a document, rewritten as MM/DD/YYYY: the layout in which the engine keeps dates and computes
// ages from them. Documents print dates day first, month first, year first or with the month's name.

const MONTHS: Readonly<Record<string, number>> = {
  jan: 1,
  feb: 2,
  fev: 2,
  mar: 3,
  apr: 4,
  avr: 4,
  may: 5,
  mai: 5,
  jun: 6,
  juin: 6,
  jul: 7,
  juil: 7,
  aug: 8,
  aou: 8,
  sep: 9,
  oct: 10,
  nov: 11,
  dec: 12,
};

// 17/05/1990, 05-17-1990, 17.05.1990 (four-digit years only: a two-digit year's century is a guess).
const NUMERIC = /(?<!\d)(\d{1,2})[/\-. ](\d{1,2})[/\-. ](\d{4})(?!\d)/;
const YEAR_FIRST = /(?<!\d)(\d{4})[/\-.](\d{1,2})[/\-.](\d{1,2})(?!\d)/;
// English month names and the French ones that passports print beside them, whole or cut short.
const MONTH_WORD =
  '(jan(?:uary|v)?|feb(?:ruary)?|f[eé]v(?:r|rier)?|mar(?:ch|s)?|apr(?:il)?|avr(?:il)?|may|mai|june?|juin|july?|' +
  'juil(?:let)?|aug(?:ust)?|ao[uû]t?|sept?(?:ember|embre)?|oct(?:ober|obre)?|nov(?:ember|embre)?|d[eé]c(?:ember|embre)?)';
// 17 MAY 1990, 17-May-1990, 17 MAY/MAI 1990 (a passport's second language after the slash).
const DAY_NAMED = new RegExp(
  `(?<!\\d)(\\d{1,2})[\\s\\-./]*${MONTH_WORD}\\.?(?:\\s*/\\s*${MONTH_WORD.replace('(', '(?:')}\\.?)?[\\s\\-./,]*(\\d{4})(?!\\d)`,
  'i',
);
// May 17, 1990
const NAMED_DAY = new RegExp(`(?<![a-z])${MONTH_WORD}\\.?\\s+(\\d{1,2})(?:st|nd|rd|th)?,?\\s+(\\d{4})(?!\\d)`, 'i');

function monthOfName(name: string): number | undefined {
  const lower = name
    .toLowerCase()
    .normalize('NFD')
    .replace(/[\u0300-\u036f]/g, '');
  return MONTHS[lower.slice(0, 4)] ?? MONTHS[lower.slice(0, 3)];
}

function isDay(year: number, month: number, day: number): boolean {
  if (month < 1 || month > 12 || day < 1) return false;
  return day <= new Date(Date.UTC(year, month, 0)).getUTCDate();
}

const pad = (n: number): string => String(n).padStart(2, '0');

function written(year: number, month: number, day: number): string | undefined {
  return isDay(year, month, day) ? `${pad(month)}/${pad(day)}/${year}` : undefined;
}

/** Whether `text` is a numeric date and nothing else (1990-05-17, 17-05-1990). */
export function isDate(text: string): boolean {
  const t = text.trim();
  return [YEAR_FIRST, NUMERIC].some((pattern) => pattern.exec(t)?.[0] === t);
}

/**
 * Whether the document prints its dates day first: one of its numeric dates can only be read that way
 * (14/03/1991), or a date names its month after the day (17 MAY 1990).
 */
export function printsDayFirst(text: string): boolean {
  for (const line of text.split(/\r\n|\r|\n/)) {
    const m = NUMERIC.exec(line);
    if (m && Number(m[1]) > 12 && Number(m[2]) <= 12) return true;
    if (DAY_NAMED.test(line)) return true;
  }
  return false;
}

/**
 * The first date in `value` as MM/DD/YYYY, or `value` unchanged when it holds no date that is a real day. A date
 * that fits both orders is read day first only on a document that prints its dates day first.
 */
export function monthFirstDate(value: string, dayFirst: boolean): string {
  const yf = YEAR_FIRST.exec(value);
  if (yf) return written(Number(yf[1]), Number(yf[2]), Number(yf[3])) ?? value;
  const named = DAY_NAMED.exec(value);
  const namedMonth = named?.[2] === undefined ? undefined : monthOfName(named[2]);
  if (named && namedMonth !== undefined) return written(Number(named[3]), namedMonth, Number(named[1])) ?? value;
  const monthNamed = NAMED_DAY.exec(value);
  const leadMonth = monthNamed?.[1] === undefined ? undefined : monthOfName(monthNamed[1]);
  if (monthNamed && leadMonth !== undefined)
    return written(Number(monthNamed[3]), leadMonth, Number(monthNamed[2])) ?? value;
  const m = NUMERIC.exec(value);
  if (!m) return value;
  const [a, b, year] = [Number(m[1]), Number(m[2]), Number(m[3])];
  const monthFirst = written(year, a, b);
  const dayFirstReading = written(year, b, a);
  return (dayFirst ? (dayFirstReading ?? monthFirst) : (monthFirst ?? dayFirstReading)) ?? value;
}
