import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  fallbackAgrees,
  matchFieldDecisions,
  matchFieldValues,
  phraseForm,
  synonymScore,
  type FieldDecision,
  type FieldTarget,
} from './matcher';

type Profile = Record<string, string>;

/** One call with every label as a target; the values in target order. */
function fill(profile: Profile | Map<string, string>, ...labels: Array<string | FieldTarget>) {
  return matchFieldValues(
    profile,
    labels.map((l) => (typeof l === 'string' ? { label: l } : l)),
  );
}
/** The value of one label matched alone. */
function one(profile: Profile, target: string | FieldTarget) {
  return fill(profile, target)[0];
}

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(new Date(2026, 2, 15, 12, 0, 0)); // 15 March 2026, local time
});
afterEach(() => {
  vi.useRealTimers();
});

describe('phraseForm', () => {
  it.each([
    ['firstName', 'first name'],
    ['address1', 'address 1'],
    ['12th', '12th'],
    ['DOB_Field2X', 'dob field 2 x'],
    ['  Müller—Straße  ', 'm ller stra e'],
    ["Today's date", 'today s date'],
    ['XMLHttp', 'xmlhttp'], // only lower/digit → upper is split
    ['\uD800lone', 'lone'],
    ['', ''],
  ])('%j → %j', (text, phrase) => {
    expect(phraseForm(text)).toBe(phrase);
  });
});

describe('synonymScore at the 1.5 edge', () => {
  it.each([
    ['Given', ['given name', 'given'], 1.6], // one word fully present
    ['first name', ['first name'], 3.2],
    ['date of birth', ['date of birth'], 4.8],
    ['of birth', ['date of birth'], 4 / 3], // two of three: refused
    ['expiry date driving', ['driving licence expiry date'], 2.25], // three of four: accepted
    ['mobile', ['mobile number'], 0.5],
    ['', ['name'], 0],
    ['name', [], 0],
  ])('%j against %j scores %d', (text, synonyms, score) => {
    expect(synonymScore(text, synonyms)).toBeCloseTo(score, 10);
  });

  it('refuses a concept at two of three tokens', () => {
    const p = { ssn: '123-45-6789', spouse_name: 'Bob' };
    expect(one(p, 'Insurance number')).toBeUndefined(); // "social insurance number": 2 of 3
    expect(one(p, 'Name of the dependent')).toBe('Bob'); // "name of dependent": 3 of 3
    expect(one({ ssn: 'X' }, 'Social insurance no')).toBeUndefined(); // "social insurance number" 2 of 3, "ssn" none
  });
});

describe('concept choice', () => {
  it.each([
    ['Mobile phone number', { cell_phone: 'C', phone: 'P' }, 'C'], // 3.2 each; cellphone comes first
    ['Telephone', { cell_phone: 'C', home_phone: 'H' }, 'C'],
    ['Telephone', { home_phone: 'H' }, 'H'],
    ['Phone', { cell_phone: 'C', phone: 'P' }, 'P'], // exact slug before the concept
    ['Phone', { cell_phone: 'C' }, 'C'],
    ['Place of birth', { date_of_birth: '05/17/1990', place_of_birth: 'Pune' }, 'Pune'],
    ['Place of birth', { date_of_birth: '05/17/1990' }, undefined],
    ['Nationality', { country: 'India' }, 'India'],
    ['Passport expiry', { expiry_date: '01/01/2030' }, '01/01/2030'],
    ['Native language', { native_language: 'hi' }, 'hi'], // exact slug only
    ['Date of last tetanus injection', { last_name: 'Sharma' }, undefined], // the most recent one
    ['First visit', { first_name: 'Priya' }, undefined],
    ['Last school attended', { last_name: 'Sharma' }, undefined],
    ['Title', { salutation: 'Ms' }, undefined], // a job's or a paper's as often
    ['Title (Mr/Mrs/Ms)', { salutation: 'Ms' }, 'Ms'],
  ])('%j with %j → %j', (label, profile, value) => {
    expect(one(profile, label)).toBe(value);
  });

  it('tries the name when the label scores below 1.5, and only then', () => {
    const p = { email_address: 'a@b.c', full_name: 'Ada Lovelace' };
    expect(one(p, { label: 'Box 7', name: 'applicantEmail' })).toBe('a@b.c');
    expect(one(p, { label: 'Name', name: 'emailAddress' })).toBe('Ada Lovelace');
    expect(matchFieldDecisions(p, [{ label: '', name: 'fullName' }])[0]?.concept).toBe('full');
  });

  it('derives a first or last name from the full name, never a middle one', () => {
    const p = { full_name: 'Ada Mary Lovelace' };
    expect(fill(p, 'First name')).toEqual(['Ada']);
    expect(fill(p, 'Last name')).toEqual(['Lovelace']);
    expect(fill(p, 'Middle name')).toEqual([undefined]);
  });
});

