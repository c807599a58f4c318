import { describe, expect, it } from 'vitest';

import { matchFieldDecisions, type FieldTarget, type MatcherRule } from './matcher';

const person = {
  address_1: '742 Evergreen Terrace',
  address_2: 'Apt 5B',
  bachelors_degree: 'B.Tech, Computer Science, IIT Delhi, 2015, 8.5/10',
  cell_phone: '+1 217-555-0199',
  city: 'Springfield',
  country: 'United States',
  date_of_birth: '05/17/1990',
  first_name: 'Priya',
  full_name: 'Priya Anand Sharma',
  last_name: 'Sharma',
  state: 'IL',
  zip: '62704',
};

function decide(target: FieldTarget, profile: Record<string, string> = person) {
  const [d] = matchFieldDecisions(profile, [target]);
  return [d?.value, d?.rule] as const;
}

describe("another party, a count, a code or a kind the value is not: none of the person's own data", () => {
  it.each<[string, FieldTarget, MatcherRule]>([
    ['a parent in the label', { label: "Father's given name" }, 'other-party'],
    ['a parent in the name only', { label: 'Given Name', name: 'P1_Line13_FatherGivenName' }, 'other-party'],
    ['a heading naming another party', { label: 'City', section: 'Emergency contact' }, 'other-party'],
    [
      'a preparer in a tooltip of headings',
      { label: "Part 7. Preparer's Mailing Address. 3. B. Enter City." },
      'other-party',
    ],
    ['their qualification', { label: 'Describe their qualification(s)' }, 'other-party'],
    ['a previous address', { label: 'Previous Physical Address. Enter the City or Town.' }, 'other-party'],
    ['a work phone', { label: 'WORK', name: 'Telephone_Work' }, 'other-party'],
    ['a count', { label: 'Other Unit Type 1 Number of Rooms' }, 'count'],
    ['a count with an age in it', { label: 'Number of Pediatric Beds (age <21)' }, 'count'],
    ['a code of something else', { label: 'State/Territory-assigned Unique ID (if applicable)' }, 'code'],
    ['a kind of something else', { label: 'Other Unit Type 1 (specify)' }, 'code'],
    ['a country of birth is not the country', { label: 'Country of birth' }, 'code'],
    ['a name in a nine-digit box', { label: 'Registration number. First 9 digits.' }, 'kind'],
    ['a phone longer than the digits asked', { label: '6. Certification. Telephone number. 10 digits.' }, 'kind'],
    ['a year where a whole date is asked', { label: 'Year of passing (DD/MM/YYYY)' }, 'kind'],
    ['a name extension is a suffix of the name', { label: 'NAME EXTENSION (JR., SR)' }, 'code'],
    ['a suffix, the name only in the field name', { label: 'SUFFIx', name: 'Name_Suffix' }, 'code'],
    ["a medicine's name is a thing's", { label: 'Name of medicine:' }, 'other-party'],
    ["a surgery's address is a thing's", { label: 'Address of surgery:' }, 'other-party'],
    ["another party's datum the profile has not", { label: "Spouse's occupation" }, 'other-party'],
  ])('%s', (_what, target, rule) => {
    expect(decide(target)).toEqual([undefined, rule]);
  });

  it.each<[string, FieldTarget, Record<string, string>, string]>([
    ['a data point kept for that party', { label: 'Spouse name' }, { spouse_name: 'Ravi Sharma' }, 'Ravi Sharma'],
    ['a concept about that party', { label: 'Emergency contact name' }, { emergency_contact_name: 'Meera' }, 'Meera'],
    ["the employer's name is the person's own datum", { label: 'Employer' }, { company: 'Acme' }, 'Acme'],
    [
      'the own sentence of a tooltip of headings',
      { label: 'Part 1. About You. Your Full Name. NOTE: Issued in this name. 3. A. Enter Family Name (Last Name).' },
      person,
      'Sharma',
    ],
    [
      'a part of an address under the address heading',
      { label: 'Part 1. Mailing Address. 6. I. Enter Country.' },
      person,
      'United States',
    ],
    [
      'the heading above names the datum',
      { label: 'Present Physical Address. Enter the Street Number and Name.' },
      person,
      '742 Evergreen Terrace',
    ],
    [
      'a phone that fits the digits asked',
      { label: 'Telephone number. 10 digits.' },
      { phone: '217-555-0199' },
      '217-555-0199',
    ],
    ['an apartment number', { label: 'Apt. number' }, person, 'Apt 5B'],
    [
      'a work phone kept as such',
      { label: 'Work phone' },
      { work_phone: '+1 217-555-0100', cell_phone: '+1 217-555-0199' },
      '+1 217-555-0100',
    ],
    ['a city of birth', { label: 'City of birth' }, { place_of_birth: 'Jaipur' }, 'Jaipur'],
    ['"No." for number', { label: '20. MOBILE NO.' }, person, '+1 217-555-0199'],
    ['one of the documents offered', { label: 'ID/License/Passport No.:' }, { passport_no: 'K1234567' }, 'K1234567'],
    ['the sex recorded at birth', { label: 'SEX AT BIRTH' }, { gender: 'F' }, 'F'],
    ["the applicant's own name", { label: 'Name of the applicant' }, person, 'Priya Anand Sharma'],
    ["a thing's name kept as such", { label: 'Name of medicine' }, { name_of_medicine: 'Calpol' }, 'Calpol'],
  ])('still filled: %s', (_what, target, profile, value) => {
    expect(decide(target, profile)[0]).toBe(value);
  });

  it.each<[string, FieldTarget, string]>([
    ['the label', { label: 'Date of birth (DD/MM/YYYY)' }, '17/05/1990'],
    ['the printed caption', { label: 'Date of birth', caption: 'Date of birth (YYYY-MM-DD)' }, '1990-05-17'],
    [
      'a comb of eight cells',
      { label: 'Birth date. Year 4 digits. Month 2 digits. Day 2 digits.', maxLength: 8 },
      '19900517',
    ],
    ['neither', { label: 'Date of birth', section: 'Part 1 (DD/MM/YYYY)' }, '05/17/1990'],
  ])('a date in the layout %s shows', (_where, target, value) => {
    expect(decide(target)[0]).toBe(value);
  });
});

