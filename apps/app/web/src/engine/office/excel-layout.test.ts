import { describe, expect, it, vi } from 'vitest';
import { fillOfficeForm } from './index';
import { RICH_PROFILE } from './testdata';
import { libreofficeText, officeFixture, readXlsx } from '../testing/office-fixtures';

vi.setConfig({ testTimeout: 120_000 });

// Each sheet of the fixture holds one shape of real forms; openpyxl reads back what was written where.
describe('Excel labels write where a person sees the value', () => {
  let filled: ReturnType<typeof fillOfficeForm> | undefined;
  const result = () => (filled ??= fillOfficeForm(officeFixture('shapes.xlsx'), 'xlsx', RICH_PROFILE));

  it.each([
    // Beyond a label's own merged range, and into the drawn box rather than the narrow gap before it.
    ['Merged', { A1: 'First name', C1: 'Ada', A3: 'Date of birth', D3: '12/10/1815' }],
    // A one-character spacer column is passed over; a blank too narrow for the e-mail address takes nothing.
    ['Spacer', { A1: 'Mobile', C1: RICH_PROFILE.cell_phone, A3: 'E-mail', D3: 'x' }],
    // Headings over indented labels take nothing and leave their key to the labels under them.
    [
      'Heading',
      {
        A1: 'Contact details:',
        B2: 'Address',
        C2: RICH_PROFILE.address_1,
        B3: 'Passport No.',
        C3: '007',
        A5: 'Phone numbers',
        B6: 'Nationality',
        C6: 'British',
      },
    ],
    // Hidden column B is passed over; a label in a hidden row or column is not read.
    ['Hidden', { A1: 'Surname', C1: 'Lovelace', A3: 'Passport', A4: 'Gender', C4: 'F', E1: 'Lists', E2: 'First name' }],
    // A hidden sheet is never written.
    ['Lists', { A1: 'Last name', A2: 'City' }],
    // The item numbered "1." is about the spouse in all its rows; item "2." is the person's; the column heading
    // under item "3." is about the references.
    [
      'Family',
      {
        A1: '1.',
        B1: "Spouse's name",
        B2: 'Occupation',
        A4: '2.',
        B4: 'Occupation',
        C4: 'Mathematician',
        A6: '3.',
        B6: 'References (persons not related to you)',
        A7: 'Name',
      },
    ],
    // A check box over the cell beside a label answers it: nothing is written beside or under it.
    ['Controls', { A1: 'Marital status', A3: 'Place of birth', B3: 'London' }],
    // Captions over their blanks; nothing right of the print area.
    [
      'Above',
      {
        A1: 'City',
        A2: 'London',
        B1: 'State',
        B2: 'Middlesex',
        C1: 'ZIP code',
        C2: 'SW1Y 4JH',
        D1: 'Country',
        D2: 'United Kingdom',
      },
    ],
  ] as const)('sheet %s', (sheet, cells) => {
    expect(readXlsx(result().data).sheets[sheet]).toEqual(cells);
  });

  it('reports each value written once, in the order of the labels', () => {
    const { created, filled, fields } = result();
    expect([created, filled]).toEqual([14, 14]);
    expect(fields.map((f) => [f.name, f.ontology_key])).toEqual([
      ['First name', 'first_name'],
      ['Date of birth', 'date_of_birth'],
      ['Mobile', 'cell_phone'],
      ['Address', 'address_1'],
      ['Passport No.', 'passport_no'],
      ['Nationality', 'nationality'],
      ['Surname', 'last_name'],
      ['Gender', 'gender'],
      ['Occupation', 'occupation'],
      ['Place of birth', 'place_of_birth'],
      ['City', 'city'],
      ['State', 'state'],
      ['ZIP code', 'zip'],
      ['Country', 'country'],
    ]);
  });

  it('shows the values when LibreOffice opens the filled workbook', () => {
    const text = libreofficeText([['shapes.xlsx', result().data]]).get('shapes.xlsx');
    for (const shown of [
      /^First name\nAda$/m,
      /^Mobile\n\+44 7700 900123$/m,
      /^Surname\nLovelace$/m,
      /^London\nMiddlesex\nSW1Y 4JH\nUnited Kingdom$/m,
    ]) {
      expect(text).toMatch(shown);
    }
  });
});

describe('tick boxes answer their label', () => {
  it('leaves the narrow cell between a label and its tick boxes, and fills a wide blank before a tick box of its own', () => {
    const result = fillOfficeForm(officeFixture('ticks.xlsx'), 'xlsx', RICH_PROFILE);
    expect(readXlsx(result.data).sheets.Ticks).toEqual({ A1: 'Sex at birth', G1: 'Nationality', H1: 'British' });
    expect(result.filled).toBe(1);
  });
});
