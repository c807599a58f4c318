import { isDate, monthFirstDate, printsDayFirst } from './dates';
import { FieldList, type ImportedField } from './fields';

// `__full` is a whole name, split into its parts when it is stored; `__given` is the given names alone (the
// first is the first name, the others the middle names), printed beside a separate surname.
const FULL = '__full';
const GIVEN = '__given';

const SYNONYMS: ReadonlyArray<readonly [string, readonly string[]]> = [
  ['first_name', ['first name', 'given name', 'forename', 'given']],
  ['middle_name', ['middle name', 'middle']],
  ['last_name', ['last name', 'surname', 'family name']],
  [FULL, ['full name', 'name']],
  [GIVEN, ['given names', 'forenames', 'given name(s)', 'forename(s)']],
  ['salutation', ['salutation', 'title', 'prefix']],
  ['gender', ['gender', 'sex']],
  ['email_address', ['email', 'e-mail', 'e mail', 'email address', 'mail']],
  ['cell_phone', ['mobile', 'cell', 'cell phone', 'mobile number', 'cellphone']],
  ['home_phone', ['home phone', 'landline', 'residence phone']],
  ['cell_phone', ['phone', 'telephone', 'tel', 'contact', 'contact number', 'phone number']],
  ['date_of_birth', ['date of birth', 'dob', 'd.o.b', 'birth date', 'born', 'birthday']],
  ['address_1', ['address line 1', 'address 1', 'address', 'addr', 'street', 'residential address']],
  ['address_2', ['address line 2', 'address 2', 'apartment', 'apt', 'suite', 'landmark']],
  ['city', ['city', 'town']],
  ['state', ['state', 'province', 'region']],
  ['zip', ['zip', 'zip code', 'postal code', 'pincode', 'pin code', 'postcode', 'pin']],
  ['country', ['country']],
  ['nationality', ['nationality', 'citizenship']],
  ['passport_no', ['passport', 'passport no', 'passport number']],
  [
    'license_no',
    ['license no', 'licence no', 'license number', 'licence number', 'dl no', 'dl number', 'license', 'licence'],
  ],
  ['id_no', ['id no', 'id number', 'identification no', 'identity no']],
  ['expiry_date', ['expires', 'expiry', 'expiration', 'expiry date', 'valid until', 'valid thru', 'exp']],
  ['issue_date', ['issued', 'issue date', 'date of issue']],
];

/**
 * A label's normal form (lower case, only a-z, 0-9 and single spaces), with, for each of its characters, the
 * index just past the character of the original text it came from.
 */
function normalise(text: string): { form: string; ends: number[] } {
  let form = '';
  const ends: number[] = [];
  let pendingSpace = false;
  let i = 0;
  for (const ch of text) {
    const end = i + ch.length;
    for (const c of ch.toLowerCase()) {
      if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
        if (pendingSpace && form !== '') {
          form += ' ';
          ends.push(i);
        }
        pendingSpace = false;
        form += c;
        ends.push(end);
      } else {
        pendingSpace = true;
      }
    }
    i = end;
  }
  return { form, ends };
}

const normalForm = (text: string): string => normalise(text).form;

const ROWS = SYNONYMS.map(([key, words]) => ({ key, words: words.map(normalForm) }));

// Every synonym, longest first; equal lengths keep table order (the sort is stable).
const BY_LENGTH = ROWS.flatMap(({ key, words }) => words.map((word) => ({ key, word }))).sort(
  (a, b) => b.word.length - a.word.length,
);

const LABEL_SEPARATED = /^(.{2,30}?)\s*[:\-–—]\s*(.+)$/;
const LABEL_SPACED = /^([A-Za-z][A-Za-z .]{1,28}?)\s{2,}(.+)$/;
const EMAIL = /\b[\w.+-]+@[\w-]+\.[\w.-]{2,}\b/;
const PHONE_ANYWHERE = /(?:\+?\d[\d\s\-()]{7,}\d)/g;
const DATE_KEYS = new Set(['date_of_birth', 'expiry_date', 'issue_date']);

