import { describe, expect, test, vi } from 'vitest';

import { fixture, pypdfFields } from '../testing/fixtures';
import { fillPdfForm } from './fill';

vi.setConfig({ testTimeout: 60_000 });

const person = {
  full_name: 'Ada Lovelace',
  phone: '+44 20 7946 0000',
  city: 'London',
  last_name: 'Lovelace',
  address_2: 'Flat 2',
};

describe("the person's data goes only where the field asks for it", () => {
  test('boxes under a printed "Emergency contact" heading, a count, a nine-digit comb and a read-only box stay empty', async () => {
    const got = await fillPdfForm(fixture('parties'), person);
    const fields = pypdfFields(got.data);
    expect(fields).toEqual({
      a_name: 'Ada Lovelace',
      a_phone: '+44 20 7946 0000',
      a_city: 'London',
      e_name: '',
      e_phone: '',
      e_city: '',
      rooms: '',
      business_number: '',
      surname_copy: '',
    });
    expect(got.filled).toBe(3);
  });

  test('the headings decide the same on a page that draws most of its words as outlines', async () => {
    const got = await fillPdfForm(fixture('outlined'), person);
    expect(pypdfFields(got.data)).toEqual({
      a_name: 'Ada Lovelace',
      a_phone: '+44 20 7946 0000',
      a_city: 'London',
      e_name: '',
      e_phone: '',
      e_city: '',
    });
  });

  test('a date goes in the layout printed beside its box, and as it is without one', async () => {
    const got = await fillPdfForm(fixture('narrow-boxes'), { date_of_birth: '05/17/1990' });
    const fields = pypdfFields(got.data);
    expect([fields.dob_dmy, fields.dob_iso, fields.dob_dot, fields.dob_plain]).toEqual([
      '17/05/1990',
      '1990-05-17',
      '17.05.1990',
      '05/17/1990',
    ]);
  });

  const resident = {
    full_name: 'Priya Anand Sharma',
    address_1: '742 Evergreen Terrace',
    city: 'Springfield',
    state: 'IL',
    zip: '62704',
    country: 'United States',
    passport_no: 'K1234567',
  };
  const mailing = {
    mail_street: '742 Evergreen Terrace',
    mail_city: 'Springfield',
    mail_state: 'IL',
    mail_zip: '62704',
  };
  const leftAlone = {
    mail_province: '',
    mail_postal: '',
    'Applicant Address Country': '',
    phys_street: '',
    phys_city: '',
    phys_state: ' ',
    phys_zip: '',
    entry_city: '',
    passport_number: 'K1234567',
  };

  test.each([
    ['an Indian passport', { ...resident, nationality: 'Indian' }, { us_passport_number: '', us_passport_name: '' }],
    [
      'a U.S. passport',
      { ...resident, nationality: 'American' },
      { us_passport_number: 'K1234567', us_passport_name: 'Priya Anand Sharma' },
    ],
    ['no nationality known', resident, { us_passport_number: '', us_passport_name: '' }],
  ])(
    "one address fills the mailing block only, never the alternatives, another event or another country's passport (%s)",
    async (_who, profile, passports) => {
      const fields = pypdfFields((await fillPdfForm(fixture('addresses'), profile)).data);
      expect(fields).toEqual({ ...mailing, ...leftAlone, ...passports });
    },
  );
});
