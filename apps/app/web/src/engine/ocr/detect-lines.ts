// From the words on a flat page to form fields: which phrases are labels, and the blank each one owns. Pure.
import { blankFor, type Box } from './blanks';
import { isFiller, type PageWord, type Phrase, phrasesOf } from './phrases';
import type { Rulings } from './rulings';

/** A field found on a flat page, in PDF units with the origin at the page's lower left. */
export interface DetectedField {
  name: string;
  ontology_key: string;
  kind: 'Text' | 'CheckBox';
  rect: { page: number; x: number; y: number; w: number; h: number };
}

export const MIN_CONFIDENCE = 40;
const MIN_PRINTED_CONFIDENCE = 25;

// The labels recognised on flat forms, first match wins. Labels printed in Korean, Japanese, Chinese and Arabic
// sit beside the English words of their row, so a form in those scripts is read as well.
const LABEL_KEYS: ReadonlyArray<readonly [RegExp, string]> = [
  [/\b(first|given)\s*names?\b|\bforenames?\b/i, 'first_name'],
  [/\b(last|family)\s*name\b|\bsurname\b/i, 'last_name'],
  [/full\s*name|\bname\b|성\s*명|이\s*름|氏\s*名|姓\s*名|名\s*前|الاسم|اسم/i, 'full_name'],
  [/date of birth|dob|d\.o\.b|birth|생\s*년\s*월\s*일|出生|生年月日|تاريخ الميلاد|الميلاد/i, 'date_of_birth'],
  [/nationalit|국\s*적|国\s*籍|國\s*籍|الجنسية/i, 'nationality'],
  [/passport|여\s*권|护照|護照|旅券|パスポート|جواز/i, 'passport_no'],
  [/phone|mobile|contact|전\s*화|휴대|연락처|电话|電話|携帯|هاتف|جوال|موبايل/i, 'phone'],
  [/address|주\s*소|地址|住所|العنوان|عنوان/i, 'address'],
];

// Labels that name the wrong thing for these keys: a place of birth is not the date of birth.
const NOT_A_LABEL = /\b(place|country|city|town) of birth\b|\bbirth\s*place\b|출생지|出生地|مكان الميلاد/i;

