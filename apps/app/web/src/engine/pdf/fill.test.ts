import { StandardFonts } from 'pdf-lib';
import { describe, expect, test, vi } from 'vitest';

import { notoFont } from '../../../test-fixtures/noto-fonts.mjs';
import type { FontSupport } from '../font-support';
import { dataUrl, fixture, magick, pdftotext, pdftoppm, pypdfFields } from '../testing/fixtures';
import { listFormFields } from './fields';
import { fallbackKeyForName, fillAndListForm, fillByNearbyLabels, fillPdfForm } from './fill';

// Fixtures are written and results read by outside programs (python, poppler, LibreOffice): slow on a busy machine.
vi.setConfig({ testTimeout: 60_000 });

const fonts: FontSupport = {
  standardFonts: StandardFonts,
  call: async (_command, { name }) => notoFont(name)?.buffer ?? Promise.reject('not found'),
};

const person = {
  full_name: 'Ada Lovelace',
  first_name: 'Ada',
  last_name: 'Lovelace',
  date_of_birth: '12/10/1815',
  nationality: 'Indian',
  country: 'India',
  gender: 'F',
  postcode: '1234567',
  phone: '+44 20 7946 0000',
  passport_no: 'P1234567',
  street_address: '12 St James Square',
  city: 'London',
  state: 'Greater London',
  zip: 'SW1Y 4JH',
  ssn: '123-45-6789',
};

describe('fillPdfForm', () => {
  test('a form of every field kind: matched text, the choice pass, a refused value left out of filled', async () => {
    const got = await fillPdfForm(fixture('acroform'), person);
    const values = pypdfFields(got.data);
    expect(values).toMatchObject({
      full_name: 'Ada Lovelace',
      dob: '12/10/1815',
      nationality: 'Indian',
      zip: '', // the postcode is 7 characters, the box takes 5
      gender: '/Female',
      Country: 'India',
      Female: '/Yes',
      Male: '/Off',
      agree: '/Off',
    });
    expect(got.total).toBe(11);
    expect(got.filled).toBe(6);
    expect(got.formLang).toBe('en');
    expect(got.unencodable).toEqual([]);
    const shown = pdftotext(got.data);
    for (const s of ['Ada Lovelace', '12/10/1815', 'Indian', 'India']) expect(shown).toContain(s);
  });

  test('a form exported by LibreOffice is filled by its field names', async () => {
    const got = await fillPdfForm(fixture('libreoffice'), person);
    expect(pypdfFields(got.data)).toMatchObject({ FullName: 'Ada Lovelace', DateOfBirth: '12/10/1815' });
    expect(pdftotext(got.data)).toContain('Ada Lovelace');
    expect([got.filled, got.total]).toEqual([2, 3]);
  });

  test('a known form fills only its listed fields', async () => {
    const got = await fillPdfForm(fixture('w9'), person);
    const p = 'topmostSubform[0].Page1[0].';
    expect(pypdfFields(got.data)).toEqual({
      [`${p}f1_01[0]`]: 'Ada Lovelace',
      [`${p}f1_02[0]`]: '',
      [`${p}Boxes3a-b_ReadOrder[0].f1_03[0]`]: '',
      [`${p}Address_ReadOrder[0].f1_07[0]`]: '12 St James Square',
      [`${p}Address_ReadOrder[0].f1_08[0]`]: 'London, Greater London SW1Y 4JH',
      [`${p}f1_11[0]`]: '123',
      [`${p}f1_12[0]`]: '45',
      [`${p}f1_13[0]`]: '6789',
    });
    expect([got.filled, got.total]).toEqual([6, 8]);
  });

  test('opaque names with printed labels are filled through the labels beside the boxes', async () => {
    const got = await fillPdfForm(fixture('opaque'), person);
    const f = (i: number) => `topmostSubform[0].Page1[0].f1_${i}[0]`;
    expect(pypdfFields(got.data)).toEqual({
      [f(1)]: 'Ada Lovelace',
      [f(2)]: '12/10/1815',
      [f(3)]: 'Indian',
      [f(4)]: '+44 20 7946 0000',
      [f(5)]: 'P1234567',
      [f(6)]: '',
    });
    expect([got.filled, got.total, got.formLang]).toEqual([5, 6, 'en']);
    expect(pdftotext(got.data)).toContain('P1234567');
  });

  test('bracketed names with no labels to read: the matcher on the names wins over the strategy', async () => {
    const got = await fillPdfForm(fixture('bracket-names'), person);
    expect(pypdfFields(got.data)).toEqual({
      'applicant[0].full_name[0]': 'Ada Lovelace',
      'applicant[0].date_of_birth[0]': '12/10/1815',
      'applicant[0].nationality[0]': 'Indian',
    });
    expect(got.filled).toBe(3);
  });

  test('the name guess never contradicts the matcher; an image value is drawn, not written', async () => {
    const photo = dataUrl('image/png', magick(['-size', '40x20', 'xc:red']));
    const got = await fillPdfForm(fixture('fallback'), { ...person, photo });
    expect(pypdfFields(got.data)).toEqual({
      place_of_birth: '',
      employer_name: '',
      homePhone: '+44 20 7946 0000',
      passport_no: 'P1234567',
      'For office use: name': '',
      photo: '',
      applicant_name: 'Ada Lovelace',
    });
    expect(got.filled).toBe(4);
    // the photo box is the sixth row: y 720 - 5 * 32 = 560, x 220; the image is 40 x 20 at its lower left
    const shown = pdftoppm(got.data);
    const [r, g, b] = shown.at(220 + 20, 792 - 560 - 10);
    expect(r > 200 && g < 80 && b < 80).toBe(true);
  });

  test('script values are drawn with their fonts; one without a font is reported and emptied', async () => {
    const got = await fillPdfForm(
      fixture('acroform'),
      { full_name: 'राजेश कुमार', nationality: 'ሰላም' },
      undefined,
      fonts,
    );
    expect(got.unencodable).toEqual([{ field: 'nationality', value: 'ሰላም' }]);
    expect(pypdfFields(got.data)).toMatchObject({ full_name: 'राजेश कुमार', nationality: '' });
    expect(got.filled).toBe(1);
    expect(pdftotext(got.data).replace(/\s+/g, '')).toContain('राजेशकुमार');
  });

  test('a PDF without fields gives 0 of 0 and the document saved again', async () => {
    const got = await fillPdfForm(fixture('flat'), person);
    expect([got.filled, got.total]).toEqual([0, 0]);
    expect(pdftotext(got.data)).toContain('Full name:');
  });

  test.each([
    ['encrypted', 'encrypted' as const],
    ['truncated', 'truncated' as const],
  ])('an %s file rejects', async (_, name) => {
    await expect(fillPdfForm(fixture(name), person)).rejects.toThrow();
  });
});

