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

describe('another party, a count, a code or a kind the value is not: none of the person\'s own data', () => {
  it.each<[string, FieldTarget, MatcherRule]>([
    ['a parent in the label', { label: "Father's given name" }, 'other-party'],
    ['a parent in the name only', { label: 'Given Name', name: 'P1_Line13_FatherGivenName' }, 'other-party'],
    ['a heading naming another party', { label: 'City', section: 'Emergency contact' }, 'other-party'],
    ['a preparer in a tooltip of headings', { label: "Part 7. Preparer's Mailing Address. 3. B. Enter City." }, 'other-party'],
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
    ['the own sentence of a tooltip of headings', { label: 'Part 1. About You. Your Full Name. NOTE: Issued in this name. 3. A. Enter Family Name (Last Name).' }, person, 'Sharma'],
    ['a part of an address under the address heading', { label: 'Part 1. Mailing Address. 6. I. Enter Country.' }, person, 'United States'],
    ['the heading above names the datum', { label: 'Present Physical Address. Enter the Street Number and Name.' }, person, '742 Evergreen Terrace'],
    ['a phone that fits the digits asked', { label: 'Telephone number. 10 digits.' }, { phone: '217-555-0199' }, '217-555-0199'],
    ['an apartment number', { label: 'Apt. number' }, person, 'Apt 5B'],
    ['a work phone kept as such', { label: 'Work phone' }, { work_phone: '+1 217-555-0100', cell_phone: '+1 217-555-0199' }, '+1 217-555-0100'],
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
    ['a comb of eight cells', { label: 'Birth date. Year 4 digits. Month 2 digits. Day 2 digits.', maxLength: 8 }, '19900517'],
    ['neither', { label: 'Date of birth', section: 'Part 1 (DD/MM/YYYY)' }, '05/17/1990'],
  ])('a date in the layout %s shows', (_where, target, value) => {
    expect(decide(target)[0]).toBe(value);
  });
});
