// Decides which of a profile's values goes into each field of a form, from the field's printed label, its
// internal name and its maximum length. Synchronous, no I/O; the clock is read only for today's date and ages.
//
// Besides the values, `matchFieldDecisions` tells the caller per field which concept was recognised and whether
// one of the matcher's own rules decided the field, so that a caller's cruder fallback (the PDF engine's guess
// from a field name) can stay out of fields the matcher deliberately kept empty or read as something else.

import {
  asksForCountOrAmount,
  asksForWholeDate,
  digitsAsked,
  fitsDigits,
  isWholeDate,
  EVENT_WORDS,
  namesOtherParty,
  passportCountryAsked,
  countryNamed,
  QUALIFIER_WORDS,
  sentencesLastFirst,
} from './field-sense';
import { dateLayoutOf, inDateLayout } from './date-layout';
import { educationLevelOf, keyFromLabel, parseEducation, type EducationRecord } from './label-keys';
import { holdsEntries, profileEntries, type ProfileValues } from './profile-values';
import { memoPerText } from './text-memo';

export type { ProfileValues } from './profile-values';

/** One field to fill. */
export interface FieldTarget {
  /** Printed label or tooltip; may be empty. */
  label?: string | null | undefined;
  /** Internal field name. */
  name?: string | null | undefined;
  /** −1 or absent when the field has none; only the value 1 (a single-character box) matters here. */
  maxLength?: number | null | undefined;
  /** The text printed beside the field on its page, when the caller knows it (besides the label). */
  caption?: string | null | undefined;
  /** The headings of the part of the page the field sits in, when the caller knows them. */
  section?: string | null | undefined;
}

export type AtomKey = (typeof ATOMS)[number][0];
export type CompositeKey = 'givenmiddle' | 'full' | 'address';
export type ConceptKey = AtomKey | CompositeKey;

/**
 * The first-pass rule that decided a field, when one did:
 * - `skip`: office-use boxes, check digits, "received by" and the like: always empty;
 * - `other-name`, `address-line-2`, `free-text`, `other-address`: only a data point kept for exactly that;
 *   `other-address` also where an address block is to be given only if it differs from another one the form asks
 *   for (and the profile holds one address), and where a field is the alternative of another the form asks for
 *   ("Province" beside "State" for a person whose address has a state);
 * - `native-script-name`: only such a data point, an exact-slug value or an education value;
 * - `education`: an education label on a profile with education records, which never takes another concept;
 * - `other-party`: the field (its label, name or section) is about someone or something else: none of the person's
 *   own data, reported whether or not the profile had a value for the concept;
 * - `count`: the field asks for a count, an amount or a measure;
 * - `code`: the field asks for a code, number or kind of something the recognised concept is not;
 * - `kind`: the value is not of the kind the field asks for (digits only, a whole date);
 * - `unclear`: the field does not say clearly which datum it asks for: its label and its name name different
 *   parts of one datum, or it asks for a date of expiry or issue without naming the document.
 */
export type MatcherRule =
  | 'skip'
  | 'other-name'
  | 'address-line-2'
  | 'free-text'
  | 'other-address'
  | 'native-script-name'
  | 'education'
  | 'other-party'
  | 'count'
  | 'code'
  | 'kind'
  | 'unclear';

/** What the matcher made of one target. */
export interface FieldDecision {
  /** The text for the field; undefined when nothing fits (never the empty text). */
  value: string | undefined;
  /** The concept the label (or else the name) was recognised as, if any. */
  concept: ConceptKey | undefined;
  /** Set when one of the rules above decided the field, whatever its value. */
  rule: MatcherRule | undefined;
}

// ---------------------------------------------------------------------------------------------------------------
// Phrase form and scoring

/** The form in which labels, names, keys and synonyms are compared: split camelCase and letter-digit, ASCII words. */
export function phraseForm(text: string | null | undefined): string {
  return typeof text === 'string' ? phraseOf(text) : '';
}

const phraseOf = memoPerText((text) =>
  text
    .replace(/([a-z0-9])(?=[A-Z])/g, '$1 ')
    .replace(/([A-Za-z])(?=[0-9])/g, '$1 ')
    .toLowerCase()
    .replace(/[^a-z0-9]+/g, ' ')
    .trim(),
);

function tokensOf(phrase: string): string[] {
  return phrase === '' ? [] : phrase.split(' ');
}

type Prepared = readonly (readonly string[])[];

function prepare(synonyms: readonly string[]): Prepared {
  return synonyms.map((s) => tokensOf(phraseForm(s))).filter((t) => t.length > 0);
}

/** m × (m ÷ n), × 1.6 when every token of the synonym is present; the best over the synonyms. */
function scorePrepared(tokens: ReadonlySet<string>, synonyms: Prepared): number {
  let best = 0;
  for (const syn of synonyms) {
    let m = 0;
    for (const t of syn) if (tokens.has(t)) m++;
    if (m === 0) continue;
    const score = m * (m / syn.length) * (m === syn.length ? 1.6 : 1);
    if (score > best) best = score;
  }
  return best;
}

/** The score of a text against a list of synonyms; a concept is accepted at 1.5 or more. */
export function synonymScore(text: string, synonyms: readonly string[]): number {
  return scorePrepared(new Set(tokensOf(phraseForm(text))), prepare(synonyms));
}

const ACCEPT = 1.5;

// ---------------------------------------------------------------------------------------------------------------
// Vocabulary