// Fields that ask about someone other than the person filling in the form.
const OTHER_PARTY =
  /\b(father|mother|parent|guardian|spouse|husband|wife|child|children|dependent|dependant|emergency|notary|preparer|witness|employer|deceased|requester|agent|representative|company|business|kin|sponsor|referee|reference)('?s)?\b|부\s*모|아버지|어머니|보호자|배우자|父|母|配偶者|الأب|الأم|ولي الأمر/i;

// Words of running text, not of a label: a sentence that mentions a name or an address asks for neither.
const SENTENCE =
  /\b(the|this|that|these|those|use|see|then|if|when|must|should|will|does|do|is|are|was|were|on|line|page|form|enter|match)\b|\?/i;

/** The data-point key a label asks for, if it is one of the few labels recognised on flat forms. */
export function ocrLabelKey(text: string): string | undefined {
  const label = text.trim();
  if (label.length > 40 || NOT_A_LABEL.test(label) || OTHER_PARTY.test(label) || SENTENCE.test(label)) return undefined;
  return LABEL_KEYS.find(([pattern]) => pattern.test(label))?.[1];
}

/**
 * The label part of a phrase: without a leading item number ("1", "3a", "(b)"), cut before its first colon,
 * underscore, bracket or full stop that ends a sentence.
 */
export function labelText(phrase: string): string {
  const text = phrase.replace(/^[\s‘’'"“”•·*]+/, '').replace(/^(\(?[0-9]{1,2}[a-z]?\)?[.)]?|\([a-z]\))\s+/i, '');
  return text.split(/[:：_(（]|\.\s|\.$/)[0]?.trim() ?? '';
}

const endsWithColon = (phrase: Phrase): boolean => /[:：]\s*$/.test(phrase.text);

/** Canvas pixels to PDF units: the page was rendered at `scale` pixels a unit and is `pageHeight` units high. */
function toPdf(box: Box, scale: number, pageHeight: number): DetectedField['rect'] {
  const r = (n: number) => Math.round(n * 100) / 100;
  return {
    page: 0,
    x: r(box.x0 / scale),
    y: r(pageHeight - box.y1 / scale),
    w: r((box.x1 - box.x0) / scale),
    h: r((box.y1 - box.y0) / scale),
  };
}

export interface PageReading {
  words: readonly PageWord[];
  rulings: Rulings;
  /** Canvas size in pixels. */
  width: number;
  height: number;
  /** Pixels per PDF unit, and the page height in PDF units. */
  scale: number;
  pageHeight: number;
}

// A section heading: a short phrase naming a section ("Father's details", "EMERGENCY CONTACT"), not a label.
const HEADING = /\b(details|information|particulars|section|part)\b/i;
const isHeading = (text: string): boolean =>
  !/[:：]\s*$/.test(text) &&
  text.split(/\s+/).length <= 6 &&
  (HEADING.test(text) || (/\p{Lu}{3}/u.test(text) && text === text.toUpperCase()));

/** The nearest section heading above a label in its column, or the empty text. */
export function sectionHeading(label: Phrase, phrases: readonly Phrase[]): string {
  let best: Phrase | undefined;
  for (const p of phrases) {
    if (p === label || p.y1 > label.y0 || p.x0 > label.x0 + (label.y1 - label.y0) * 2 || p.x1 < label.x0) continue;
    if (!isHeading(p.text)) continue;
    if (best === undefined || p.y1 > best.y1) best = p;
  }
  return best?.text ?? '';
}

/** The rules that are not strokes of printed letters (those lie within a word's box). */
function outsideWords(rulings: Rulings, words: readonly Box[]): Rulings {
  const inWord = (r: Box) =>
    words.some((w) => r.x0 >= w.x0 - 2 && r.x1 <= w.x1 + 2 && r.y0 >= w.y0 - 3 && r.y1 <= w.y1 + 3);
  return {
    horizontal: rulings.horizontal.filter((r) => !inWord(r)),
    vertical: rulings.vertical.filter((r) => !inWord(r)),
  };
}

/**
 * One field in the blank of each label read with enough confidence: the first such label per key, and only where
 * a blank is found that no earlier field took.
 */
export function fieldsFromPage(reading: PageReading): DetectedField[] {
  const phrases = phrasesOf(reading.words);
  // a word read with hardly any confidence is more often a smudge or a ruled box than printing
  const printed = reading.words.filter((w) => !isFiller(w.text) && w.confidence >= MIN_PRINTED_CONFIDENCE);
  const rulings = outsideWords(reading.rulings, printed);
  const margin = Math.max(8, Math.min(reading.width * 0.08, ...printed.map((w) => w.x0)));
  const used = new Set<string>();
  const taken: Box[] = [];
  const fields: DetectedField[] = [];
  for (const phrase of phrases) {
    if (phrase.confidence < MIN_CONFIDENCE) continue;
    const name = labelText(phrase.text);
    const key = name === '' ? undefined : ocrLabelKey(name);
    if (key === undefined || used.has(key)) continue;
    // what the cut left out up to the sentence's end counts too: "Name (of father)"
    const clause = phrase.text.split(/[:：]|\.\s|\.$/)[0] ?? '';
    if (OTHER_PARTY.test(clause) || NOT_A_LABEL.test(clause)) continue;
    if (OTHER_PARTY.test(sectionHeading(phrase, phrases))) continue;
    const own = new Set(phrase.words);
    const words = printed.filter((w) => !own.has(w));
    const blank = blankFor(
      phrase,
      endsWithColon(phrase),
      { words, rulings, width: reading.width, height: reading.height },
      margin,
    );
    if (
      blank === undefined ||
      taken.some((t) => t.x0 < blank.x1 && blank.x0 < t.x1 && t.y0 < blank.y1 && blank.y0 < t.y1)
    )
      continue;
    taken.push(blank);
    used.add(key);
    fields.push({ name, ontology_key: key, kind: 'Text', rect: toPdf(blank, reading.scale, reading.pageHeight) });
  }
  return fields;
}

/**
 * Pixels per PDF unit for reading a page: twice its size, as a printed page is read; a page much larger or
 * smaller (a photo or a small picture brought as an image) is brought to about the size of a printed page read so.
 */
export function recognitionScale(width: number, height: number): number {
  const long = Math.max(width, height, 1);
  if (2 * long > 2400) return 2400 / long;
  if (2 * long < 1400) return 1400 / long;
  return 2;
}

/**
 * Whether a page's own text can be read instead of the page's picture: enough words, most of them made of
 * letters or digits (a text layer with a broken encoding gives symbols and replacement characters).
 */
export function isReadableText(words: readonly PageWord[]): boolean {
  if (words.length < 20) return false;
  const plain = words.filter((w) => /[\p{L}\p{N}]/u.test(w.text) && !/[\uFFFD\u0000-\u001F]/u.test(w.text));
  return plain.length >= 0.8 * words.length;
}

/** Sizes of the ruled lines looked for on a page rendered `width` pixels wide. */
export function rulingSizes(width: number): { minLength: number; minHeight: number; maxThickness: number } {
  return {
    minLength: Math.max(24, Math.round(width * 0.02)),
    minHeight: Math.max(12, Math.round(width * 0.008)),
    maxThickness: Math.max(4, Math.round(width * 0.004)),
  };
}

export const detectionNote = (fields: number, lines: number): string =>
  `Detected ${fields} field(s) from ${lines} OCR lines (label → nearest input).`;