// The review takes these fields in place of parsing the saved bytes again, so they must be what that parse gives.
test.each([
  ['every field kind', 'acroform' as const, person],
  ['a known form', 'w9' as const, person],
  ['opaque names filled through labels', 'opaque' as const, person],
  ['a value emptied for want of a font', 'acroform' as const, { full_name: 'राजेश कुमार', nationality: 'ሰላም' }],
  ['no fields', 'flat' as const, person],
])(
  'fillAndListForm on %s: the fill of fillPdfForm, and the fields listFormFields reads from it',
  async (_, name, profile) => {
    const listed = await fillAndListForm(fixture(name), profile, undefined, fonts);
    const { fields, ...fill } = listed;
    const alone = await fillPdfForm(fixture(name), profile, undefined, fonts);
    expect({ ...fill, data: undefined }).toEqual({ ...alone, data: undefined });
    expect(pypdfFields(fill.data)).toEqual(pypdfFields(alone.data));
    expect(fields).toEqual(await listFormFields(fill.data));
    expect(fields?.filter((f) => f.value !== '' && f.value !== 'Off').length).toBeGreaterThanOrEqual(
      name === 'flat' ? 0 : 1,
    );
  },
);

test('fillByNearbyLabels counts the fields with widgets and fills by the printed labels', async () => {
  const got = await fillByNearbyLabels(fixture('opaque'), { full_name: 'Ada Lovelace' });
  expect([got.filled, got.total]).toEqual([1, 6]);
  expect(pypdfFields(got.data)['topmostSubform[0].Page1[0].f1_1[0]']).toBe('Ada Lovelace');
});

test.each([
  ['Passport_Number', { passport_no: 'P1' }, 'passport_no'],
  ['Home Address', { address: 'x', home_address: 'y' }, 'home_address'],
  ['Home Address', { address: 'x' }, 'address'],
  ['mobileNo', { phone: '1' }, 'phone'],
  ['Birth date', { date_of_birth: '' }, 'date_of_birth'],
  ['signature', { full_name: 'A' }, undefined],
])('fallbackKeyForName(%s)', (name, profile, key) => {
  expect(fallbackKeyForName(name, profile)).toBe(key);
});