const ATOMS = [
  ['given', ['given name', 'given', 'first name', 'first', 'forename', 'fname', 'christian name']],
  ['middle', ['middle name', 'middle', 'mname', 'middle names', 'middle initial', 'mi', 'm i']],
  ['family', ['family name', 'last name', 'last', 'surname', 'lname', 'family']],
  ['full', ['full name', 'name', 'complete name', 'legal name', 'applicant name', 'your name']],
  [
    'street1',
    [
      'address line 1',
      'address 1',
      'address1',
      'street address',
      'street address 1',
      'addr1',
      'address line one',
      'house number',
      'house no',
      'flat no',
    ],
  ],
  [
    'street2',
    [
      'address line 2',
      'address 2',
      'address2',
      'addr2',
      'apartment',
      'apt',
      'suite',
      'unit',
      'address line two',
      'landmark',
    ],
  ],
  ['city', ['city', 'town', 'city town', 'village']],
  ['state', ['state', 'province', 'region', 'state province']],
  ['zip', ['zip', 'zip code', 'postal code', 'pincode', 'pin code', 'postcode', 'post code']],
  ['country', ['country', 'nation']],
  ['nationality', ['nationality', 'citizenship']],
  ['email', ['email', 'e mail', 'mail', 'email address']],
  ['phonecc', ['phone country code', 'country code', 'dialing code', 'dial code', 'isd code', 'std code']],
  ['cellphone', ['cell phone', 'cell', 'mobile', 'mobile number', 'mobile phone', 'cell number', 'cellphone']],
  ['homephone', ['home phone', 'landline', 'home number', 'residence phone', 'home telephone']],
  ['phone', ['phone', 'telephone', 'tel', 'contact number', 'phone number', 'phone no', 'contact no']],
  ['gender', ['gender', 'sex']],
  [
    'marital',
    ['marital status', 'marital', 'civil status', 'relationship status', 'marital state', 'marital condition'],
  ],
  [
    'occupation',
    [
      'occupation',
      'profession',
      'current profession',
      'current occupation',
      'job title',
      'designation',
      'position held',
      'profession or occupation',
      'occupation and position',
    ],
  ],
  ['birthplace', ['place of birth', 'birth place', 'city of birth', 'town of birth', 'pob', 'birthplace']],
  // A bare "title" is as often a job's or a paper's: the honorific only where the label says so or offers one.
  ['salutation', ['salutation', 'prefix', 'honorific', 'mr', 'mrs', 'ms', 'miss', 'mx']],
  ['dob', ['date of birth', 'dob', 'd o b', 'birth date', 'birthday', 'born', 'birthdate']],
  [
    'appdate',
    [
      'date of application',
      'application date',
      "today's date",
      'todays date',
      'current date',
      'date of submission',
      'submission date',
      'date signed',
      'signature date',
      'date of signature',
      'date of filling',
      'date filled',
      'dated',
      'date of declaration',
    ],
  ],
  ['passport', ['passport', 'passport no', 'passport number']],
  ['passport_type', ['passport type', 'type of passport', 'category of passport']],
  [
    'passport_expiry',
    [
      'passport expiry date',
      'passport expiry',
      'passport expiration date',
      'passport expiration',
      'date of expiry',
      'expiry date',
      'expiration date',
      'expires',
      'valid until',
      'date of expiration',
    ],
  ],
  [
    'passport_issue',
    [
      'passport issue date',
      'passport issue',
      'passport issued',
      'passport issuance date',
      'passport issuance',
      'date of issue',
      'issue date',
      'issuance date',
      'date of issuance',
      'issued on',
      'valid from',
      'passport valid from',
    ],
  ],
  [
    'dl_expiry',
    [
      'dl expiry date',
      'driver license expiry date',
      'drivers license expiry date',
      'driving licence expiry date',
      'license expiry date',
      'licence expiry date',
      'license expiry',
      'licence expiry',
      'dl expiry',
      'dl exp',
      'license expiration date',
      'driver license expiration',
      'licence expiration',
    ],
  ],
  [
    'dl_issue',
    [
      'dl issue date',
      'driver license issue date',
      'drivers license issue date',
      'driving licence issue date',
      'license issue date',
      'licence issue date',
      'license issue',
      'licence issue',
      'dl issue',
      'licence valid from',
      'license valid from',
    ],
  ],
  [
    'photo',
    [
      'photo',
      'photograph',
      'picture',
      'image',
      'passport photo',
      'profile photo',
      'profile picture',
      'profile pic',
      'profile image',
      'user photo',
      'user picture',
      'applicant photo',
      'applicant picture',
      'your photo',
      'your picture',
      'headshot',
      'photo id',
      'avatar',
      'portrait',
    ],
  ],
  ['signature', ['signature', 'sign', 'sign here', 'signed', 'autograph', 'applicant signature']],
  [
    'drivers_license',
    [
      'driver license front',
      'drivers license front',
      'dl front',
      'front of driver license',
      'front of drivers license',
      'drivers license image',
      'driver license image',
      'dl image',
      'drivers license copy',
      'driver license copy',
      'copy of driver license',
      'copy of drivers license',
      'attach driver license',
      'attach drivers license',
      'driving license',
      'driver license',
      'drivers license',
      'license copy',
      'dl copy',
      'driving licence',
      'driver licence',
      'drivers licence',
      'driving licence copy',
      'copy of driving licence',
      'licence copy',
    ],
  ],
  [
    'drivers_license_back',
    [
      'driver license back',
      'drivers license back',
      'dl back',
      'back of driver license',
      'back of drivers license',
      'driver license reverse',
      'licence back',
      'reverse of driver license',
    ],
  ],
  [
    'passport_copy',
    ['passport image', 'passport copy', 'copy of passport', 'attach passport', 'passport scan', 'passport photo page'],
  ],
  [
    'ssn',
    [
      'ssn',
      'social security number',
      'social security no',
      'ss number',
      'social security',
      'sin',
      'social insurance number',
    ],
  ],
  ['taxid', ['tax id', 'taxpayer id', 'taxpayer identification number', 'taxpayer identification', 'tin', 'itin']],
  ['organization', ['company', 'company name', 'organization', 'organisation', 'employer', 'business name', 'firm']],
  ['username', ['username', 'user name', 'login', 'user id', 'userid', 'handle']],
  [
    'password',
    [
      'password',
      'confirm password',
      'create password',
      'new password',
      'choose password',
      're enter password',
      'reenter password',
      're type password',
      'retype password',
      'repeat password',
      'verify password',
      'passphrase',
      'pwd',
    ],
  ],
  [
    'dependent_name',
    [
      'name of dependent',
      'dependent name',
      'dependant name',
      'nominee name',
      'nominee',
      'guardian name',
      'beneficiary name',
      'next of kin',
      'spouse name',
      'emergency contact name',
      'dependent 1',
      'dependent1',
      'dependant 1',
      'dependent 2',
      'dependent2',
      'first dependent',
      'second dependent',
      'child name',
      'child 1',
      'child 1 name',
    ],
  ],
  [
    'dependent_dob',
    [
      'dependent dob',
      'dependant dob',
      'dependent date of birth',
      'dependant date of birth',
      'dependent 1 dob',
      'dependent1 dob',
      'dependant 1 dob',
      'dependent 2 dob',
      'dependent 1 date of birth',
    ],
  ],
  ['age', ['age', 'your age', 'current age', 'age in years', 'age yrs']],
  [
    'dependent_age',
    ['age of dependent', 'age of dependant', 'dependent age', 'dependant age', 'child age', 'age of child'],
  ],
] as const;

interface Composite {
  readonly key: CompositeKey;
  readonly synonyms: Prepared;
  readonly members: readonly AtomKey[];
  readonly separator: string;
  /** The atom whose concept value is preferred over the members. */
  readonly preferred?: AtomKey;
  /** The atom whose concept value stands in when no member gives anything. */
  readonly fallback?: AtomKey;
}

const ATOM_SYNONYMS: ReadonlyMap<AtomKey, Prepared> = new Map(ATOMS.map(([k, s]) => [k, prepare(s)]));

const COMPOSITES: readonly Composite[] = [
  {
    key: 'givenmiddle',
    synonyms: prepare([
      'given and middle names',
      'given and middle name',
      'given middle names',
      'first and middle name',
      'first and middle names',
      'given names and middle names',
    ]),
    members: ['given', 'middle'],
    separator: ' ',
    fallback: 'given',
  },
  {
    key: 'full',
    synonyms: ATOM_SYNONYMS.get('full') ?? [],
    members: ['given', 'middle', 'family'],
    separator: ' ',
    preferred: 'full',
    fallback: 'full',
  },
  {
    key: 'address',
    synonyms: prepare([
      'address',
      'mailing address',
      'residential address',
      'postal address',
      'full address',
      'permanent address',
      'current address',
    ]),
    members: ['street1', 'street2', 'city', 'state', 'zip', 'country'],
    separator: ', ',
  },
];

const COMPOSITE_BY_KEY: ReadonlyMap<ConceptKey, Composite> = new Map(COMPOSITES.map((c) => [c.key, c]));

// Every atom but `full` in table order, then the composites: the order in which concepts compete.
const CANDIDATES: ReadonlyArray<readonly [ConceptKey, Prepared]> = [
  ...ATOMS.filter(([k]) => k !== 'full').map(([k]) => [k, ATOM_SYNONYMS.get(k) ?? []] as const),
  ...COMPOSITES.map((c) => [c.key, c.synonyms] as const),
];

