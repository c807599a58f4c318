import { describe, expect, it } from 'vitest';

import { parseIdText } from './id-text';

const asMap = (text: string): Record<string, string> =>
  Object.fromEntries(parseIdText(text).map((f) => [f.ontology_key, f.value]));

describe('parseIdText', () => {
  it.each([
    [
      'a whole name in three parts',
      'Name: Maria Elena Costa',
      { first_name: 'Maria', middle_name: 'Elena', last_name: 'Costa' },
    ],
    ['a one-word name is a first name only', 'Name: Costa', { first_name: 'Costa' }],
    ['a label ending in "name" is a whole name', "Holder's name - Lee Park", { first_name: 'Lee', last_name: 'Park' }],
    ['a label without separator', 'DOB 12/05/1988', { date_of_birth: '12/05/1988' }],
    ['a bare label gives nothing', 'Date of birth', {}],
    ['points in the label', 'D.O.B.: 12/05/1988', { date_of_birth: '12/05/1988' }],
    ['punctuation between the words of a prefix label', 'Date-of-birth 12/05/1988', { date_of_birth: '12/05/1988' }],
    ['a label of two spaces', 'Surname     Rossi', { last_name: 'Rossi' }],
    ['a label glued together', 'Dateofbirth: 01/02/1990', { date_of_birth: '01/02/1990' }],
    ['en and em dashes', 'City – Pune\nCountry — India', { city: 'Pune', country: 'India' }],
    ['an empty value reads the line by its prefix', 'Email:', {}],
    ['garbage', '~~ ## ::\n\n\t  ', {}],
  ])('%s', (_what, text, want) => {
    expect(asMap(text)).toEqual(want);
  });

  it.each([
    [
      'given names beside a surname',
      'Given names: Anna Maria\nSurname: Rossi',
      { first_name: 'Anna', middle_name: 'Maria', last_name: 'Rossi' },
    ],
    ['forenames before a surname', 'Surname: Rossi\nForenames: Anna', { last_name: 'Rossi', first_name: 'Anna' }],
    [
      'given names without a separator',
      'Given names  Anna Maria Luisa',
      { first_name: 'Anna', middle_name: 'Maria Luisa' },
    ],
    [
      '"given name(s)"',
      'Given name(s): Anna Maria\nSurname: Rossi',
      { first_name: 'Anna', middle_name: 'Maria', last_name: 'Rossi' },
    ],
    ['a number word after a phone label', 'Mobile No: 98765 43210', { cell_phone: '98765 43210' }],
    ['a number word after a phone label, no separator', 'Mobile No 98765 43210', { cell_phone: '98765 43210' }],
    ['"number" after a phone label', 'Telephone Number - 020 7946 0000', { cell_phone: '020 7946 0000' }],
    ['an emergency contact’s phone is not the holder’s', 'Emergency contact: 555 1234 999', {}],
    [
      'nor without a separator',
      'Name: Anna Rossi\nEmergency contact 555 1234 999',
      { first_name: 'Anna', last_name: 'Rossi' },
    ],
    [
      'a father’s name is not the holder’s',
      "Father's name: Marco Rossi\nName: Anna Rossi",
      { first_name: 'Anna', last_name: 'Rossi' },
    ],
    ['an other party’s e-mail is not the holder’s', 'Emergency contact e-mail: kin@example.com', {}],
    ['a street named like a relative is still the address', 'Address: 4 Parent Road', { address_1: '4 Parent Road' }],
  ])('whose data: %s', (_what, text, want) => {
    expect(asMap(text)).toEqual(want);
  });

  it.each([
    ['a passport date with the month’s name', 'Date of birth: 17 MAY 1990', { date_of_birth: '05/17/1990' }],
    ['a bilingual month', 'Date of expiry: 04 AOUT/AUG 2031', { expiry_date: '08/04/2031' }],
    ['the month’s name first', 'Issued: March 3, 2021', { issue_date: '03/03/2021' }],
    ['year first', 'DOB: 1990-05-17', { date_of_birth: '05/17/1990' }],
    ['day first, the day above 12', 'DOB: 31/01/2000', { date_of_birth: '01/31/2000' }],
    ['dots and one-digit parts', 'DOB: 5.7.1990', { date_of_birth: '05/07/1990' }],
    ['both orders fit: month first', 'DOB: 05/07/1990', { date_of_birth: '05/07/1990' }],
    [
      'both orders fit on a day-first document: day first',
      'Date of birth: 05/07/1990\nDate of expiry: 25/12/2030',
      { date_of_birth: '07/05/1990', expiry_date: '12/25/2030' },
    ],
    ['a date that is no day stays as read', 'DOB: 31/02/2000', { date_of_birth: '31/02/2000' }],
    ['a two-digit year stays as read', 'DOB: 17/05/90', { date_of_birth: '17/05/90' }],
    ['no date at all stays as read', 'Expiry: never', { expiry_date: 'never' }],
  ])('dates as MM/DD/YYYY: %s', (_what, text, want) => {
    expect(asMap(text)).toEqual(want);
  });

  it('keeps the first value of a key and the order in which keys were found', () => {
    const fields = parseIdText('Name: Maria Elena Costa\nSurname: Rossi\nCity: Pune\nCity: Mumbai');
    expect(fields).toEqual([
      { ontology_key: 'first_name', value: 'Maria' },
      { ontology_key: 'middle_name', value: 'Elena' },
      { ontology_key: 'last_name', value: 'Costa' },
      { ontology_key: 'city', value: 'Pune' },
    ]);
  });

  it('finds an e-mail address anywhere in the text', () => {
    expect(asMap('Anna Rossi\nwrite to anna.rossi+cv@example-mail.co.uk today')).toEqual({
      email_address: 'anna.rossi+cv@example-mail.co.uk',
    });
  });

  it.each([
    [
      'a business card whose only number is a phone number',
      'Anna Rossi\n+91 98765   43210',
      { cell_phone: '+91 98765 43210' },
    ],
    [
      'a card with a passport number keeps its digits from the phone rule',
      'Passport No: P1234567\n+91 98765 43210',
      { passport_no: 'P1234567' },
    ],
    ['a labelled phone is not replaced', 'Tel: 020 7946 0000\n+44 7700 900123', { cell_phone: '020 7946 0000' }],
    ['too few digits are no phone', 'Ref 12-34-56', {}],
    ['a date is no phone', 'Anna Rossi\n1990-05-17\n+91 98765 43210', { cell_phone: '+91 98765 43210' }],
  ])('bare numbers: %s', (_what, text, want) => {
    expect(asMap(text)).toEqual(want);
  });

  it('reads a passport-like page', () => {
    const page = [
      'PASSPORT',
      'Type: P   Country code: IND',
      'Passport No.: Z1234567',
      'Surname: SHARMA',
      'Given Names: PRIYA KUMARI',
      'Nationality: INDIAN',
      'Sex: F',
      'Date of Birth: 14/03/1991',
      'Date of Issue: 02/01/2020',
      'Date of Expiry: 01/01/2030',
    ].join('\n');
    expect(asMap(page)).toEqual({
      passport_no: 'Z1234567',
      last_name: 'SHARMA',
      first_name: 'PRIYA',
      middle_name: 'KUMARI',
      nationality: 'INDIAN',
      gender: 'F',
      date_of_birth: '03/14/1991',
      issue_date: '01/02/2020',
      expiry_date: '01/01/2030',
    });
  });

  it('never throws on input that is not text', () => {
    expect(parseIdText(undefined as unknown as string)).toEqual([]);
  });
});
