import { profileEntries, type ProfileValues } from '../profile-values';

/** The profile as a lookup, built once per fill. */
export type Profile = ReadonlyMap<string, string>;

export const profileOf = (values: ProfileValues): Profile => new Map(profileEntries(values));

// Checked in order; the first one found in the label wins, whether or not the profile holds its key.
const LABEL_PATTERNS: ReadonlyArray<readonly [RegExp, string]> = [
  [/full[\s_]*name|^name$/i, 'full_name'],
  [/date[\s_]*of[\s_]*birth|dob|birth/i, 'date_of_birth'],
  [/nationalit/i, 'nationality'],
  [/passport/i, 'passport_no'],
  [/phone|mobile|contact/i, 'phone'],
  [/address/i, 'address'],
];

// "birth" and "contact" alone are loose: a place asked about birth is not the date, a contact's name is no phone.
const PLACE_WORDS = /place|country|city|town|nationalit|state|province|region/i;
const STRICT_DATE_OF_BIRTH = /date[\s_]*of[\s_]*birth|dob/i;
const PERSON_WORDS = /name|person|relation/i;
const STRICT_PHONE = /phone|mobile/i;

function looseMatchMisleads(key: string, text: string): boolean {
  if (key === 'date_of_birth') return !STRICT_DATE_OF_BIRTH.test(text) && PLACE_WORDS.test(text);
  if (key === 'phone') return !STRICT_PHONE.test(text) && PERSON_WORDS.test(text);
  return false;
}

/** The label lower-cased, runs of other characters than a–z and 0–9 as one "_", without a leading or trailing one. */
export const labelSlug = (label: string): string =>
  label
    .trim()
    .toLowerCase()
    .replace(/[^a-z0-9]+/g, '_')
    .replace(/^_/, '')
    .replace(/_$/, '');

export function keyForLabel(label: string, profile: Profile): string | null {
  const text = label.trim();
  if (text === '') return null;
  const slug = labelSlug(text);
  if (profile.has(slug)) return slug;
  for (const [pattern, key] of LABEL_PATTERNS) {
    if (pattern.test(text) && !looseMatchMisleads(key, text)) return key;
  }
  return null;
}

/** The data-point key that a label or field name in an Office file stands for, or null. */
export function officeKeyForLabel(label: string, values: ProfileValues): string | null {
  return keyForLabel(label, profileOf(values));
}