const NAME_CONCEPTS: ReadonlySet<ConceptKey> = new Set<ConceptKey>([
  'given',
  'middle',
  'family',
  'givenmiddle',
  'full',
]);

// Synonym phrase → atoms it feeds, for reading concept values off the profile's keys in one pass.
const ATOMS_BY_SYNONYM_PHRASE: ReadonlyMap<string, readonly AtomKey[]> = (() => {
  const m = new Map<string, AtomKey[]>();
  for (const [key, synonyms] of ATOMS) {
    for (const s of synonyms) {
      const p = phraseForm(s);
      const list = m.get(p) ?? [];
      if (!list.includes(key)) list.push(key);
      m.set(p, list);
    }
  }
  return m;
})();

type EducationPart = 'degree' | 'field' | 'school' | 'year' | 'gpa';

const EDUCATION_PARTS: ReadonlyArray<readonly [EducationPart, Prepared]> = [
  [
    'degree',
    prepare([
      'degree',
      'qualification',
      'level of education',
      'education level',
      'degree type',
      'degree obtained',
      'highest qualification',
      'highest degree',
      'course',
    ]),
  ],
  [
    'field',
    prepare([
      'field of study',
      'major',
      'specialization',
      'specialisation',
      'branch',
      'stream',
      'discipline',
      'subject',
      'area of study',
      'concentration',
    ]),
  ],
  [
    'school',
    prepare([
      'university',
      'institution',
      'college',
      'school name',
      'name of institution',
      'name of university',
      'name of college',
      'institution name',
      'university name',
      'alma mater',
      'school college university',
    ]),
  ],
  [
    'year',
    prepare([
      'year of passing',
      'graduation year',
      'year of graduation',
      'year of completion',
      'passing year',
      'year completed',
      'completion year',
      'year of award',
      'end year',
      'to year',
    ]),
  ],
  [
    'gpa',
    prepare([
      'gpa',
      'cgpa',
      'grade',
      'grade point average',
      'percentage',
      'marks',
      'score',
      'result',
      'class obtained',
    ]),
  ],
];

const SKIP_PATTERNS: readonly RegExp[] = [
  /check(ing)? ?digit/,
  /checksum/,
  /(verification|control) digit/,
  /(last|final) digit/,
  /\bfor (official|office|department(al)?|staff|internal|bank|agency) use\b/,
  /\b(official|office|departmental|staff|internal) use only\b/,
  /\bdo not (write|fill|complete|use)\b/,
  /\breceived by\b/,
  /\bapproved by\b/,
  /\bverified by\b/,
  /\bprocessed by\b/,
  // a follow-up to a yes-or-no question: what goes there hangs on an answer the profile does not hold
  /^if (yes|so)\b/,
];

const NATIVE_SCRIPT_WORDS: ReadonlySet<string> = new Set([
  'chinese',
  'japanese',
  'korean',
  'arabic',
  'hindi',
  'tamil',
  'telugu',
  'kannada',
  'malayalam',
  'bengali',
  'gujarati',
  'punjabi',
  'marathi',
  'urdu',
  'russian',
  'thai',
  'greek',
  'hebrew',
  'persian',
  'farsi',
  'devanagari',
  'cyrillic',
  'kanji',
  'kana',
  'katakana',
  'hiragana',
  'hanzi',
  'hangul',
  'native',
  'local',
  'vernacular',
]);
const OTHER_ADDRESS_WORDS: ReadonlySet<string> = new Set([
  'correspondence',
  'mailing',
  'postal',
  'office',
  'business',
  'work',
  'employer',
  'permanent',
  'previous',
  'former',
  'overseas',
  'foreign',
  'abroad',
]);
const OTHER_NAME_WORDS: ReadonlySet<string> = new Set([
  'preferred',
  'former',
  'previous',
  'prior',
  'maiden',
  'other',
  'alternate',
  'alternative',
  'nickname',
  'nick',
  'alias',
  'aka',
]);
const OTHER_NAME_TRIGGERS: ReadonlySet<string> = new Set(['name', 'nickname', 'alias', 'aka']);
const ALIAS_LIKE: ReadonlySet<string> = new Set(['nickname', 'nick', 'alias', 'aka']);

const ADDRESS_LINE_2 = /\b(address 2|address line 2|addr 2|line 2|apartment|apt|suite|unit)\b/;
const NOT_ADDRESS_LINE_2 = /\b(city|state|province|zip|postal|country|phone)\b/;
const ADDRESS_LINE_2_KEYS = ['address 2', 'address line 2', 'apartment', 'apt', 'suite', 'unit'] as const;

const FREE_TEXT_TOPIC =
  /\b(descriptions?|comments?|remarks?|notes?|cover ?letter|additional (information|details|comments)|anything else|other information|message)\b/;
const FREE_TEXT_ASK =
  /\b(please (provide|enter|describe|list|explain|tell|specify|share|state|attach|upload)|how (many|much|long|often)|do you|are you|have you|did you|were you|would you|will you|can you|is there)\b/;

const INITIAL_LABEL = /\binitial\b|\binit\b/;

// "first", "last" and "middle" name a part of a name only before a name word (or alone): before any other noun
// they say which one of it ("date of last tetanus injection" is the most recent one, not the family name).
const ORDINALS: ReadonlySet<string> = new Set(['first', 'last', 'middle']);
const ORDINAL_NOUNS: ReadonlySet<string> = (() => {
  const words = new Set([
    'name',
    'names',
    'nm',
    'initial',
    'init',
    'and',
    'or',
    'given',
    'family',
    'surname',
    'mi',
    'm',
    ...ORDINALS,
  ]);
  for (const syn of [...ATOM_SYNONYMS.values(), ...COMPOSITES.map((c) => c.synonyms)].flat()) {
    syn.forEach((t, i) => {
      const next = syn[i + 1];
      if (ORDINALS.has(t) && next !== undefined) words.add(next);
    });
  }
  return words;
})();

/** The tokens concepts are scored on: an ordinal before a noun that is no name word only qualifies that noun. */
function conceptTokens(phrase: string): Set<string> {
  const tokens = tokensOf(phrase);
  const qualifies = (next: string | undefined) =>
    next !== undefined && /^[a-z]+$/.test(next) && !ORDINAL_NOUNS.has(next);
  return new Set(tokens.filter((t, i) => !ORDINALS.has(t) || !qualifies(tokens[i + 1])));
}

// "Name of <x>" and "address of <x>" are the person's only when x is the person or a word the vocabulary reads
// (a dependant, a school, a birth); "name of medicine" and "address of surgery" are a thing's.
const OWN_DATUM_HEADS: ReadonlySet<string> = new Set(['name', 'address']);
const ARTICLES: ReadonlySet<string> = new Set(['the', 'a', 'an', 'this', 'your', 'my']);
const PERSON_WORDS: ReadonlySet<string> = new Set([
  'applicant',
  'employee',
  'candidate',
  'student',
  'member',
  'registrant',
  'holder',
  'owner',
  'signatory',
  'signer',
  'participant',
  'claimant',
  'customer',
  'client',
  'insured',
  'bearer',
  'traveller',
  'traveler',
  'passenger',
  'patient',
  'individual',
  'you',
  'yourself',
  'self',
]);
const VOCABULARY: ReadonlySet<string> = new Set(
  [...ATOM_SYNONYMS.values(), ...COMPOSITES.map((c) => c.synonyms), ...EDUCATION_PARTS.map(([, s]) => s)].flat(2),
);