describe('claimed atoms and composites', () => {
  const person = { first_name: 'Ada', middle_name: 'Mary', last_name: 'Lovelace' };
  const home = {
    address_1: '12 Main St',
    address_2: 'Flat 3',
    city: 'Pune',
    state: 'MH',
    zip: '411001',
    country: 'India',
  };

  it.each([
    [
      'Name beside first and last name, with a full name',
      { ...person, full_name: 'Ada M. Lovelace' },
      ['Name', 'First name', 'Last name'],
      ['Ada M. Lovelace', 'Ada', 'Lovelace'],
    ],
    [
      'Name beside first and last name, without one',
      person,
      ['Name', 'First name', 'Last name'],
      ['Mary', 'Ada', 'Lovelace'],
    ],
    ['Name alone, without a full name', person, ['Name'], ['Ada Mary Lovelace']],
    [
      'Address beside city, state and ZIP',
      home,
      ['Address', 'City', 'State', 'ZIP'],
      ['12 Main St, Flat 3, India', 'Pune', 'MH', '411001'],
    ],
    ['Address alone', home, ['Address'], ['12 Main St, Flat 3, Pune, MH, 411001, India']],
    [
      'a telephone beside a mobile takes the other number',
      { cell_phone: 'C', phone: 'P' },
      ['Telephone no.', 'Mobile no.'],
      ['P', 'C'],
    ],
    [
      "a telephone beside someone else's mobile keeps the mobile",
      { cell_phone: 'C', phone: 'P' },
      ['Telephone no.', "Spouse's mobile no."],
      ['C', undefined],
    ],
    ['given and middle names', person, ['First and middle names'], ['Ada Mary']],
    [
      'given and middle names, both claimed: the given value',
      person,
      ['First and middle names', 'First name', 'Middle name'],
      ['Ada', 'Ada', 'Mary'],
    ],
    [
      'given and middle names, both claimed, no given value',
      { middle_name: 'Mary', full_name: 'Ada Lovelace' },
      ['First and middle names', 'First name', 'Middle name'],
      [undefined, 'Ada', 'Mary'],
    ],
  ])('%s', (_what, profile, labels, values) => {
    expect(fill(profile, ...labels)).toEqual(values);
  });

  it('claims only within one call', () => {
    expect(fill(person, 'Name', 'First name')).toEqual(['Mary Lovelace', 'Ada']);
    expect([one(person, 'Name'), one(person, 'First name')]).toEqual(['Ada Mary Lovelace', 'Ada']);
  });
});

