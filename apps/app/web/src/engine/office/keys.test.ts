import { describe, expect, it } from 'vitest';
import { officeKeyForLabel } from './index';

describe('officeKeyForLabel', () => {
  const profile = { full_name: 'Ada', employer_name: 'Analytical Engines Ltd' };
  const cases: Array<[label: string, values: Record<string, string>, key: string | null]> = [
    ['', {}, null],
    ['   ', {}, null],
    // The profile's own key, by slug, wins over the patterns, whatever its value.
    ['Employer name:', profile, 'employer_name'],
    ['  Employer   Name  ', profile, 'employer_name'],
    ['employer_name', { employer_name: '' }, 'employer_name'],
    ['Full name:', {}, 'full_name'],
    ['FULL_NAME', {}, 'full_name'],
    ['fullname', {}, 'full_name'],
    ['Name', {}, 'full_name'],
    [' name ', {}, 'full_name'],
    // Only the whole label "Name" stands for the full name, not "Name:" or another name.
    ['Name:', {}, null],
    ['Employer name', {}, null],
    ['Date of birth', {}, 'date_of_birth'],
    ['date_of__birth', {}, 'date_of_birth'],
    ['DOB', {}, 'date_of_birth'],
    ['Birth date', {}, 'date_of_birth'],
    ['Nationality', {}, 'nationality'],
    ['NATIONALITIES', {}, 'nationality'],
    ['Passport No.', {}, 'passport_no'],
    ['Mobile', {}, 'phone'],
    ['Contact details', {}, 'phone'],
    ['Telephone', {}, 'phone'],
    ['Home address', {}, 'address'],
    // The patterns go in order: a label naming two things takes the first row.
    ['Full name and address', {}, 'full_name'],
    ['Signature', {}, null],
    // A place or nationality at birth never takes the date of birth, a contact's name never the phone.
    ['Place of birth', {}, null],
    ['Country of birth', {}, null],
    ['Nationality at birth', {}, 'nationality'],
    ['Place and date of birth', {}, 'date_of_birth'],
    ['Place of birth', { place_of_birth: 'Paris' }, 'place_of_birth'],
    ['Emergency contact name', {}, null],
    ['Emergency contact phone', {}, 'phone'],
    ['Contact', {}, 'phone'],
    ['Ημερομηνία', {}, null],
  ];
  it.each(cases)('%j with %j → %j', (label, values, key) => {
    expect(officeKeyForLabel(label, values)).toBe(key);
  });

  it('reads a profile given as a Map', () => {
    expect(officeKeyForLabel('Employer name', new Map([['employer_name', 'x']]))).toBe('employer_name');
  });
});