/** Whether the label asks for the name or address of a thing rather than of a person. */
function namesThingOf(tokens: readonly string[]): boolean {
  return tokens.some((t, i) => {
    if (!OWN_DATUM_HEADS.has(t) || tokens[i + 1] !== 'of') return false;
    const rest = tokens.slice(i + 2).filter((w) => !ARTICLES.has(w));
    return rest.length > 0 && !rest.some((w) => PERSON_WORDS.has(w) || VOCABULARY.has(w) || namesOtherParty(w));
  });
}

// "Branch" is as often a bank's as a subject of study: an education part only beside words of education.
const AMBIGUOUS_EDUCATION: ReadonlySet<string> = new Set(['branch']);
const EDUCATION_CONTEXT =
  /\b(education|educational|academic|academics|qualifications?|degrees?|course|college|university|institution|school|study|studies|graduation|major)\b/;

/** Qualifier words that stand alone between slashes ("ID/License/Passport No."): alternatives, not qualifiers. */
function slashAlternatives(label: string): Set<string> {
  const parts = label.split('/').map((p) => tokensOf(phraseForm(p)));
  if (parts.length < 2) return new Set();
  return new Set(parts.filter((p) => p.length === 1 && QUALIFIER_WORDS.has(p[0] ?? '')).map((p) => p[0] ?? ''));
}

// ---------------------------------------------------------------------------------------------------------------
// Derived values

function firstWord(text: string): string {
  return text.trim().split(/\s+/)[0] ?? '';
}

function lastWord(text: string): string {
  const words = text.trim().split(/\s+/);
  return words[words.length - 1] ?? '';
}

function twoDigits(n: number): string {
  return String(n).padStart(2, '0');
}

/** The local date as MM/DD/YYYY. */
export function todaysDate(now: Date = new Date()): string {
  return `${twoDigits(now.getMonth() + 1)}/${twoDigits(now.getDate())}/${now.getFullYear()}`;
}

// Neither pattern may start or end inside a longer run of digits, so "1990-05-17" is never read as 90-05-17.
const MONTH_FIRST = /(?<!\d)(\d{1,2})[/\-.](\d{1,2})[/\-.](\d{2,4})(?!\d)/;
const YEAR_FIRST = /(?<!\d)(\d{4})[/\-.](\d{1,2})[/\-.](\d{1,2})(?!\d)/;

// A real calendar day, or nothing: 02/30 or a month 13 is never carried over into another date.
function calendarDay(year: number, month: number, day: number): Date | undefined {
  if (month < 1 || month > 12 || day < 1) return undefined;
  const date = new Date(2000, 0, 1);
  date.setFullYear(year, month - 1, day);
  return date.getMonth() === month - 1 ? date : undefined;
}

/**
 * Completed years on the local date, from the first date in the text: year first (1990-05-17) or month first
 * (05/17/1990, two-digit years above 30 in the 1900s); a first number that cannot be a month is the day
 * (31/01/2000). A date that is no real day in either order gives nothing; nor does an age outside 0–149.
 */
export function ageFromDate(text: string, now: Date = new Date()): string | undefined {
  const mf = MONTH_FIRST.exec(text);
  const yf = YEAR_FIRST.exec(text);
  let birth: Date | undefined;
  if (yf && (!mf || yf.index < mf.index)) {
    birth = calendarDay(Number(yf[1]), Number(yf[2]), Number(yf[3]));
  } else if (mf) {
    const [first, second] = [Number(mf[1]), Number(mf[2])];
    let year = Number(mf[3]);
    if (year < 100) year += year > 30 ? 1900 : 2000;
    birth = calendarDay(year, first, second) ?? calendarDay(year, second, first);
  }
  if (birth === undefined) return undefined;
  const by = birth.getFullYear();
  const bm = birth.getMonth();
  const bd = birth.getDate();
  const nm = now.getMonth();
  let age = now.getFullYear() - by;
  if (nm < bm || (nm === bm && now.getDate() < bd)) age -= 1;
  return age >= 0 && age < 150 ? String(age) : undefined;
}

function initialOf(value: string): string {
  const m = /\p{L}/u.exec(value.trim());
  return m ? m[0].toUpperCase() : '';
}

// ---------------------------------------------------------------------------------------------------------------
// The profile, indexed once per call

const SECOND_ADDRESS_WORDS: ReadonlySet<string> = new Set(['physical']);
const PASSPORT_COUNTRY_WORDS: ReadonlySet<string> = new Set(['country', 'issued', 'issuing', 'nationality']);

interface PhraseEntry {
  readonly phrase: string;
  readonly tokens: readonly string[];
  value: string;
}

class ProfileIndex {
  /** Phrase form of each key → its value; a later key of the same phrase replaces the value in place. */
  readonly phrases = new Map<string, PhraseEntry>();
  /** keyFromLabel of each key → that key and its value; the first key of a slug wins. */
  readonly slugs = new Map<string, { key: string; value: string }>();
  readonly concepts = new Map<AtomKey, string>();
  /** The phrase of the key each concept's value came from. */
  readonly conceptKeys = new Map<AtomKey, string>();
  readonly education: EducationRecord[];

  constructor(
    values: ProfileValues | null | undefined,
    private readonly now: Date,
  ) {
    const entries = profileEntries(values);
    for (const [key, value] of entries) {
      const phrase = phraseForm(key);
      const known = this.phrases.get(phrase);
      if (known) known.value = value;
      else this.phrases.set(phrase, { phrase, tokens: tokensOf(phrase), value });
      const slug = keyFromLabel(key);
      if (slug !== '' && !this.slugs.has(slug)) this.slugs.set(slug, { key, value });
    }
    for (const entry of this.phrases.values()) {
      for (const atom of ATOMS_BY_SYNONYM_PHRASE.get(entry.phrase) ?? []) {
        if (this.concepts.has(atom)) continue;
        this.concepts.set(atom, entry.value);
        this.conceptKeys.set(atom, entry.phrase);
      }
    }
    this.education = parseEducation(values);
  }

  private withCountryCode(number: string | undefined): string | undefined {
    if (number === undefined) return undefined;
    const n = number.trim();
    if (n === '') return '';
    const cc = (this.concepts.get('phonecc') ?? '').trim();
    return cc !== '' && !n.startsWith('+') ? `${cc} ${n}` : n;
  }

  /**
   * An atom's value, derived where the profile lacks it; undefined when nothing feeds it. A plain phone beside a
   * field of the person's own for the mobile (`ownMobile`) is the other number.
   */
  derived(atom: AtomKey, ownMobile = false): string | undefined {
    const c = this.concepts;
    switch (atom) {
      case 'given':
        return c.get('given') ?? firstWord(c.get('full') ?? '');
      case 'family':
        return c.get('family') ?? lastWord(c.get('full') ?? '');
      case 'nationality':
        return c.get('nationality') ?? c.get('country');
      case 'cellphone':
      case 'homephone':
        return this.withCountryCode(c.get(atom));
      case 'phone':
        if (ownMobile) return this.withCountryCode(c.get('phone') ?? c.get('homephone') ?? c.get('cellphone'));
        return this.withCountryCode(c.get('cellphone') ?? c.get('phone') ?? c.get('homephone'));
      case 'age': {
        const v = c.get('age');
        if (v !== undefined) return v;
        const dob = c.get('dob');
        return dob === undefined ? undefined : ageFromDate(dob, this.now);
      }
      case 'dependent_age': {
        const v = c.get('dependent_age');
        if (v !== undefined) return v;
        const dob = c.get('dependent_dob');
        return dob === undefined ? undefined : ageFromDate(dob, this.now);
      }
      case 'appdate':
        return c.get('appdate') ?? todaysDate(this.now);
      default:
        return c.get(atom);
    }
  }

