// What a field's texts say about the datum it asks for, beyond which concept it names: whose datum it is
// (the person's own, or another party's), whether it wants a count, an amount or a measure, and which kind of
// value fits it (digits only, a whole date). Pure text work; the matcher decides what to do with it.

import { memoPerText } from './text-memo';

/** Words that, beside a printed label, name someone other than the person filling in; singular, plain lower case. */
export const LABEL_OTHER_PARTY_WORDS: readonly string[] = [
  'employer',
  'company',
  'organization',
  'organisation',
  'ship',
  'airline',
  'vessel',
  'flight',
  'hotel',
  'guarantor',
  'sponsor',
  'inviter',
  'invitee',
  'reference',
  'referee',
  'emergency',
  'host',
  'partner',
  'parent',
  'spouse',
  'school',
  'university',
  'institution',
  'person',
  'relative',
  'friend',
];

/** Words that name someone other than the person filling in, singular and in plain lower case. */
const OTHER_PARTY_WORDS: ReadonlySet<string> = new Set([
  ...LABEL_OTHER_PARTY_WORDS,
  // family and household
  'father',
  'mother',
  'husband',
  'wife',
  'child',
  'children',
  'son',
  'daughter',
  'sibling',
  'brother',
  'sister',
  'dependant',
  'dependent',
  'guardian',
  'beneficiary',
  'nominee',
  'heir',
  'deceased',
  'decedent',
  // people who act on the form besides the person
  'notary',
  'preparer',
  'interpreter',
  'translator',
  'witness',
  'agent',
  'attorney',
  'representative',
  'officer',
  'doctor',
  'physician',
  'facility',
  'hospital',
  'buyer',
  'seller',
  'purchaser',
  'vendor',
  'landlord',
  'tenant',
  'business',
  'their',
  // another time's datum: what the profile holds is the current one
  'previous',
  'former',
  'prior',
]);
const OTHER_PARTY_PHRASES: readonly string[] = [
  'next of kin',
  'contact person',
  'completed by',
  'prepared by',
  'care of',
];

/** Plain form: lower case, ASCII words separated by single spaces. */
function plain(text: string): string {
  return text
    .toLowerCase()
    .replace(/[^a-z0-9]+/g, ' ')
    .trim();
}

/** Camel-case and letter-digit runs split first, so field names such as MotherGivenName read as words. */
function words(text: string): string {
  return plain(text.replace(/([a-z0-9])(?=[A-Z])/g, '$1 ').replace(/([A-Za-z])(?=[0-9])/g, '$1 '));
}

// A school is another party beside a printed label, but the matcher reads a field naming one as asking for the
// person's own education (or, without education records, as an ordinary field).
const SCHOOL_WORDS: ReadonlySet<string> = new Set(['school', 'university', 'institution']);

/**
 * Whether the text names another party: a spouse, a parent, an employer, a preparer, an emergency contact…
 * With `schools` false, a school, university or institution does not count.
 */
export function namesOtherParty(text: string, schools = true): boolean {
  return schools ? namesOtherPartyOrSchool(text) : namesOtherPartyNotSchool(text);
}

const namesOtherPartyOrSchool = memoPerText((text) => otherPartyIn(text, true));
const namesOtherPartyNotSchool = memoPerText((text) => otherPartyIn(text, false));

function otherPartyIn(text: string, schools: boolean): boolean {
  const p = words(text);
  if (p === '') return false;
  if (OTHER_PARTY_PHRASES.some((w) => ` ${p} `.includes(` ${w} `))) return true;
  const other = (w: string) => OTHER_PARTY_WORDS.has(w) && (schools || !SCHOOL_WORDS.has(w));
  return p.split(' ').some((w) => other(w) || (w.endsWith('s') && other(w.slice(0, -1))));
}

// A number of things, a sum of money or a measure: never a datum of the person's identity.
const COUNT_OR_AMOUNT =
  /\b(number of|no of|number per|how many|count|counts|total|totals|amount|amounts|quantity|sum|balance|census|dollars?|cents|percent|weight|height|pounds|lbs|inches|feet|kg|cm)\b/;

/** Whether the text asks for a count, an amount of money or a measure. */
export function asksForCountOrAmount(text: string): boolean {
  return COUNT_OR_AMOUNT.test(plain(text));
}

/**
 * The field's own words in a tooltip that reads like a path of headings ("Part 1. About you. 3. Family name."):
 * its sentences, last first. A text of one sentence gives just itself.
 */
export function sentencesLastFirst(text: string): string[] {
  return text
    .split(/(?<=[.!?])\s+(?=[A-Z0-9])|\n+/)
    .map((s) => s.trim())
    .filter((s) => /[A-Za-z]/.test(s))
    .reverse();
}

// The events whose date or place a field may ask for instead of the person's own.
const EVENTS = [
  'birth',
  'born',
  'death',
  'died',
  'marriage',
  'married',
  'divorce',
  'arrival',
  'departure',
  'entry',
  'issue',
  'issued',
  'issuance',
] as const;

