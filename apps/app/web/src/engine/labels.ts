// Label slugs, education records, and the two tax forms recognised by their field names.

import { matchFieldValues } from './matcher';
import type { ProfileValues } from './profile-values';

export {
  keyFromLabel,
  parseEducation,
  educationLevelOf,
  type EducationLevel,
  type EducationRecord,
} from './label-keys';

/** What a known form's fields take, computed once from the profile. */
export interface Projection {
  firstName: string;
  firstMiddle: string;
  lastName: string;
  fullName: string;
  street: string;
  city: string;
  state: string;
  zip: string;
  cityStateZip: string;
  email: string;
  ssn: string;
  ssn1: string;
  ssn2: string;
  ssn3: string;
}

export interface KnownFormField {
  /** Tested on one field's fully qualified name. */
  readonly pattern: RegExp;
  readonly key: keyof Projection;
}

export interface KnownForm {
  readonly id: string;
  readonly name: string;
  /** Tested on all field names joined by one space. */
  readonly signature: RegExp;
  readonly fields: readonly KnownFormField[];
}

export const KNOWN_FORMS: readonly KnownForm[] = [
  {
    id: 'irs-w4',
    name: "IRS W-4 (Employee's Withholding)",
    signature: /Step1a\[0\]/,
    fields: [
      { pattern: /Step1a\[0\]\.f1_01\[0\]$/, key: 'firstMiddle' },
      { pattern: /Step1a\[0\]\.f1_02\[0\]$/, key: 'lastName' },
      { pattern: /Step1a\[0\]\.f1_03\[0\]$/, key: 'street' },
      { pattern: /Step1a\[0\]\.f1_04\[0\]$/, key: 'cityStateZip' },
      { pattern: /Page1\[0\]\.f1_05\[0\]$/, key: 'ssn' },
    ],
  },
  {
    id: 'irs-w9',
    name: 'IRS W-9 (Request for Taxpayer ID)',
    signature: /Boxes3a-b_ReadOrder\[0\]/,
    fields: [
      { pattern: /Page1\[0\]\.f1_01\[0\]$/, key: 'fullName' },
      { pattern: /Address_ReadOrder\[0\]\.f1_07\[0\]$/, key: 'street' },
      { pattern: /Address_ReadOrder\[0\]\.f1_08\[0\]$/, key: 'cityStateZip' },
      { pattern: /Page1\[0\]\.f1_11\[0\]$/, key: 'ssn1' },
      { pattern: /Page1\[0\]\.f1_12\[0\]$/, key: 'ssn2' },
      { pattern: /Page1\[0\]\.f1_13\[0\]$/, key: 'ssn3' },
    ],
  },
];

/** The first known form whose signature occurs in the field names joined by one space. */
export function findKnownForm(fieldNames: readonly string[]): KnownForm | undefined {
  const joined = (Array.isArray(fieldNames) ? fieldNames : []).map((n) => (typeof n === 'string' ? n : '')).join(' ');
  return KNOWN_FORMS.find((f) => f.signature.test(joined));
}

function joinNonEmpty(parts: readonly string[], separator: string): string {
  return parts.filter((p) => p !== '').join(separator);
}

/** The values a known form's fields take, each asked of the matcher by a plain label. */
export function projectForKnownForm(values: ProfileValues | null | undefined): Projection {
  const lookup = (label: string, maxLength = -1) => matchFieldValues(values, [{ label, maxLength }])[0] ?? '';
  const first = lookup('first name');
  const middleInitial = lookup('middle initial', 1);
  const middle = lookup('middle name');
  const last = lookup('last name');
  const city = lookup('city');
  const state = lookup('state');
  const zip = lookup('zip');
  const ssn = lookup('social security number');
  const digits = ssn.replace(/\D/g, '');
  return {
    firstName: first,
    firstMiddle: joinNonEmpty([first, middleInitial], ' '),
    lastName: last,
    fullName: lookup('full name') || joinNonEmpty([first, middle, last], ' '),
    street: lookup('street address'),
    city,
    state,
    zip,
    cityStateZip: joinNonEmpty([city, joinNonEmpty([state, zip], ' ')], ', '),
    email: lookup('email'),
    ssn,
    ssn1: digits.slice(0, 3),
    ssn2: digits.slice(3, 5),
    ssn3: digits.slice(5, 9),
  };
}