  /**
   * The country the person's passport is from: a data point kept for that, else the nationality; undefined when
   * neither is known or names no country the table knows.
   */
  passportCountry(): number | undefined {
    for (const e of this.phrases.values()) {
      if (e.tokens.includes('passport') && e.tokens.some((t) => PASSPORT_COUNTRY_WORDS.has(t)))
        return countryNamed(e.value);
    }
    const nationality = this.concepts.get('nationality');
    return nationality === undefined ? undefined : countryNamed(nationality);
  }

  /** Whether the profile keeps a second address besides the plain one (a mailing, a permanent address…). */
  hasSecondAddress(): boolean {
    for (const e of this.phrases.values()) {
      if (
        e.value !== '' &&
        e.tokens.includes('address') &&
        e.tokens.some((t) => OTHER_ADDRESS_WORDS.has(t) || SECOND_ADDRESS_WORDS.has(t))
      )
        return true;
    }
    return false;
  }

  /** The first entry (in profile order) whose tokens include all of `words`. */
  firstWithTokens(...words: string[]): PhraseEntry | undefined {
    for (const e of this.phrases.values()) if (words.every((w) => e.tokens.includes(w))) return e;
    return undefined;
  }

  otherName(word: string): PhraseEntry | undefined {
    const alias = ALIAS_LIKE.has(word);
    const hit = alias ? this.firstWithTokens(word) : this.firstWithTokens(word, 'name');
    if (hit) return hit;
    return alias ? this.phrases.get(word) : undefined;
  }

  addressLine2(): PhraseEntry | undefined {
    for (const k of ADDRESS_LINE_2_KEYS) {
      const e = this.phrases.get(k);
      if (e !== undefined && e.value !== '') return e;
    }
    return undefined;
  }

  /** The entry whose long words all occur in the question; the one with most words, first on a tie. */
  freeText(labelTokens: readonly string[], labelPhrase: string): PhraseEntry | undefined {
    const words = new Set(labelTokens.filter((t) => t.length > 1));
    const squashed = labelPhrase.replace(/ /g, '');
    let best: PhraseEntry | undefined;
    let bestCount = 0;
    for (const e of this.phrases.values()) {
      const long = e.tokens.filter((t) => t.length > 2);
      if (long.length < 2 && !long.some((t) => t.length >= 6)) continue;
      if (!long.every((t) => words.has(t) || squashed.includes(t))) continue;
      if (long.length > bestCount) {
        best = e;
        bestCount = long.length;
      }
    }
    return best;
  }

  educationScore(labelTokens: ReadonlySet<string>): [EducationPart | undefined, number] {
    let best: EducationPart | undefined;
    let bestScore = 0;
    for (const [part, synonyms] of EDUCATION_PARTS) {
      const s = scorePrepared(labelTokens, synonyms);
      if (s > bestScore) {
        best = part;
        bestScore = s;
      }
    }
    return [best, bestScore];
  }

  educationValue(labelTokens: ReadonlySet<string>, label: string, name: string): string | undefined {
    if (this.education.length === 0) return undefined;
    const [part, score] = this.educationScore(labelTokens);
    if (!part || score < ACCEPT) return undefined;
    const level = educationLevelOf(`${label} ${name}`);
    const rec = (level && this.education.find((r) => r.level === level)) || this.education[0];
    const v = rec?.[part];
    return v ? v : undefined;
  }
}

// A form asks the matcher once per choice field, so the index of the same profile is kept while its entries and
// the local day (ages, today's date) stay the same.
const indexes = new WeakMap<object, { entries: Array<[string, string]>; day: string; index: ProfileIndex }>();

function indexOf(values: ProfileValues | null | undefined, now: Date): ProfileIndex {
  if (values == null || typeof values !== 'object') return new ProfileIndex(values, now);
  const day = now.toDateString();
  const known = indexes.get(values);
  if (known !== undefined && known.day === day && holdsEntries(values, known.entries)) return known.index;
  const index = new ProfileIndex(values, now);
  indexes.set(values, { entries: profileEntries(values), day, index });
  return index;
}

// ---------------------------------------------------------------------------------------------------------------
// The two passes

interface Classified {
  label: string;
  name: string;
  labelPhrase: string;
  labelTokens: string[];
  labelSet: Set<string>;
  wantsInitial: boolean;
  handled: boolean;
  rule: MatcherRule | undefined;
  ruleValue: string | undefined;
  /** The profile key (phrase form) behind `ruleValue`. */
  ruleKey: string | undefined;
  concept: ConceptKey | undefined;
  /** The label's own words: its last sentence that names a concept, in a tooltip of headings. */
  ownLabel: string;
  ownPhrase: string;
  /** The label, name or section names someone other than the person. */
  otherParty: boolean;
  /** The label asks for a thing's name or address. */
  ofThing: boolean;
  /** Qualifier words the label offers as alternatives of its datum. */
  alternatives: Set<string>;
  /** The label's tokens the education parts are scored on. */
  educationSet: Set<string>;
  caption: string;
  maxLength: number;
  /** The tokens of the heading just above the label's own words, in a tooltip of headings. */
  heading: string[];
  /** The label and the field's name ask for different parts of one datum. */
  partsDisagree: boolean;
  /** The country whose passport the field asks about, when it names one. */
  passportAsked: number | undefined;
  /** The field asks about a passport card (and not the book). */
  passportCard: boolean;
  /** The words of all the field's texts: label, name, caption and section. */
  context: Set<string>;
}

function text(v: unknown): string {
  if (typeof v === 'string') return v;
  if (typeof v === 'number' || typeof v === 'boolean') return String(v);
  return '';
}

function bestConcept(
  tokens: ReadonlySet<string>,
  start: [ConceptKey | undefined, number],
): [ConceptKey | undefined, number] {
  const [best, score] = bestFromNothing([...tokens].join(' '));
  // The first concept of the highest score replaces the start only when it scores above it.
  return score > start[1] ? [best, score] : [start[0], start[1]];
}

// Per set of tokens, joined by spaces (which no token holds): the first concept of the highest score.
const bestFromNothing = memoPerText((joined): readonly [ConceptKey | undefined, number] => {
  const tokens = new Set(tokensOf(joined));
  let best: ConceptKey | undefined;
  let bestScore = 0;
  for (const [key, synonyms] of CANDIDATES) {
    const s = scorePrepared(tokens, synonyms);
    if (s > bestScore) {
      best = key;
      bestScore = s;
    }
  }
  return [best, bestScore];
});

function firstIn(tokens: readonly string[], words: ReadonlySet<string>): string | undefined {
  return tokens.find((t) => words.has(t));
}