/**
 * Words that ask for something of a datum rather than the datum itself: a code, an identifier, a kind, a part
 * (a name's suffix), or the datum of an event (a country of birth, a date of issue).
 */
export const QUALIFIER_WORDS: ReadonlySet<string> = new Set([
  'id',
  'identifier',
  'code',
  'number',
  'no',
  'type',
  'kind',
  'category',
  'class',
  'suffix',
  'extension',
  'ext',
  ...EVENTS,
  'expiry',
  'expiration',
  'expires',
]);

/** How many digits the text asks for: undefined when it does not ask for digits; 0 when it names no count. */
export function digitsAsked(text: string): number | undefined {
  const p = plain(text);
  if (!/\bdigits?\b|\bnumeric\b/.test(p)) return undefined;
  let total = 0;
  for (const m of p.matchAll(/\b(\d{1,2}) digits?\b/g)) total += Number(m[1]);
  if (/\b(first|second|third|fourth|one|single) digit\b/.test(p)) total = Math.max(total, 1);
  return total;
}

/** Whether a value fits a field that asks for digits (`asked` of them, when known). */
export function fitsDigits(value: string, asked: number): boolean {
  const bare = value.replace(/[\s\-./()]/g, '');
  if (!/^\d+$/.test(bare)) return false;
  return asked === 0 || bare.length <= asked;
}

/** Whether the text asks for a whole date (a day and a month, or a date layout such as mm/dd/yyyy). */
export function asksForWholeDate(text: string): boolean {
  const p = plain(text);
  return (/\bday\b/.test(p) && /\bmonth\b/.test(p)) || /\b(mm dd|dd mm|yyyy mm|dd yyyy|mm yyyy)\b/.test(p);
}

const MONTH_NAMES = /\b(jan|feb|mar|apr|may|jun|jul|aug|sep|sept|oct|nov|dec)[a-z]*\b/i;

/** Whether the value holds a whole date: day, month and year. */
export function isWholeDate(value: string): boolean {
  if (/(?<!\d)\d{1,4}[/\-.]\d{1,2}[/\-.]\d{1,4}(?!\d)/.test(value)) return true;
  return MONTH_NAMES.test(value) && /\d/.test(value);
}

/** Words of an event whose place or date is not the person's current one (an entry, a birth, an issue). */
export const EVENT_WORDS: ReadonlySet<string> = new Set([...EVENTS, 'arrived', 'entered', 'admitted', 'admission']);

// Countries as forms name them before a document ("U.S. passport", "Indian passport"): each one's name, its
// adjective and its short forms, in plain lower case.
const COUNTRY_NAMES: ReadonlyArray<readonly string[]> = [
  ['united states', 'united states of america', 'u s', 'u s a', 'us', 'usa', 'america', 'american'],
  ['united kingdom', 'u k', 'uk', 'great britain', 'britain', 'british'],
  ['india', 'indian'],
  ['canada', 'canadian'],
  ['mexico', 'mexican'],
  ['china', 'chinese', 'prc'],
  ['japan', 'japanese'],
  ['korea', 'korean', 'south korea', 'republic of korea'],
  ['philippines', 'philippine', 'filipino'],
  ['germany', 'german'],
  ['france', 'french'],
  ['italy', 'italian'],
  ['spain', 'spanish'],
  ['netherlands', 'dutch'],
  ['ireland', 'irish'],
  ['australia', 'australian'],
  ['new zealand'],
  ['pakistan', 'pakistani'],
  ['bangladesh', 'bangladeshi'],
  ['sri lanka', 'sri lankan'],
  ['nepal', 'nepali', 'nepalese'],
  ['nigeria', 'nigerian'],
  ['south africa', 'south african'],
  ['brazil', 'brazilian'],
  ['russia', 'russian'],
  ['vietnam', 'vietnamese'],
  ['singapore', 'singaporean'],
  ['malaysia', 'malaysian'],
  ['indonesia', 'indonesian'],
  ['switzerland', 'swiss'],
];

/** Which country a text names (an index into the table), when it is a country's name, adjective or short form. */
export function countryNamed(text: string): number | undefined {
  const p = plain(text);
  if (p === '') return undefined;
  const i = COUNTRY_NAMES.findIndex((names) => names.includes(p));
  return i < 0 ? undefined : i;
}

// Words between a country and the document it issued that say nothing of the country.
const DOCUMENT_FILLERS: ReadonlySet<string> = new Set(['valid', 'current', 'national', 'the', 'a', 'an']);

/**
 * The country whose passport the text asks about ("most recent U.S. passport book number"), when it names one
 * right before the word passport.
 */
export function passportCountryAsked(text: string): number | undefined {
  const tokens = words(text).split(' ');
  for (let i = tokens.indexOf('passport'); i > 0; i = tokens.indexOf('passport', i + 1)) {
    let end = i;
    while (end > 0 && DOCUMENT_FILLERS.has(tokens[end - 1] ?? '')) end--;
    for (const size of [4, 3, 2, 1]) {
      if (end - size < 0) continue;
      const named = countryNamed(tokens.slice(end - size, end).join(' '));
      if (named !== undefined) return named;
    }
  }
  return undefined;
}