describe('first-pass rules', () => {
  const p = {
    full_name: 'Ada Lovelace',
    maiden_name: 'Byron',
    alias_used: 'AL',
    address_1: '12 Main St',
    city: 'Pune',
    mailing_address: 'PO Box 9',
    hindi_name: 'अडा',
    apartment: 'Flat 3',
    passport_no: 'P123',
    visa_refused: 'No',
  };
  it.each<[string, Array<string | FieldTarget>, Array<string | undefined>, FieldDecision['rule']]>([
    ['office use', ['For office use only — name'], [undefined], 'skip'],
    ['received by', ['Received by (name)'], [undefined], 'skip'],
    ['check digit by label', ['Passport check digit'], [undefined], 'skip'],
    ['check digit by name', [{ label: 'Passport number', name: 'checkDigit' }], [undefined], 'skip'],
    ['a follow-up to a yes-or-no question', ['If YES, give details (country):'], [undefined], 'skip'],
    ['maiden name', ['Maiden name'], ['Byron'], 'other-name'],
    ['previous name without a key', ['Previous name'], [undefined], 'other-name'],
    ['alias', ['Alias'], ['AL'], 'other-name'],
    ['address line 2', ['Apartment / Suite'], ['Flat 3'], 'address-line-2'],
    ['free-text question', ['Have you ever been refused a visa?'], ['No'], 'free-text'],
    ['free-text question without a key', ['Do you hold another nationality'], [undefined], 'free-text'],
    ['a question that a key answers', ['Do you hold another passport'], ['P123'], 'free-text'], // passport_no: its one long word occurs
    [
      'mailing beside a plain address',
      ['Address', 'Mailing address'],
      ['12 Main St, Flat 3, Pune', 'PO Box 9'],
      'other-address',
    ],
    ['native-script name', ['Name in Hindi'], ['अडा'], 'native-script-name'],
  ])('%s', (_what, targets, values, rule) => {
    const targetsOf = targets.map((t) => (typeof t === 'string' ? { label: t } : t));
    const decisions = matchFieldDecisions(p, targetsOf);
    expect(decisions.map((d) => d.value)).toEqual(values);
    expect(decisions[decisions.length - 1]?.rule).toBe(rule);
  });

  it('leaves a second address line to the concepts when the label also names city, state or phone', () => {
    expect(one({ apartment: 'Flat 3', state: 'MH' }, 'Unit / State or province')).toBe('MH');
    expect(one({ apartment: 'Flat 3', state: 'MH' }, 'Unit / Suite')).toBe('Flat 3');
  });

  it('fills an other address alone on a form with the home address', () => {
    const home = { address_1: '12 Main St', city: 'Pune' };
    expect(one(home, 'Mailing address')).toBe('12 Main St, Pune');
    expect(fill(home, 'Address', 'Mailing address')).toEqual(['12 Main St, Pune', undefined]);
  });

  it('gives a native-script name field no Latin name, but an exact slug or nothing', () => {
    expect(one({ full_name: 'Ada Lovelace' }, 'Name in Hindi')).toBeUndefined();
    expect(one({ full_name: 'Ada Lovelace', name_in_hindi: 'अडा' }, 'Name in Hindi')).toBe('अडा');
  });

  it('answers a question only from a key whose long words all occur in it', () => {
    const q = 'Have you ever been refused a visa?';
    expect(one({ refused_visa_before: 'No' }, q)).toBeUndefined(); // "before" is not in the question
    expect(one({ visa: 'x' }, q)).toBeUndefined(); // one short word takes no part
    expect(one({ beenrefused: 'Yes' }, q)).toBe('Yes'); // inside the label without spaces
    expect(one({ visa_refused: 'A', refused_visa_ever: 'B' }, q)).toBe('B'); // most words wins
  });
});

describe('education', () => {
  const bachelor = { bachelors_degree: 'B.Tech, Computer Science, IIT Delhi, 2015, 8.5/10' };
  const both = { ...bachelor, masters: 'MBA, Finance, 2018' };
  it.each<[string, Profile, string, string | undefined]>([
    ['bachelor only', bachelor, 'University', 'IIT Delhi'],
    ['bachelor only', bachelor, 'Grade', '8.5/10'],
    ['bachelor only', bachelor, 'Result', '8.5/10'],
    ['bachelor only', bachelor, 'Major', 'Computer Science'],
    ['bachelor only', bachelor, 'Year of passing', '2015'],
    ['with a master', both, 'University', undefined],
    ['with a master', both, 'Grade', undefined],
    ['with a master', both, 'Year of passing', '2018'],
    ['with a master', both, 'Bachelor grade', '8.5/10'],
    ['with a master', both, 'Degree', 'B.Tech'],
    ['bachelor only', bachelor, 'Branch', undefined], // a bank's as often
    ['bachelor only', bachelor, 'Branch of study', 'Computer Science'],
  ])('%s: %j → %j', (_what, profile, label, value) => {
    expect(one(profile, label)).toBe(value);
  });

  it('never lets an education label fall back to another concept', () => {
    const p = { ...both, company_name: 'Acme', full_name: 'Ada Lovelace' };
    const [d] = matchFieldDecisions(p, [{ label: 'Name of institution' }]);
    expect(d).toEqual({ value: undefined, concept: 'full', rule: 'education' });
    // Without education records the same label is an ordinary name field.
    expect(one({ full_name: 'Ada Lovelace' }, 'Name of institution')).toBe('Ada Lovelace');
  });

  it('looks up the education parts by the label, not by the name', () => {
    expect(one(bachelor, { label: 'Box 3', name: 'university' })).toBeUndefined();
  });
});

