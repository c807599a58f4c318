import { describe, expect, it } from 'vitest';

import { parseIdText } from './id-text';

const asMap = (text: string): Record<string, string> =>
  Object.fromEntries(parseIdText(text).map((f) => [f.ontology_key, f.value]));

describe('parseIdText', () => {
  it.each([
    ['a whole name in three parts', 'Name: Maria Elena Costa', { first_name: 'Maria', middle_name: 'Elena', last_name: 'Costa' }],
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
    ['a business card whose only number is a phone number', 'Anna Rossi\n+91 98765   43210', { cell_phone: '+91 98765 43210' }],
    [
      'a card with a passport number keeps its digits from the phone rule',
      'Passport No: P1234567\n+91 98765 43210',
      { passport_no: 'P1234567' },
    ],
    ['a labelled phone is not replaced', 'Tel: 020 7946 0000\n+44 7700 900123', { cell_phone: '020 7946 0000' }],
    ['too few digits are no phone', 'Ref 12-34-56', {}],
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
      nationality: 'INDIAN',
      gender: 'F',
      date_of_birth: '14/03/1991',
      issue_date: '02/01/2020',
      expiry_date: '01/01/2030',
    });
  });

  it('never throws on input that is not text', () => {
    expect(parseIdText(undefined as unknown as string)).toEqual([]);
  });
});