describe("a datum of another document, event or address than the person's", () => {
  const traveller = { ...person, nationality: 'Indian', passport_no: 'K1234567', expiry_date: '06/30/2031' };
  it.each<[string, FieldTarget, Record<string, string>, string | undefined, MatcherRule | undefined]>([
    [
      'a city by the tooltip, a country by the name',
      { label: 'City', name: 'Applicant Address Country' },
      person,
      undefined,
      'unclear',
    ],
    ['a city by both', { label: 'City', name: 'Applicant Address CIty' }, person, 'Springfield', undefined],
    [
      'a street by the tooltip, a name word in the name',
      { label: 'Present Physical Address. Enter the Street Number and Name.', name: 'S2B_StreetNumberName' },
      person,
      '742 Evergreen Terrace',
      undefined,
    ],
    [
      "a licence's validity",
      { label: 'Valid Until', section: 'LICENSE (if applicable)' },
      traveller,
      undefined,
      'unclear',
    ],
    [
      'a date of issue of no named document',
      { label: 'Date of issue' },
      { passport_issue_date: '07/01/2021' },
      undefined,
      'unclear',
    ],
    [
      "the passport's validity",
      { label: 'Valid until', section: 'Passport details' },
      traveller,
      '06/30/2031',
      undefined,
    ],
    ['a passport expiry', { label: 'Passport Expiry Date' }, traveller, '06/30/2031', undefined],
    [
      "a passport of another country than the person's",
      { label: 'Most recent U.S. passport book number' },
      traveller,
      undefined,
      'other-party',
    ],
    [
      'the name on such a passport',
      { label: 'Name as printed on your most recent U.S. passport' },
      traveller,
      undefined,
      'other-party',
    ],
    [
      'a passport card the profile keeps nothing of',
      { label: 'Name as printed on your most recent passport card' },
      traveller,
      undefined,
      'other-party',
    ],
    ["a passport of the person's country", { label: 'Indian passport number' }, traveller, 'K1234567', undefined],
    [
      'a passport of the country the passport is kept as from',
      { label: 'U.S. passport number' },
      { ...traveller, passport_issuing_country: 'USA' },
      'K1234567',
      undefined,
    ],
    [
      'a port of entry',
      { label: 'Port of Entry where admitted to the United States. Enter City or Town and State.' },
      person,
      undefined,
      'code',
    ],
    ['a place of issue', { label: 'Place of Issue. City.' }, person, undefined, 'code'],
    [
      'a city under the address heading',
      { label: 'Mailing Address. Enter City or Town.' },
      person,
      'Springfield',
      undefined,
    ],
  ])('%s', (_what, target, profile, value, rule) => {
    expect(decide(target, profile)).toEqual([value, rule]);
  });

  const values = (profile: Record<string, string>, targets: FieldTarget[], form?: FieldTarget[]) =>
    matchFieldDecisions(profile, targets, form).map((d) => d.value);

  it.each<[string, FieldTarget[], Record<string, string>, Array<string | undefined>]>([
    [
      'a block to give only if different',
      [
        { label: 'Mailing Address. Enter City.' },
        { label: 'Physical Address. Provide this only if different than mailing address. Enter Street.' },
        { label: 'Physical Address. Enter City.' },
      ],
      person,
      ['Springfield', undefined, undefined],
    ],
    [
      'a block to give if different from the one above',
      [{ label: 'Home address. City.' }, { label: 'Mailing address (if different from above). City.' }],
      person,
      ['Springfield', undefined],
    ],
    [
      'a note that another datum may differ',
      [{ label: 'Current Address. If your name is different from your ID, attach proof. Enter City.' }],
      person,
      ['Springfield'],
    ],
    [
      'a permanent address named only by the field names, beside a plain address',
      [
        { label: 'Address Line 2' },
        { label: 'City', name: 'Permanent Address City' },
        { label: 'Permanent Address Apartment/Unit' },
      ],
      person,
      ['Apt 5B', undefined, undefined],
    ],
    [
      'a state and a ZIP code where the form offers a province and a postal code too',
      [{ label: 'State' }, { label: 'Province' }, { label: 'ZIP Code' }, { label: 'Postal Code' }],
      person,
      ['IL', undefined, '62704', undefined],
    ],
    [
      'a province and a postal code where it offers a state and a ZIP code too',
      [{ label: 'State' }, { label: 'Province' }, { label: 'ZIP Code' }, { label: 'Postal Code' }],
      { province: 'ON', postal_code: 'K1A 0B1' },
      [undefined, 'ON', undefined, 'K1A 0B1'],
    ],
    [
      'a lone postal code takes the ZIP code',
      [{ label: 'City' }, { label: 'Postal Code' }],
      person,
      ['Springfield', '62704'],
    ],
    [
      'a state or province box takes the state',
      [{ label: 'State/Province' }, { label: 'ZIP Code' }],
      person,
      ['IL', '62704'],
    ],
  ])('%s', (_what, targets, profile, expected) => {
    expect(values(profile, targets)).toEqual(expected);
  });

  it("reads the form's other fields when they are given apart from those asked", () => {
    const form: FieldTarget[] = [{ label: 'Select State from List of States.' }, { label: 'Enter Province.' }];
    expect(values(person, [{ label: 'Enter Province.' }])).toEqual(['IL']);
    expect(values(person, [{ label: 'Enter Province.' }], form)).toEqual([undefined]);
    expect(
      values(
        person,
        [{ label: 'form1_Line7d_State', section: 'Physical Address. 7 D. Select State.' }],
        [...form, { label: 'Physical Address. Give it only if different than mailing address. Enter Street.' }],
      ),
    ).toEqual([undefined]);
  });
});