describe('initials', () => {
  const p = { first_name: 'ada', middle_name: ' émile ', full_name: 'Ada Lovelace', city: 'Pune' };
  it.each<[FieldTarget, string | undefined]>([
    [{ label: 'Middle initial' }, 'É'],
    [{ label: 'First name init.' }, 'A'],
    [{ label: 'First name', maxLength: 1 }, 'A'],
    [{ label: 'Name', maxLength: 1 }, 'A'],
    [{ label: 'City', maxLength: 1 }, 'Pune'], // not a name concept: never shortened
    [{ label: 'First name', maxLength: 2 }, 'ada'],
    [{ label: 'first_name', maxLength: 1 }, 'A'], // the exact slug turns into its initial too
  ])('%j → %j', (target, value) => {
    expect(one(p, target)).toBe(value);
  });

  it('gives nothing for a name without a letter', () => {
    expect(one({ first_name: '123' }, 'First initial')).toBeUndefined();
  });
});

describe('derived values', () => {
  it.each<[string, Profile, string, string | undefined]>([
    ['country code added', { mobile_number: ' 98765 43210 ', phone_country_code: '+91' }, 'Mobile', '+91 98765 43210'],
    ['number with "+" kept', { mobile_number: '+44 20 7946', phone_country_code: '+91' }, 'Mobile', '+44 20 7946'],
    ['empty number stays empty', { mobile_number: ' ', phone_country_code: '+91' }, 'Mobile', undefined],
    ['phone through the code', { home_phone: '2345', isd_code: '+1' }, 'Phone number', '+1 2345'],
    ['age, month first', { date_of_birth: '05/17/1990' }, 'Age', '35'],
    ['age on the birthday', { date_of_birth: '03/15/1990' }, 'Age', '36'],
    ['age, a day before', { date_of_birth: '03/16/1990' }, 'Age', '35'],
    ['age, year first', { date_of_birth: '1990-05-17' }, 'Age', '35'],
    ['age, year first with slashes', { date_of_birth: '1990/03/15' }, 'Age', '36'],
    ['two-digit year 31 is 1931', { date_of_birth: '01/01/31' }, 'Age', '95'],
    ['two-digit year 30 is 2030: no age', { date_of_birth: '01/01/30' }, 'Age', undefined],
    ['day first: a first number above 12 is the day', { date_of_birth: '31/01/2000' }, 'Age', '26'],
    ['day first, a day before the birthday', { date_of_birth: '16/03/1990' }, 'Age', '35'],
    ['month first where both orders fit', { date_of_birth: '04/03/2000' }, 'Age', '25'],
    ['day 32 fits neither order: no age', { date_of_birth: '02/32/2000' }, 'Age', undefined],
    ['13/13 fits neither order: no age', { date_of_birth: '13/13/1999' }, 'Age', undefined],
    ['30 February is no day: no age', { date_of_birth: '02/30/2000' }, 'Age', undefined],
    ['a year-first date that is no day: no age', { date_of_birth: '1990-13-01' }, 'Age', undefined],
    ['29 February in a leap year', { date_of_birth: '29/02/2000' }, 'Age', '26'],
    ['a year never cut in two', { date_of_birth: '05/17/19901' }, 'Age', undefined],
    ['a month never cut from a longer number', { date_of_birth: '105/17/1990' }, 'Age', undefined],
    ['the first date in the text', { date_of_birth: 'born 1990-05-17, registered 01/01/2000' }, 'Age', '35'],
    ['no date', { date_of_birth: 'unknown' }, 'Age', undefined],
    ['150 years: no age', { date_of_birth: '01/01/1876' }, 'Age', undefined],
    ['stored age wins', { age: '40', date_of_birth: '05/17/1990' }, 'Age', '40'],
    ['dependant age', { dependent_dob: '06/01/2015' }, 'Age of child', '10'],
    ["today's date", {}, "Today's date", '03/15/2026'],
    ['stored application date wins', { application_date: '01/02/2026' }, 'Date signed', '01/02/2026'],
  ])('%s', (_what, profile, label, value) => {
    expect(one(profile, label)).toBe(value);
  });
});

