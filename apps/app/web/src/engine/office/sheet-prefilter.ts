// Which sheets can hold a label at all, told from the shared strings before any sheet is parsed: a workbook's
// long lists of numbers and item texts are left unread, and only the sheets that name something the profile
// can answer go through the parser.
import { matchFieldDecisions } from '../matcher';
import { keyForLabel, type Profile } from './keys';

const MAX_LABEL_LENGTH = 60;

/** Whether a text could be a label at all: short, with words. */
export const labelLike = (text: string): boolean => text.length <= MAX_LABEL_LENGTH && /\p{L}/u.test(text);

// Long digit runs never decide a label ("item 12345" reads as "item 1"): one look per shape of text.
const shapeOf = (text: string) => text.toLowerCase().replace(/\d{3,}/g, '#');

/** Whether a label could take a value, one look per shape of text. */
export function labelJudge(profile: Profile): (text: string) => boolean {
  const verdicts = new Map<string, boolean>();
  return (raw) => {
    const text = raw.trim();
    if (!labelLike(text)) return false;
    const shape = shapeOf(text);
    let verdict = verdicts.get(shape);
    if (verdict === undefined) {
      // A label alone is answered at least as often as among others (they only claim parts of it).
      const key = keyForLabel(text, profile);
      verdict =
        (key !== null && profile.has(key)) || matchFieldDecisions(profile, [{ label: text }])[0]!.value !== undefined;
      verdicts.set(shape, verdict);
    }
    return verdict;
  };
}

/** The indexes of the shared strings that could take a value as a label, alone or beside others. */
export function labelStrings(shared: readonly string[], judge: (text: string) => boolean): Set<number> {
  const indexes = new Set<number>();
  shared.forEach((text, index) => {
    if (judge(text)) indexes.add(index);
  });
  return indexes;
}

const SHARED_CELL = /<c\b[^>]*?\bt\s*=\s*["']s["'][^>]*>\s*<v>\s*(\d+)\s*<\/v>/g;
// A cell with text of its own: an inline string, or the text a formula gave.
const OWN_TEXT_CELL = /<c\b[^>]*?\bt\s*=\s*["'](inlineStr|str)["'][^>]*>([\s\S]*?)<\/c>/g;
const TEXT_ELEMENT = /<(t|v)\b[^>]*>([\s\S]*?)<\/\1>/g;
const ENTITY = /&(amp|lt|gt|quot|apos|#\d+|#x[0-9a-fA-F]+);/g;
const NAMED: Record<string, string> = { amp: '&', lt: '<', gt: '>', quot: '"', apos: "'" };

function unescape(text: string): string {
  return text.replace(ENTITY, (_m, name: string) =>
    name.startsWith('#x')
      ? String.fromCodePoint(parseInt(name.slice(2), 16))
      : name.startsWith('#')
        ? String.fromCodePoint(Number(name.slice(1)))
        : NAMED[name]!,
  );
}

/** Whether the sheet's XML holds a cell that could be a label: one of those strings, or such text of its own. */
export function mayHoldLabels(xml: string, labels: ReadonlySet<number>, judge: (text: string) => boolean): boolean {
  for (const m of xml.matchAll(SHARED_CELL)) if (labels.has(Number(m[1]))) return true;
  for (const m of xml.matchAll(OWN_TEXT_CELL)) {
    // Phonetic hints are no part of the text.
    const body = m[2]!.replace(/<rPh\b[\s\S]*?<\/rPh>/g, '');
    const text = [...body.matchAll(TEXT_ELEMENT)].map((t) => unescape(t[2]!)).join('');
    if (judge(text)) return true;
  }
  return false;
}
