import { unzipSync } from 'fflate';
import { describe, expect, it, vi } from 'vitest';
import { fillOfficeForm } from './index';
import { chainXlsx, formulaCell, inlineCell, PROFILE, without, type SheetXml } from './testdata';
import { officeFixture, readXlsx } from '../testing/office-fixtures';

// Fixtures are written by Python and LibreOffice on first use, and checked by Python readers.
vi.setConfig({ testTimeout: 120_000 });

type Values = Record<string, Record<string, string>>;
type Chain = Array<[sheet: string | null, ref: string, i: string | null, l: string | null]>;

/** The filled workbook as Python reads it: the package consistent, the chain naming only formula cells. */
function filled(bytes: Uint8Array, profile: Record<string, string>) {
  const book = readXlsx(fillOfficeForm(bytes, 'xlsx', profile).data);
  expect(book.openpyxl_error).toBeUndefined();
  expect(book.dangling).toEqual([]);
  expect(book.chain_problems).toEqual([]);
  return book;
}

const sheet = (name: string, id: number, ...cells: string[]): SheetXml => ({
  name,
  id,
  rows: `<row r="1">${cells.join('')}</row>`,
});
const f = (ref: string) => formulaCell(ref, '1+1', '2');

describe('the calculation chain after a fill', () => {
  const cases: Array<
    [what: string, sheets: SheetXml[], names: Record<string, string>, chain: string, after: Chain, values: Values]
  > = [
    [
      'drops the entry of the replaced cell and keeps the others',
      [sheet('A', 1, f('B1'), f('C1'))],
      { Full_Name: 'A!$B$1' },
      '<c r="B1" i="1"/><c r="C1" i="1"/>',
      [['A', 'C1', '1', null]],
      { A: { B1: PROFILE.full_name, C1: '=1+1' } },
    ],
    [
      'drops an entry that inherits its sheet, not the same cell on the sheet before',
      [sheet('A', 1, f('B1')), sheet('Z', 2, f('B1'), f('C1'))],
      { Phone: 'Z!$B$1' },
      '<c r="B1" i="1"/><c r="C1" i="2"/><c r="B1"/>',
      [
        ['A', 'B1', '1', null],
        ['Z', 'C1', '2', null],
      ],
      { A: { B1: '=1+1' }, Z: { B1: PROFILE.phone } },
    ],
    [
      'writes out the sheet of an entry that inherited it from a dropped one',
      [sheet('A', 1, f('B1'), f('C1')), sheet('Z', 2, f('C1'))],
      { Full_Name: 'A!$B$1' },
      '<c r="B1" i="1"/><c r="C1"/><c r="C1" i="2"/>',
      [
        ['A', 'C1', '1', null],
        ['Z', 'C1', '2', null],
      ],
      { A: { B1: PROFILE.full_name } },
    ],
    [
      'takes i as the sheetId, not the sheet position',
      [sheet('First', 7, f('B1')), sheet('Second', 2, f('B1'))],
      { Full_Name: 'First!$B$1' },
      '<c r="B1" i="2"/><c r="B1" i="7"/>',
      [['Second', 'B1', '2', null]],
      { First: { B1: PROFILE.full_name }, Second: { B1: '=1+1' } },
    ],
    [
      'hands a new dependency level on to the next entry',
      [sheet('A', 1, f('B1'), f('C1'), f('D1'))],
      { Full_Name: 'A!$C$1' },
      '<c r="B1" i="1"/><c r="C1" l="1"/><c r="D1"/>',
      [
        ['A', 'B1', '1', null],
        ['A', 'D1', null, '1'],
      ],
      { A: { C1: PROFILE.full_name } },
    ],
    [
      'drops a formula showing nothing that a label fill wrote over',
      [sheet('A', 1, inlineCell('A1', 'Full name'), '<c r="B1" t="str"><f>""</f><v></v></c>', f('C1'))],
      {},
      '<c r="B1" i="1"/><c r="C1"/>',
      [['A', 'C1', '1', null]],
      { A: { B1: PROFILE.full_name } },
    ],
    [
      'removes the chain with its relationship and content type when no entry is left',
      [sheet('A', 1, f('B1')), sheet('Z', 2, f('B1'))],
      { Full_Name: 'A!$B$1', Phone: 'Z!$B$1' },
      '<c r="B1" i="2"/><c r="B1" i="1"/>',
      [],
      { A: { B1: PROFILE.full_name }, Z: { B1: PROFILE.phone } },
    ],
  ];
  it.each(cases)('%s', (_what, sheets, names, chain, after, values) => {
    const book = filled(chainXlsx(sheets, names, chain), PROFILE);
    expect(book.calc_chain).toEqual(after.length > 0 ? after : null);
    expect(book.sheets).toMatchObject(values);
  });

  it('removes the chain part itself, and leaves the package otherwise listed as it was', () => {
    const before = unzipSync(chainXlsx([sheet('A', 1, f('B1'))], { Full_Name: 'A!$B$1' }, '<c r="B1" i="1"/>'));
    const after = unzipSync(
      fillOfficeForm(chainXlsx([sheet('A', 1, f('B1'))], { Full_Name: 'A!$B$1' }, '<c r="B1" i="1"/>'), 'xlsx', PROFILE)
        .data,
    );
    expect(Object.keys(after)).toEqual(Object.keys(before).filter((name) => name !== 'xl/calcChain.xml'));
    const text = (name: string) => new TextDecoder().decode(after[name]);
    expect(text('xl/_rels/workbook.xml.rels')).not.toMatch(/calcChain/);
    expect(text('xl/_rels/workbook.xml.rels')).toMatch(/worksheets\/sheet1\.xml/);
    expect(text('[Content_Types].xml')).not.toMatch(/calcChain/);
    expect(text('[Content_Types].xml')).toMatch(/\/xl\/worksheets\/sheet1\.xml/);
  });

  it('leaves the chain and its listings byte for byte when only cells without a formula were written', () => {
    // B1 holds text and is replaced, C5 is new; the chain names only A1.
    const bytes = chainXlsx(
      [{ name: 'A', id: 1, rows: `<row r="1">${f('A1')}${inlineCell('B1', 'old')}</row>` }],
      { Full_Name: 'A!$B$1', Phone: 'A!$C$5' },
      '<c r="A1" i="1"/>',
    );
    const before = unzipSync(bytes);
    const result = fillOfficeForm(bytes, 'xlsx', PROFILE);
    expect(result.filled).toBe(2);
    const after = unzipSync(result.data);
    for (const part of ['xl/calcChain.xml', 'xl/_rels/workbook.xml.rels', '[Content_Types].xml']) {
      expect(after[part], part).toEqual(before[part]);
    }
    expect(filled(bytes, PROFILE).calc_chain).toEqual([['A', 'A1', '1', null]]);
  });

  // LibreOffice wrote the workbook; its chain is B1 (sheet 1), B2, C1 (sheet 2), B1.
  const lo: Array<[what: string, profile: Record<string, string>, after: Chain, values: Values]> = [
    [
      'the second sheet only',
      without('full_name'),
      [
        ['Form', 'B1', '1', null],
        ['Form', 'B2', null, null],
        ['Data', 'C1', '2', null],
      ],
      { Form: { B1: '=UPPER("x")' }, Data: { B1: PROFILE.phone } },
    ],
    [
      'both sheets',
      PROFILE,
      [
        ['Form', 'B2', '1', null],
        ['Data', 'C1', '2', null],
      ],
      { Form: { B1: PROFILE.full_name }, Data: { B1: PROFILE.phone } },
    ],
  ];
  it.each(lo)('fills a workbook LibreOffice wrote, on %s', (_what, profile, after, values) => {
    const book = filled(officeFixture('lo-formulas.xlsx'), profile);
    expect(book.calc_chain).toEqual(after);
    expect(book.sheets).toMatchObject(values);
  });
});