describe('empty and bad input', () => {
  it("fills nothing from an empty profile but today's date", () => {
    expect(fill({}, 'Name', 'Date of birth', 'Dated', 'Age', '')).toEqual([
      undefined,
      undefined,
      '03/15/2026',
      undefined,
      undefined,
    ]);
    expect(matchFieldValues(undefined, [{ label: 'Name' }])).toEqual([undefined]);
  });

  it('gives one entry per target whatever the targets hold', () => {
    const odd = [
      null,
      undefined,
      {},
      { label: '\uD800\uDC00\uDBFF' },
      { label: 'x'.repeat(100_000) + ' name' },
      { label: 'Name', maxLength: Number.NaN },
      { label: 'Name', maxLength: -Infinity },
      { label: 42 as unknown as string, name: {} as unknown as string },
      { label: '名前', name: '' },
      { label: 'Photo' },
    ];
    const profile = {
      full_name: 'Ada',
      profile_photo: 'data:image/png;base64,' + 'A'.repeat(50_000),
      date_of_birth: 'data:image/png;base64,1990-01-01',
    };
    const values = matchFieldValues(profile, odd);
    expect(values).toHaveLength(odd.length);
    expect(values[4]).toBe('Ada');
    expect(values[5]).toBe('Ada');
    expect(values[9]).toBe(profile.profile_photo);
    expect(matchFieldValues(profile, 'Name' as unknown as FieldTarget[])).toEqual([]);
  });

  it('reads a key written in another script by its exact slug only', () => {
    expect(one({ 'पूरा नाम': 'अडा' }, 'पूरा नाम')).toBe('अडा');
    expect(one({ 'पूरा नाम': 'अडा' }, 'नाम')).toBeUndefined();
  });

  it('keeps the profile order: a later key of the same phrase replaces the value, the first slug wins', () => {
    const p = new Map([
      ['first_name', 'A'],
      ['firstName', 'B'],
    ]);
    expect(matchFieldValues(p, [{ label: 'Given' }, { label: 'first-name' }])).toEqual(['B', 'A']);
  });
});

describe('decisions for a fallback', () => {
  it.each<[string, FieldTarget, string, boolean]>([
    ['date of birth into place of birth', { label: 'Place of birth' }, 'date_of_birth', false],
    ['own name into employer name', { label: 'Employer name' }, 'full_name', false],
    ['phone into home phone', { label: '', name: 'homePhone' }, 'phone', true],
    ['nationality into country', { label: 'Country' }, 'nationality', true],
    ['full address into line 2', { label: 'Address line 2' }, 'address', false],
    ['full name into maiden name', { label: 'Maiden name' }, 'full_name', false],
    ['anything into office use', { label: 'For office use', name: 'name1' }, 'full_name', false],
    ['a field with no concept', { label: 'Box 12', name: 'f1_12' }, 'passport_no', true],
    ["own address into a surgery's address", { label: 'Address of surgery' }, 'address', false],
    ["own name into a father's name", { label: "Father's name" }, 'full_name', false],
  ])('%s: %s', (_what, target, key, agrees) => {
    const [d] = matchFieldDecisions({ city: 'x' }, [target]);
    expect(fallbackAgrees(d!, key)).toBe(agrees);
  });

  it('lets the exact key through a concept but not through a rule', () => {
    const [birthplace] = matchFieldDecisions({}, [{ label: 'Place of birth' }]);
    const [office] = matchFieldDecisions({}, [{ label: 'For office use only' }]);
    expect(fallbackAgrees(birthplace!, 'place_of_birth', true)).toBe(true);
    expect(fallbackAgrees(office!, 'for_office_use_only', true)).toBe(false);
  });
});