function classify(
  target: FieldTarget | null | undefined,
  index: ProfileIndex,
  plainAddressInCall: () => boolean,
): Classified {
  const label = text(target?.label);
  const name = text(target?.name);
  // A tooltip written as a path of headings ("Part 1. About you. NOTE: … 3. Family name.") names its field in its
  // last sentence; the sentences before it are headings. The rules read that sentence, skipping aside.
  const sentences = sentencesLastFirst(label).filter((s) => /[A-Za-z]{3}/.test(s));
  const own = sentences.length > 1 ? (sentences[0] ?? label) : label;
  const labelPhrase = phraseForm(own);
  const labelTokens = tokensOf(labelPhrase);
  const labelSet = new Set(labelTokens);
  const section = text(target?.section);
  const educationSet =
    labelTokens.some((t) => AMBIGUOUS_EDUCATION.has(t)) &&
    !EDUCATION_CONTEXT.test(`${labelPhrase} ${phraseForm(section)}`)
      ? new Set(labelTokens.filter((t) => !AMBIGUOUS_EDUCATION.has(t)))
      : labelSet;
  const c: Classified = {
    label,
    name,
    labelPhrase,
    labelTokens,
    labelSet,
    wantsInitial: INITIAL_LABEL.test(labelPhrase) || target?.maxLength === 1,
    handled: true,
    rule: undefined,
    ruleValue: undefined,
    ruleKey: undefined,
    concept: undefined,
    ownLabel: own,
    ownPhrase: labelPhrase,
    otherParty: [label, name, text(target?.caption), section].some((t) => namesOtherParty(t, false)),
    ofThing: namesThingOf(labelTokens),
    alternatives: slashAlternatives(own),
    educationSet,
    caption: text(target?.caption),
    maxLength: typeof target?.maxLength === 'number' ? target.maxLength : -1,
    heading: [],
    partsDisagree: false,
    passportAsked: passportCountryAsked(`${label} ${name}`),
    passportCard: /\bpassport cards?\b/.test(phraseForm(label)) && !/\bpassport books?\b/.test(phraseForm(label)),
    context: new Set(tokensOf(phraseForm([label, name, text(target?.caption), section].join(' ')))),
  };
  const ruled = (rule: MatcherRule, entry: { phrase: string; value: string } | undefined): Classified => {
    c.rule = rule;
    c.ruleValue = entry?.value;
    c.ruleKey = entry?.phrase;
    return c;
  };
  const namePhrase = name === '' ? '' : phraseForm(name);
  const wholePhrase = own === label ? labelPhrase : phraseForm(label);
  if (SKIP_PATTERNS.some((p) => p.test(wholePhrase) || (name !== '' && p.test(namePhrase)))) {
    c.rule = 'skip';
    return c;
  }
  const otherNameWord = firstIn(labelTokens, OTHER_NAME_WORDS);
  if (otherNameWord && labelTokens.some((t) => OTHER_NAME_TRIGGERS.has(t))) {
    return ruled('other-name', index.otherName(otherNameWord));
  }
  // Another address than the person's plain one: named by the label, or by the field's name when the label
  // names only a part of it ("City" in "Permanent Address City"), which a whole address datum cannot fill.
  const otherAddressWord = labelSet.has('address') ? firstIn(labelTokens, OTHER_ADDRESS_WORDS) : undefined;
  const nameTokens = tokensOf(namePhrase);
  const otherAddressPart =
    nameTokens.includes('address') && !labelSet.has('address') ? firstIn(nameTokens, OTHER_ADDRESS_WORDS) : undefined;
  if ((otherAddressWord || otherAddressPart) && plainAddressInCall()) {
    return ruled('other-address', otherAddressWord ? index.firstWithTokens('address', otherAddressWord) : undefined);
  }
  if (ADDRESS_LINE_2.test(labelPhrase) && !NOT_ADDRESS_LINE_2.test(labelPhrase)) {
    return ruled('address-line-2', index.addressLine2());
  }
  if (FREE_TEXT_TOPIC.test(labelPhrase) || own.includes('?') || FREE_TEXT_ASK.test(labelPhrase)) {
    return ruled('free-text', index.freeText(labelTokens, labelPhrase));
  }
  c.handled = false;
  const nativeWord = labelSet.has('name') ? firstIn(labelTokens, NATIVE_SCRIPT_WORDS) : undefined;
  if (nativeWord) {
    ruled('native-script-name', index.firstWithTokens('name', nativeWord));
    return c;
  }
  let best = bestConcept(conceptTokens(labelPhrase), [undefined, 0]);
  if (own !== label) {
    // The heading just above may name the field's own datum better ("Physical address. Street number and
    // name."), but a heading that names a whole (an address) never turns one part of it into the whole.
    const pairPhrase = phraseForm(`${sentences[1] ?? ''} ${own}`);
    const pair = bestConcept(conceptTokens(pairPhrase), [undefined, 0]);
    if (pair[1] > best[1] && pair[0] !== undefined && !COMPOSITE_BY_KEY.has(pair[0])) {
      best = pair;
      c.ownPhrase = pairPhrase;
    }
    if (best[1] < ACCEPT) {
      best = bestConcept(conceptTokens(wholePhrase), [undefined, 0]);
      c.ownPhrase = wholePhrase;
    }
  }
  const fromLabel = best[1] >= ACCEPT;
  if (!fromLabel && name !== '') best = bestConcept(conceptTokens(namePhrase), best);
  if (best[1] >= ACCEPT) c.concept = best[0];
  if (
    fromLabel &&
    c.concept !== undefined &&
    name !== '' &&
    namePhrase !== labelPhrase &&
    namesAnotherPart(c.concept, labelSet, namePhrase)
  ) {
    c.partsDisagree = true;
  }
  c.heading = tokensOf(phraseForm(sentences[1] ?? ''));
  return c;
}

// Parts of one datum a label and a field name can disagree on.
const PART_FAMILIES: readonly ReadonlySet<ConceptKey>[] = [
  new Set<ConceptKey>(['street1', 'street2', 'city', 'state', 'zip', 'country']),
  new Set<ConceptKey>(['given', 'middle', 'family']),
];

/**
 * Whether the field's name asks for another part of the same datum than its label does ("Applicant Address
 * Country" whose tooltip says "City"), neither text naming the other's part too.
 */
function namesAnotherPart(concept: ConceptKey, labelTokens: ReadonlySet<string>, namePhrase: string): boolean {
  const nameTokens = conceptTokens(namePhrase);
  const [byName, score] = bestConcept(nameTokens, [undefined, 0]);
  if (byName === undefined || byName === concept || score < ACCEPT) return false;
  if (!PART_FAMILIES.some((family) => family.has(concept) && family.has(byName))) return false;
  const synonymsOf = (key: ConceptKey) => CANDIDATES.find(([k]) => k === key)?.[1] ?? [];
  return (
    scorePrepared(nameTokens, synonymsOf(concept)) < ACCEPT && scorePrepared(labelTokens, synonymsOf(byName)) < ACCEPT
  );
}

function isPlainAddressLabel(target: FieldTarget | null | undefined): boolean {
  const tokens = tokensOf(phraseForm(text(target?.label)));
  return tokens.includes('address') && !tokens.some((t) => OTHER_ADDRESS_WORDS.has(t));
}

function nonEmpty(v: string | undefined): string | undefined {
  return v === undefined || v === '' ? undefined : v;
}

function finish(c: Classified, value: string | undefined): string | undefined {
  const v = nonEmpty(value);
  if (v === undefined) return undefined;
  return c.concept && NAME_CONCEPTS.has(c.concept) && c.wantsInitial ? nonEmpty(initialOf(v)) : v;
}

// Where a value came from: a rule's or the exact slug's data point (with its key), an education record, or
// a concept.
type Source = { kind: 'key'; key: string } | { kind: 'education' } | { kind: 'concept' };

