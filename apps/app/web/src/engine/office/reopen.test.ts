import { beforeAll, describe, expect, it } from 'vitest';
import { fillOfficeForm } from './index';
import { PROFILE } from './testdata';
import { libreofficeText, officeFixture, type OfficeFixture } from '../testing/office-fixtures';

// The filled files opened again by a real office program: what it shows holds the written values.
describe('filled files in LibreOffice', () => {
  const cases: Array<[fixture: OfficeFixture, shown: RegExp[]]> = [
    ['content-controls.docx', [/Ada Lovelace/, /Born: 12\/10\/1815/, /^Nationality:$/m]],
    [
      'labels.docx',
      [/Full name\s+Ada Lovelace/, /Passport No\.: ________ 007/, /Address：\s+12 St James's Sq & <Annex>/],
    ],
    ['lo-labels.docx', [/Full name\s+Ada Lovelace/, /Date of birth\s+12\/10\/1815/, /Passport No\.: ________ 007/]],
    // Zipped as a stream: sizes in data descriptors, the package's own parts stored.
    ['streamed.docx', [/Full name\s+Ada Lovelace/, /Passport No\.: ________ 007/]],
    // Workbooks: one cell a line, rows in order.
    ['names.xlsx', [/^Full name\nAda Lovelace$/m, /^British$/m]],
    [
      'labels.xlsx',
      [/^Full name\nx\nNationality\ny\nAda Lovelace\nz$/m, /^Date of birth\n12\/10\/1815$/m, /^Passport\n007$/m],
    ],
    [
      'handmade.xlsx',
      [/^Phone\n\+44 20 7946 0000\nx$/m, /^Full name\n5\nAda Lovelace$/m, /^Address\n12 St James's Sq & <Annex>$/m],
    ],
    ['lo-labels.xlsx', [/^Full name\nAda Lovelace$/m, /^Phone\n\+44 20 7946 0000\nx$/m]],
    // Formula cells replaced on both sheets; the formulas left are still computed.
    ['lo-formulas.xlsx', [/^Full name\nAda Lovelace$/m, /^2$/m, /^3\n\+44 20 7946 0000\n/m]],
  ];
  let shown: Map<string, string>;
  beforeAll(() => {
    shown = libreofficeText(
      cases.map(
        ([name]) =>
          [name, fillOfficeForm(officeFixture(name), name.endsWith('.docx') ? 'docx' : 'xlsx', PROFILE).data] as const,
      ),
    );
  }, 240_000);

  it.each(cases)('opens %s and shows the values', (name, patterns) => {
    const text = shown.get(name);
    expect(text, `LibreOffice gave no output for ${name}`).toBeDefined();
    for (const pattern of patterns) expect(text).toMatch(pattern);
  });
});
