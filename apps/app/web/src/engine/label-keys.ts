// Slugs under which values are stored and found again, and the education records read from a profile.
// Kept apart from labels.ts so that the matcher can use them without importing the known-form projection,
// which itself runs the matcher.

import { profileEntries, type ProfileValues } from './profile-values';

const SLUG_MAX = 60;

/** Removes each "(" … next ")" part in one pass (a regex would rescan the tail for every unclosed "("). */
function dropParenthesised(text: string): string {
  let out = '';
  let from = 0;
  for (;;) {
    const open = text.indexOf('(', from);
    if (open < 0) break;
    const close = text.indexOf(')', open + 1);
    if (close < 0) break;
    out += text.slice(from, open) + ' ';
    from = close + 1;
  }
  return out + text.slice(from);
}

/**
 * The slug of a label: parenthesised parts dropped, lower-cased, runs of anything but letters, digits and marks
 * (of any script) turned into one "_", at most 60 UTF-16 units. A surrogate pair that the cut would split is
 * dropped whole rather than leaving half a character.
 */
export function keyFromLabel(text?: string | null): string {
  const s = dropParenthesised(typeof text === 'string' ? text : '')
    .toLowerCase()
    .replace(/[^\p{L}\p{N}\p{M}]+/gu, '_')
    .replace(/^_+|_+$/g, '');
  if (s.length <= SLUG_MAX) return s;
  let cut = s.slice(0, SLUG_MAX);
  const last = cut.charCodeAt(SLUG_MAX - 1);
  if (last >= 0xd800 && last <= 0xdbff) cut = cut.slice(0, -1);
  return cut.replace(/_+$/, '');
}

export type EducationLevel = 'doctorate' | 'master' | 'bachelor' | 'diploma' | 'highschool';

export interface EducationRecord {
  level: EducationLevel;
  degree: string;
  field: string;
  school: string;
  year: string;
  gpa: string;
  /** The data point's whole value. */
  raw: string;
}

const LEVEL_WEIGHT: Readonly<Record<EducationLevel, number>> = {
  doctorate: 5,
  master: 4,
  bachelor: 3,
  diploma: 2,
  highschool: 1,
};

// Order decides a text that names two levels ("pg diploma" is a master's through "pg").
const LEVEL_SYNONYMS: ReadonlyArray<readonly [EducationLevel, readonly string[]]> = [
  ['doctorate', ['phd', 'ph d', 'doctorate', 'doctoral', 'dphil']],
  [
    'master',
    [
      'masters',
      'master',
      'masters degree',
      'master degree',
      'post graduate',
      'postgraduate',
      'pg',
      'ms',
      'msc',
      'm tech',
      'mtech',
      'ma',
      'mba',
      'm ed',
      'mphil',
      'm phil',
    ],
  ],
  [
    'bachelor',
    [
      'bachelors',
      'bachelor',
      'bachelors degree',
      'bachelor degree',
      'under graduate',
      'undergraduate',
      'ug',
      'graduation',
      'degree',
      'bs',
      'bsc',
      'b tech',
      'btech',
      'ba',
      'be',
      'b com',
      'bcom',
      'b ed',
    ],
  ],
  ['diploma', ['diploma', 'associate', 'associate degree', 'pg diploma']],
  [
    'highschool',
    [
      'high school',
      'highschool',
      'secondary school',
      'senior secondary',
      'higher secondary',
      '12th',
      'hsc',
      'intermediate',
    ],
  ],
];

/** Lower-case, runs of anything but a–z and 0–9 to one space, trimmed (camelCase is not split). */
export function plainForm(text: string): string {
  return text
    .toLowerCase()
    .replace(/[^a-z0-9]+/g, ' ')
    .trim();
}

/** The level a text names: a phrase anywhere in its plain form, a single word as one of its words. */
export function educationLevelOf(text: string | null | undefined): EducationLevel | undefined {
  const plain = plainForm(typeof text === 'string' ? text : '');
  if (plain === '') return undefined;
  const tokens = new Set(plain.split(' '));
  for (const [level, synonyms] of LEVEL_SYNONYMS) {
    for (const syn of synonyms) {
      if (syn.includes(' ') ? plain.includes(syn) : tokens.has(syn)) return level;
    }
  }
  return undefined;
}

type EducationPart = 'degree' | 'field' | 'school' | 'year' | 'gpa';

const GPA_PATTERNS: readonly RegExp[] = [
  /^\d(\.\d{1,2})?\s*\/\s*\d{1,2}(\.\d{1,2})?$/,
  /^\d{1,3}(\.\d+)?\s*%$/,
  /^\d(\.\d{1,2})?$/,
  /\b(first class|second class|distinction|honou?rs|cum laude|merit)\b/i,
];
// An optional word, then only digits, spaces, dashes, the letters t and o, slashes, points and commas. Checked
// as "the rest after the leading letters" so that a long piece cannot make the pattern backtrack.
const LEADING_WORD = /^[a-z]*\s*/i;
const YEAR_REST = /^[\d\s\-–—to/.,]*$/i;
const SCHOOL = /\b(university|college|institute|institut|school|academy|polytechnic|vidyalaya|iit|nit|iiit|bits)\b/i;
const DEGREE_EXACT =
  /^(ph\s?d|doctorate|m\s?b\s?a|m\s?s\s?c?|master'?s?|m\s?tech|m\s?a|m\s?e|m\s?ed|m\s?phil|b\s?s\s?c?|bachelor'?s?|b\s?tech|b\s?a|b\s?e|b\s?com|b\s?ed|diploma|associate|high school|hsc|ssc)$/i;
const DEGREE_WORD = /\b(bachelor|master|doctor|degree)\b/i;

function classify(piece: string): [EducationPart, string] {
  if (GPA_PATTERNS.some((p) => p.test(piece))) return ['gpa', piece];
  const years = piece.match(/(19|20)\d{2}/g);
  if (years && YEAR_REST.test(piece.replace(LEADING_WORD, ''))) return ['year', years[years.length - 1] ?? piece];
  const plain = plainForm(piece);
  if (SCHOOL.test(plain)) return ['school', piece];
  if (DEGREE_EXACT.test(plain) || (DEGREE_WORD.test(plain) && piece.length <= 30)) return ['degree', piece];
  return ['field', piece];
}

/** The profile's education data points (one per level, comma-separated parts), highest level first. */
export function parseEducation(values: ProfileValues | null | undefined): EducationRecord[] {
  const records: EducationRecord[] = [];
  for (const [key, value] of profileEntries(values)) {
    const level = educationLevelOf(key);
    if (!level || value.trim() === '') continue;
    const rec: EducationRecord = { level, degree: '', field: '', school: '', year: '', gpa: '', raw: value };
    for (const rawPiece of value.split(',')) {
      const piece = rawPiece.trim();
      if (piece === '') continue;
      const [part, text] = classify(piece);
      if (rec[part] === '') rec[part] = text;
      else if (part === 'field') rec.field += ', ' + text;
    }
    if (rec.degree === '') rec.degree = key.trim();
    records.push(rec);
  }
  // Stable: records of one level keep the profile's order.
  return records.sort((a, b) => LEVEL_WEIGHT[b.level] - LEVEL_WEIGHT[a.level]);
}