function valueOf(
  c: Classified,
  index: ProfileIndex,
  claimed: ReadonlySet<ConceptKey>,
  ownMobile: boolean,
): [string | undefined, MatcherRule | undefined, Source | undefined] {
  const ruled = nonEmpty(c.ruleValue);
  if (ruled !== undefined) return [ruled, c.rule, { kind: 'key', key: c.ruleKey ?? '' }];
  if (c.handled) return [undefined, c.rule, undefined];

  const bySlug =
    index.slugs.get(keyFromLabel(c.ownLabel)) ?? (c.name !== '' ? index.slugs.get(keyFromLabel(c.name)) : undefined);
  const slug = nonEmpty(bySlug?.value);
  if (slug !== undefined) return [finish(c, slug), c.rule, { kind: 'key', key: bySlug?.key ?? '' }];

  const edu = index.educationValue(c.educationSet, c.label, c.name);
  if (edu !== undefined) return [edu, c.rule, { kind: 'education' }];
  if (index.education.length > 0 && index.educationScore(c.educationSet)[1] >= ACCEPT)
    return [undefined, c.rule ?? 'education', undefined];

  if (c.concept === undefined || c.rule !== undefined) return [undefined, c.rule, undefined];
  const concept: Source = { kind: 'concept' };
  const composite = COMPOSITE_BY_KEY.get(c.concept);
  if (composite) {
    const preferred = composite.preferred ? nonEmpty(index.concepts.get(composite.preferred)) : undefined;
    if (preferred !== undefined) return [finish(c, preferred), undefined, concept];
    const parts = composite.members
      .filter((m) => !claimed.has(m))
      .map((m) => index.derived(m))
      .filter((v): v is string => v !== undefined && v !== '');
    if (parts.length > 0) return [finish(c, parts.join(composite.separator)), undefined, concept];
    return [finish(c, composite.fallback ? index.concepts.get(composite.fallback) : undefined), undefined, concept];
  }
  return [finish(c, index.derived(c.concept as AtomKey, ownMobile)), undefined, concept];
}

const PASSPORT_DATES: ReadonlySet<ConceptKey> = new Set<ConceptKey>(['passport_expiry', 'passport_issue']);
const PLACE_CONCEPTS: ReadonlySet<ConceptKey> = new Set<ConceptKey>([
  'street1',
  'street2',
  'city',
  'state',
  'zip',
  'country',
  'address',
]);

// Concepts that are themselves about another party: a field about that party may take them.
const ABOUT_OTHERS: ReadonlySet<ConceptKey> = new Set<ConceptKey>([
  'dependent_name',
  'dependent_dob',
  'dependent_age',
  'organization',
]);

const WORK_PLACE_WORDS: ReadonlySet<string> = new Set(['work', 'office']);
const CONTACT_CONCEPTS: ReadonlySet<ConceptKey> = new Set<ConceptKey>(['phone', 'cellphone', 'homephone', 'email']);

// The words each concept's own synonyms use, and the code words its values answer besides.
const CONCEPT_WORDS: ReadonlyMap<ConceptKey, ReadonlySet<string>> = (() => {
  const extra: Partial<Record<ConceptKey, readonly string[]>> = {
    street1: ['number', 'no'],
    street2: ['number', 'no'],
    state: ['code'],
    country: ['code'],
    email: ['id'],
    // one's sex is the one recorded at birth
    gender: ['birth', 'born'],
  };
  // "No." is short for number.
  const withNumber = (words: Set<string>) => {
    if (words.has('number') || words.has('no')) words.add('number').add('no');
    return words;
  };
  return new Map(
    CANDIDATES.map(
      ([key, synonyms]) => [key, withNumber(new Set([...synonyms.flat(), ...(extra[key] ?? [])]))] as const,
    ),
  );
})();

/**
 * Why a value must not go into the field, when it must not: the person's own data goes only where the field
 * asks for that datum of this person.
 */
function veto(c: Classified, value: string, source: Source, index: ProfileIndex): MatcherRule | undefined {
  const keptFor = (test: (key: string) => boolean) => source.kind === 'key' && test(source.key);
  if (c.otherParty) {
    const allowed =
      source.kind === 'concept' ? c.concept !== undefined && ABOUT_OTHERS.has(c.concept) : keptFor(namesOtherParty);
    if (!allowed) return 'other-party';
  }
  // A phone or e-mail of a place of work is another one than the person's own, as a work address is.
  const place = firstIn([...c.labelTokens, ...tokensOf(phraseForm(c.name))], WORK_PLACE_WORDS);
  if (
    place !== undefined &&
    c.concept !== undefined &&
    CONTACT_CONCEPTS.has(c.concept) &&
    !keptFor((k) => tokensOf(phraseForm(k)).includes(place))
  ) {
    return 'other-party';
  }
  if (c.ofThing && source.kind !== 'key') return 'other-party';
  if (c.partsDisagree) return 'unclear';
  // A passport of a country the person's passport is not from, or a passport card the profile keeps nothing of.
  if (c.passportAsked !== undefined && c.passportAsked !== index.passportCountry()) return 'other-party';
  if (c.passportCard && !keptFor((k) => tokensOf(phraseForm(k)).includes('card'))) return 'other-party';
  // "Valid until" or "Date of issue" is the passport's only where the field says it is about the passport.
  if (
    c.concept !== undefined &&
    PASSPORT_DATES.has(c.concept) &&
    !c.context.has('passport') &&
    !keptFor((k) => tokensOf(phraseForm(k)).includes('passport'))
  ) {
    return 'unclear';
  }
  // A place under the heading of another event ("Port of Entry. City and State") is that event's.
  if (c.concept !== undefined && PLACE_CONCEPTS.has(c.concept) && c.heading.some((t) => EVENT_WORDS.has(t)))
    return 'code';
  if (asksForCountOrAmount(c.label) && !keptFor(asksForCountOrAmount)) return 'count';
  if (source.kind === 'concept' && c.concept !== undefined) {
    const own = CONCEPT_WORDS.get(c.concept);
    if (tokensOf(c.ownPhrase).some((t) => QUALIFIER_WORDS.has(t) && !own?.has(t) && !c.alternatives.has(t)))
      return 'code';
  }
  if (
    c.rule === 'address-line-2' &&
    tokensOf(c.labelPhrase).some((t) => QUALIFIER_WORDS.has(t) && !CONCEPT_WORDS.get('street2')?.has(t))
  ) {
    return 'code';
  }
  const digits = digitsAsked(c.label);
  if (digits !== undefined && !fitsDigits(value, digits)) return 'kind';
  if (asksForWholeDate(c.label) && !isWholeDate(value)) return 'kind';
  return undefined;
}

/** A date in the layout the field's label, else its printed caption, shows; any other value as it is. */
function inFieldLayout(c: Classified, value: string): string {
  const layout = dateLayoutOf(c.label) ?? dateLayoutOf(c.caption);
  if (layout === undefined) return value;
  const written = inDateLayout(value, layout);
  // A box of fewer characters (a comb of eight cells) takes the date without its separators.
  if (c.maxLength > 0 && written.length > c.maxLength) return inDateLayout(value, { ...layout, separator: '' });
  return written;
}

// "Provide this only if different than mailing address", "if residence is different from …".
const IF_DIFFERENT = /\bif ([a-z]+ ){0,3}(is |are )?different\b|\bif not the same\b/;
const OF_ADDRESS = /\b(address|addresses|residence|residential|mailing|above)\b/;

