// Which sheets can hold a label at all, told from their text before any sheet is parsed: a workbook's long lists
// of numbers and item texts are left unread, and only the sheets that name something the profile can answer go
// through the parser. A sheet is looked at until its first such text, so most strings are never judged here and
// the matcher reads each label once, beside the others.
import { matchFieldDecisions } from '../matcher';
import { keyForLabel, type Profile } from './keys';

const MAX_LABEL_LENGTH = 60;

/** Whether a text could be a label at all: short, with words. */
export const labelLike = (text: string): boolean => text.length <= MAX_LABEL_LENGTH && /\p{L}/u.test(text);

// Long digit runs never decide a label ("item 12345" reads as "item 1"): one look per shape of text.
const shapeOf = (text: string) => text.toLowerCase().replace(/\d{3,}/g, '#');

/** Which texts of a workbook could take a value as a label. */
export interface LabelJudge {
  /** Whether the text could. */
  (text: string): boolean;
  /** Whether shared string `index` could (false for an index the workbook does not have). */
  shared(index: number): boolean;
  /** Whether any shared string looks like a label at all. */
  anyShared: boolean;
}

/**
 * One look per shape of text, taken only when a sheet needs it, and always from the first shared string of that
 * shape (else the first text of it met): a shape reads the same whichever cell asks first.
 */
export function labelJudge(profile: Profile, shared: readonly string[] = []): LabelJudge {
  const verdicts = new Map<string, boolean>();
  const firstOfShape = new Map<string, string>();
  for (const raw of shared) {
    const text = raw.trim();
    if (!labelLike(text)) continue;
    const shape = shapeOf(text);
    if (!firstOfShape.has(shape)) firstOfShape.set(shape, text);
  }
  const judge = (raw: string): boolean => {
    const text = raw.trim();
    if (!labelLike(text)) return false;
    const shape = shapeOf(text);
    let verdict = verdicts.get(shape);
    if (verdict === undefined) {
      const first = firstOfShape.get(shape) ?? text;
      // A label alone is answered at least as often as among others (they only claim parts of it).
      const key = keyForLabel(first, profile);
      verdict =
        (key !== null && profile.has(key)) || matchFieldDecisions(profile, [{ label: first }])[0]!.value !== undefined;
      verdicts.set(shape, verdict);
    }
    return verdict;
  };
  // A list sheet names the same few strings thousands of times.
  const byIndex: Array<boolean | undefined> = [];
  judge.shared = (index: number): boolean => {
    if (!(index >= 0 && index < shared.length)) return false;
    return (byIndex[index] ??= judge(shared[index]!));
  };
  judge.anyShared = firstOfShape.size > 0;
  return judge;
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

/** Whether the sheet's XML holds a cell that could be a label: a shared string that could, or such text of its own. */
export function mayHoldLabels(xml: string, judge: LabelJudge): boolean {
  if (judge.anyShared) for (const m of xml.matchAll(SHARED_CELL)) if (judge.shared(Number(m[1]))) return true;
  for (const m of xml.matchAll(OWN_TEXT_CELL)) {
    // Phonetic hints are no part of the text.
    let body = m[2]!;
    if (body.includes('<rPh')) body = body.replace(/<rPh\b[\s\S]*?<\/rPh>/g, '');
    // A list's cells are many and plain: no array and no unescaping where there is nothing to unescape.
    let text = '';
    for (const t of body.matchAll(TEXT_ELEMENT)) text += t[2]!.includes('&') ? unescape(t[2]!) : t[2]!;
    if (judge(text)) return true;
  }
  return false;
}