// A label that names someone else (an emergency contact's phone, a father's name) holds none of the holder's data.
const OTHER_PARTY =
  /\b(emergency|next of kin|kin|father|mother|parent|spouse|husband|wife|guardian|nominee|child|relative|employer|witness|reference|referee)\b/;
// "Mobile No", "Phone number", "Licence #": the word for a number after a label that names it without one.
const NUMBER_WORD = / (no|nr|num|number)$/;

function rowOfForm(form: string): string | undefined {
  for (const { key, words } of ROWS) {
    if (words.some((s) => form === s || form.endsWith(` ${s}`) || form === s.replaceAll(' ', ''))) return key;
  }
  return undefined;
}

function rowForLabel(label: string): string | undefined {
  const form = normalForm(label);
  return rowOfForm(form) ?? (NUMBER_WORD.test(form) ? rowOfForm(form.replace(NUMBER_WORD, '')) : undefined);
}

// Whose data a line holds is named by its label, or, on a line without one, by its words before the first digit.
const namesOtherParty = (label: string): boolean => OTHER_PARTY.test(normalForm(label.split(/\d/, 1)[0] ?? ''));

function store(fields: FieldList, key: string, value: string): void {
  if (key !== FULL && key !== GIVEN) {
    fields.add(key, value);
    return;
  }
  const words = value.split(/\s+/).filter((w) => w !== '');
  const [first, ...rest] = words;
  if (first === undefined) return;
  fields.add('first_name', first);
  if (key === GIVEN) {
    fields.add('middle_name', rest.join(' '));
    return;
  }
  if (rest.length >= 2) fields.add('middle_name', rest.slice(0, -1).join(' '));
  const last = rest.at(-1);
  if (last !== undefined) fields.add('last_name', last);
}

// A line that begins with a label and no separator ("DOB 12/05/1988"): the value is what follows the label.
function readPrefixed(line: string, fields: FieldList): void {
  const { form, ends } = normalise(line);
  for (const { key, word } of BY_LENGTH) {
    if (form === word) return; // a bare label
    if (form.startsWith(`${word} `)) {
      const labelEnd = ends[word.length - 1] ?? line.length;
      const value = line
        .slice(labelEnd)
        .replace(/^[\s:.\-–—]+/, '')
        .replace(/^(?:no|nr|num|number|#)(?![a-z])[\s:.\-–—#]*(?=[+\d(])/i, '')
        .trim();
      if (value !== '') store(fields, key, value);
      return;
    }
  }
}

/** The "Label: value" lines of recognised text, mapped to data-point keys. Never throws. */
export function parseIdText(input: string): ImportedField[] {
  const text = typeof input === 'string' ? input : '';
  const fields = new FieldList();
  const ownLines: string[] = [];
  for (const raw of text.split(/\r\n|\r|\n/)) {
    const line = raw.trim();
    if (line === '') continue;
    const split = LABEL_SEPARATED.exec(line) ?? LABEL_SPACED.exec(line);
    const label = split?.[1];
    if (namesOtherParty(label ?? line)) continue;
    ownLines.push(line);
    const value = split?.[2]?.trim();
    if (label !== undefined && value) {
      const key = rowForLabel(label);
      if (key !== undefined) {
        store(fields, key, value);
        continue;
      }
    }
    readPrefixed(line, fields);
  }
  const own = ownLines.join('\n');
  const email = EMAIL.exec(own)?.[0];
  if (email !== undefined) fields.add('email_address', email);
  if (!['cell_phone', 'license_no', 'id_no', 'passport_no'].some((k) => fields.has(k))) {
    const phone = own.match(PHONE_ANYWHERE)?.find((n) => !isDate(n));
    if (phone !== undefined) fields.add('cell_phone', phone.replace(/\s+/g, ' '));
  }
  const dayFirst = printsDayFirst(text);
  return fields
    .toArray()
    .map((f) => (DATE_KEYS.has(f.ontology_key) ? { ...f, value: monthFirstDate(f.value, dayFirst) } : f));
}