/** Whether one sentence of the text says that what follows is to be given only if an address differs. */
function onlyIfDifferent(text: string): boolean {
  return text
    .split(/(?<=[.!?])\s+|\s+—\s+|\n+/)
    .map(phraseForm)
    .some((p) => IF_DIFFERENT.test(p) && OF_ADDRESS.test(p));
}

/** The nearest heading above a text's own words that names an address ("Physical Address."), in phrase form. */
function addressHeading(text: string): string | undefined {
  for (const sentence of sentencesLastFirst(text).slice(1)) {
    const phrase = phraseForm(sentence);
    const tokens = tokensOf(phrase);
    if (tokens.includes('address') && tokens.length <= 6 && !IF_DIFFERENT.test(phrase)) return phrase;
  }
  return undefined;
}

const headingOf = (t: FieldTarget | null | undefined) =>
  addressHeading(text(t?.label)) ?? addressHeading(text(t?.section));

// The words by which a form tells apart the alternatives of a datum for addresses of different countries.
const ALTERNATIVE_WORDS: ReadonlyMap<ConceptKey, ReadonlySet<string>> = new Map([
  ['state', new Set(['state', 'province', 'region'])],
  ['zip', new Set(['zip', 'postal', 'postcode', 'pincode'])],
]);

/** What a form's fields together say about each of them. */
interface FormFacts {
  /** Headings of address blocks to be given only if that address differs from another one. */
  conditional: Set<string>;
  /** Per datum with alternatives (a state or a province), the words of it the form's fields use. */
  words: Map<ConceptKey, Set<string>>;
}

const formFacts = new WeakMap<readonly unknown[], FormFacts>();

function factsOf(form: readonly (FieldTarget | null | undefined)[]): FormFacts {
  const known = formFacts.get(form);
  if (known !== undefined) return known;
  const facts: FormFacts = {
    conditional: new Set(),
    words: new Map([...ALTERNATIVE_WORDS.keys()].map((k) => [k, new Set<string>()])),
  };
  for (const t of form) {
    const texts = [text(t?.label), text(t?.section)];
    if (texts.some(onlyIfDifferent)) {
      const heading = headingOf(t);
      if (heading !== undefined) facts.conditional.add(heading);
    }
    const own = tokensOf(phraseForm(sentencesLastFirst(text(t?.label))[0] ?? ''));
    for (const [key, words] of ALTERNATIVE_WORDS) for (const w of own) if (words.has(w)) facts.words.get(key)?.add(w);
  }
  formFacts.set(form, facts);
  return facts;
}

/**
 * Why a part of the person's address must not go into the field, when it must not: its block is to be given
 * only if that address differs from the one given (the person's profile holding just one), or the field is the
 * alternative of another one the form asks for ("Province" beside "State" where the person has a state).
 */
function notThisAddress(
  c: Classified,
  target: FieldTarget | null | undefined,
  facts: FormFacts,
  index: ProfileIndex,
): boolean {
  const part = (c.concept !== undefined && PLACE_CONCEPTS.has(c.concept)) || c.rule === 'address-line-2';
  if (!part) return false;
  const own = [c.label, text(target?.section), c.caption].some(onlyIfDifferent);
  const heading = headingOf(target);
  if ((own || (heading !== undefined && facts.conditional.has(heading))) && !index.hasSecondAddress()) return true;
  const words = c.concept === undefined ? undefined : ALTERNATIVE_WORDS.get(c.concept);
  if (words === undefined || c.concept === undefined) return false;
  const keyWords = tokensOf(index.conceptKeys.get(c.concept as AtomKey) ?? '').filter((w) => words.has(w));
  const fieldWords = tokensOf(c.ownPhrase).filter((w) => words.has(w));
  const formWords = facts.words.get(c.concept) ?? new Set<string>();
  return (
    fieldWords.length > 0 && !fieldWords.some((w) => keyWords.includes(w)) && keyWords.some((w) => formWords.has(w))
  );
}

/**
 * Per target, in target order: the value, the recognised concept and the rule that decided it, if any. `form`,
 * when given, holds all the fields of the form the targets are from (they among them): what they say together
 * (an address block to be given only if different, a state asked besides a province) is read from it.
 */
export function matchFieldDecisions(
  values: ProfileValues | null | undefined,
  targets: readonly (FieldTarget | null | undefined)[],
  form?: readonly (FieldTarget | null | undefined)[],
): FieldDecision[] {
  if (!Array.isArray(targets)) return [];
  const index = indexOf(values, new Date());
  let plainAddress: boolean | undefined;
  const plainAddressInCall = () => (plainAddress ??= targets.some(isPlainAddressLabel));
  const classified = targets.map((t) => classify(t, index, plainAddressInCall));
  const facts = factsOf(Array.isArray(form) ? form : targets);
  const claimed = new Set<ConceptKey>();
  for (const c of classified) if (c.concept && !COMPOSITE_BY_KEY.has(c.concept)) claimed.add(c.concept);
  // A mobile of someone else's leaves the person's own phone to the mobile.
  const ownMobile = classified.some((c) => c.concept === 'cellphone' && !c.otherParty && !c.ofThing);
  return classified.map((c, i) => {
    if (notThisAddress(c, targets[i], facts, index))
      return { value: undefined, concept: c.concept, rule: 'other-address' };
    const [value, rule, source] = valueOf(c, index, claimed, ownMobile);
    const vetoed = value !== undefined && source !== undefined ? veto(c, value, source, index) : undefined;
    if (vetoed !== undefined) return { value: undefined, concept: c.concept, rule: vetoed };
    // Said even when the profile had nothing to give, so that a caller's fallback stays out too.
    const aboutOther = (c.otherParty && !(c.concept !== undefined && ABOUT_OTHERS.has(c.concept))) || c.ofThing;
    if (value === undefined && rule === undefined && aboutOther)
      return { value: undefined, concept: c.concept, rule: 'other-party' };
    return { value: value === undefined ? undefined : inFieldLayout(c, value), concept: c.concept, rule };
  });
}

/** One value per target, in target order; undefined where nothing fits. Never throws. */
export function matchFieldValues(
  values: ProfileValues | null | undefined,
  targets: readonly (FieldTarget | null | undefined)[],
): Array<string | undefined> {
  return matchFieldDecisions(values, targets).map((d) => d.value);
}

/** The signature of `matchFieldValues`, for modules that take the matcher as an argument. */
export type Matcher = typeof matchFieldValues;

// Which concepts each key of the PDF engine's name fallback may serve.
const FALLBACK_FAMILIES: Readonly<Record<string, readonly ConceptKey[]>> = {
  full_name: ['given', 'middle', 'family', 'givenmiddle', 'full'],
  date_of_birth: ['dob'],
  nationality: ['nationality', 'country'],
  passport_no: ['passport'],
  phone: ['phone', 'cellphone', 'homephone'],
  address: ['address', 'street1'],
};

/**
 * Whether a caller's fallback may put profile key `key` into a field the matcher left empty: never into a field
 * a rule decided; otherwise only when the matcher recognised no concept, or one of the key's family. A fallback
 * that found the field name itself as a profile key (`byExactKey`) is not held to the family.
 */
export function fallbackAgrees(decision: FieldDecision, key: string, byExactKey = false): boolean {
  if (decision.rule !== undefined) return false;
  if (byExactKey || decision.concept === undefined) return true;
  return (
    Object.prototype.hasOwnProperty.call(FALLBACK_FAMILIES, key) &&
    (FALLBACK_FAMILIES[key] ?? []).includes(decision.concept)
  );
}
