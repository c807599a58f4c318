import { describe, expect, test, vi } from 'vitest';

import { fixture, pdftotext, pypdfFieldFlags, pypdfFields } from '../testing/fixtures';
import { applyFieldEdits, listFormFields } from './fields';

// Fixtures are written and results read by outside programs (python, poppler, LibreOffice): slow on a busy machine.
vi.setConfig({ testTimeout: 60_000 });

describe('listFormFields', () => {
  test('every listed kind in form order; list boxes and push buttons left out; labels from tooltips', async () => {
    expect(await listFormFields(fixture('acroform'))).toEqual([
      { name: 'full_name', label: 'Full name', kind: 'text', value: '' },
      { name: 'dob', label: 'dob', kind: 'text', value: '' },
      { name: 'nationality', label: 'Nationality', kind: 'text', value: '' },
      { name: 'zip', label: 'Postcode', kind: 'text', value: '' },
      { name: 'gender', label: 'gender', kind: 'radio', value: '', options: ['Male', 'Female'] },
      {
        name: 'Country',
        label: 'Country',
        kind: 'dropdown',
        value: 'Germany',
        options: ['Germany', 'India', 'Indonesia'],
      },
      { name: 'agree', label: 'agree', kind: 'check', value: 'Off' },
      { name: 'Male', label: 'Male', kind: 'check', value: 'Off' },
      { name: 'Female', label: 'Female', kind: 'check', value: 'Off' },
    ]);
  });

  test.each([
    ['an encrypted document', 'encrypted' as const, /encrypted/i],
    ['a truncated file', 'truncated' as const, /./],
  ])('%s rejects with the library error', async (_, name, message) => {
    await expect(listFormFields(fixture(name))).rejects.toThrow(message);
  });

  test('bytes that are no PDF reject', async () => {
    await expect(listFormFields(new TextEncoder().encode('hello'))).rejects.toThrow();
  });
});

describe('applyFieldEdits', () => {
  const start = async () =>
    applyFieldEdits(fixture('acroform'), {
      agree: 'Yes',
      Male: 'Yes',
      Female: 'Yes',
      gender: 'Female',
      full_name: 'Old',
    });

  test('each kind takes its edit; refused values leave the field as it was; others still written', async () => {
    const before = await start();
    const out = await applyFieldEdits(
      before,
      new Map([
        ['zip', '123456789'], // over MaxLen 5: refused
        ['full_name', 'Ada Lovelace'],
        ['agree', 'yes'], // only "Yes" checks
        ['Male', 'On'],
        ['Female', 'Yes'],
        ['gender', ''], // empty leaves a radio group alone
        ['Country', 'Atlantis'], // not an option: taken, the dropdown becomes editable
        ['no_such_field', 'x'],
        ['nationality', 'Indian'],
      ]),
    );
    // what was not written is said, in the order given
    expect(out.refused).toEqual([
      { field: 'zip', value: '123456789', reason: 'too-long' },
      { field: 'no_such_field', value: 'x', reason: 'no-such-field' },
    ]);
    expect(pypdfFields(out)).toMatchObject({
      zip: '',
      full_name: 'Ada Lovelace',
      agree: '/Off',
      Male: '/Off',
      Female: '/Yes',
      gender: '/Female',
      Country: 'Atlantis',
      nationality: 'Indian',
    });
    const shown = pdftotext(out);
    expect(shown).toContain('Ada Lovelace');
    expect(shown).toContain('Indian');
    expect(shown).toContain('Atlantis');
  });

  test('a radio value that is not an option is skipped and the rest applied', async () => {
    const out = await applyFieldEdits(await start(), { gender: 'Other', dob: '01/02/1990', print: 'Yes' });
    expect(pypdfFields(out)).toMatchObject({ gender: '/Female', dob: '01/02/1990' });
    expect(out.refused).toEqual([
      { field: 'gender', value: 'Other', reason: 'not-an-option' },
      { field: 'print', value: 'Yes', reason: 'takes-no-value' },
    ]);
  });

  // The field holds the export value of the option chosen, by its export or its display value, shows its
  // display value and stays a plain dropdown; a value that is neither still makes it editable.
  const EDIT = 1 << 18;
  test.each([
    ['an export value', 'DE', 'DE', 'Germany', 0],
    ['a display value', 'Germany', 'DE', 'Germany', 0],
    ['the display value of the option held', 'India', 'IN', 'India', 0],
    ['neither', 'Atlantis', 'Atlantis', 'Atlantis', EDIT],
  ])('a dropdown with export values given %s', async (_, value, held, shown, editable) => {
    const out = await applyFieldEdits(fixture('live-view'), { country_code: value });
    expect(pypdfFields(out).country_code).toBe(held);
    expect((pypdfFieldFlags(out).country_code ?? 0) & EDIT).toBe(editable);
    expect(pdftotext(out)).toContain(shown);
  });

  test('a list box takes one of its options and refuses any other value', async () => {
    const out = await applyFieldEdits(fixture('acroform'), { languages: 'Hindi' });
    expect(pypdfFields(out).languages).toBe('Hindi');
    expect(out.refused).toEqual([]);
    const refused = await applyFieldEdits(out, { languages: 'Klingon', full_name: 'Ada' });
    expect(pypdfFields(refused)).toMatchObject({ languages: 'Hindi', full_name: 'Ada' });
    expect(refused.refused).toEqual([{ field: 'languages', value: 'Klingon', reason: 'not-an-option' }]);
  });

  test('the input bytes are left unchanged', async () => {
    const bytes = fixture('acroform');
    const copy = bytes.slice();
    await applyFieldEdits(bytes, { full_name: 'Changed' });
    expect(Buffer.from(bytes).equals(Buffer.from(copy))).toBe(true);
  });
});
