import { describe, expect, it, vi } from 'vitest';
import { columnLetters, columnNumber, writeCell } from './excel';
import { fillOfficeForm } from './index';
import { inlineCell, minimalXlsx, PROFILE, without } from './testdata';
import { buildPart, parsePart, tagOf, type XmlNode } from './xml';
import { officeFixture, readXlsx } from '../testing/office-fixtures';

// Fixtures are written by Python and LibreOffice on first use, and checked by Python readers.
vi.setConfig({ testTimeout: 120_000 });

const field = (name: string, ontology_key: string, value: string | null) => ({ name, ontology_key, value });

describe('fillOfficeForm on Excel defined names', () => {
  it('writes single-cell names as inline strings, keeping the cell style, and ignores ranges and unknown sheets', () => {
    const result = fillOfficeForm(officeFixture('names.xlsx'), 'xlsx', without('phone'));
    expect(result.fields).toEqual([
      field('Full_Name', 'full_name', 'Ada Lovelace'),
      field('Nationality', 'nationality', 'British'),
      field('Phone', 'phone', null),
    ]);
    expect([result.created, result.filled]).toEqual([3, 2]);
    const book = readXlsx(result.data);
    expect(book.sheets).toEqual({
      // B3 held a bold formula: the value replaces the formula, the bold style stays. No label was filled.
      'Sheet 1': { A3: 'Full name', B3: 'Ada Lovelace', A10: 'Date of birth' },
      Data: { C2: 'British' },
    });
    expect(book.styles['Sheet 1']).toEqual({ B3: { bold: true } });
    expect(book.formulas['xl/worksheets/sheet1.xml']).toEqual([]);
  });

  it('counts a name on a missing sheet part or one without sheet data as found, not filled', () => {
    const result = fillOfficeForm(officeFixture('names-missing.xlsx'), 'xlsx', PROFILE);
    expect(result.fields).toEqual([
      field('Full_Name', 'full_name', 'Ada Lovelace'),
      field('Nationality', 'nationality', 'British'),
      field('Phone', 'phone', '+44 20 7946 0000'),
    ]);
    expect([result.created, result.filled]).toEqual([3, 1]);
    expect(readXlsx(result.data).sheets['Sheet 1']).toEqual({
      A3: 'Full name',
      B3: 'Ada Lovelace',
      A10: 'Date of birth',
    });
  });
});

describe('fillOfficeForm on Excel labels', () => {
  it('writes right of a label, else below, once per key, and keeps text as written', () => {
    const result = fillOfficeForm(officeFixture('labels.xlsx'), 'xlsx', PROFILE);
    expect(result.fields).toEqual([
      field('Full name', 'full_name', 'Ada Lovelace'),
      field('Date of birth', 'date_of_birth', '12/10/1815'),
      field('Passport', 'passport_no', '007'),
    ]);
    expect(readXlsx(result.data).sheets).toEqual({
      Form: {
        A1: 'Full name',
        B1: 'x',
        A2: 'Ada Lovelace', // B1 taken: below
        D1: 'Nationality',
        E1: 'y',
        D2: 'z', // both taken: nothing
        A5: 'Date of birth',
        B5: '12/10/1815', // right
        A8: 'Name:', // stands for nothing
        A10: '007',
        B10: 7, // text and number as they were
      },
      // Full name was written on the first sheet already; the value "007" stays text.
      Other: { A1: 'Full name', A3: 'Passport', B3: '007' },
    });
  });

  it('keeps rows and cells in order, reads inline and rich strings, and survives a huge shared-string index', () => {
    const result = fillOfficeForm(officeFixture('handmade.xlsx'), 'xlsx', PROFILE);
    expect(result.fields.map((f) => f.name)).toEqual([
      'Phone',
      'Full name',
      'Nationality',
      'Passport',
      'Address',
      'Date of birth',
    ]);
    const book = readXlsx(result.data);
    expect(book.order['xl/worksheets/sheet1.xml']).toEqual([
      ['2', 'A2', 'B2', 'C2'],
      ['5', 'C5', 'D5'],
      ['6', 'C6'],
      ['7', 'A7', 'B7'],
      ['9', 'A9', 'B9', 'C9'],
      ['10', 'AA10', 'AB10'],
      ['11', 'Z11', 'AA11'],
    ]);
    expect(book.cells['xl/worksheets/sheet1.xml']).toMatchObject({
      B2: PROFILE.phone,
      C6: PROFILE.full_name,
      B7: PROFILE.nationality, // label "Nation" + "ality" without its phonetic hint
      A9: '99999999999999999999', // an index past the strings reads as empty, and stays
      C9: PROFILE.passport_no,
      AB10: PROFILE.address,
      AA11: PROFILE.date_of_birth,
    });
  });

  it('does not read a value it wrote as a label', () => {
    const result = fillOfficeForm(minimalXlsx(`<row r="1">${inlineCell('A1', 'Full name')}</row>`), 'xlsx', {
      full_name: 'Mobile Unit 7',
      phone: '555',
    });
    expect(result.fields).toEqual([field('Full name', 'full_name', 'Mobile Unit 7')]);
    expect(readXlsx(result.data).sheets).toEqual({ S: { A1: 'Full name', B1: 'Mobile Unit 7' } });
  });

  it.each([
    ['a lower-case reference', `<row r="1">${inlineCell('a1', 'Full name')}</row>`],
    ['digits first', `<row r="1">${inlineCell('1A', 'Full name')}</row>`],
    ['no reference', '<row r="1"><c t="inlineStr"><is><t>Full name</t></is></c></row>'],
    ['a string index past the end', '<row r="1"><c r="A1" t="s"><v>18446744073709551616</v></c></row>'],
    ['a string index that is not a number', '<row r="1"><c r="A1" t="s"><v>-1</v></c></row>'],
  ])('fills nothing beside a label cell with %s', (_what, rows) => {
    const result = fillOfficeForm(minimalXlsx(rows), 'xlsx', PROFILE);
    expect([result.created, result.filled, result.fields]).toEqual([0, 0, []]);
  });

  it('fills a workbook LibreOffice wrote (shared strings)', () => {
    const result = fillOfficeForm(officeFixture('lo-labels.xlsx'), 'xlsx', PROFILE);
    expect([result.created, result.filled]).toEqual([3, 3]);
    expect(readXlsx(result.data).sheets).toEqual({
      'lo-labels': {
        A1: 'Full name',
        B1: PROFILE.full_name,
        A2: 'Date of birth',
        B2: PROFILE.date_of_birth,
        A3: 'Phone',
        B3: PROFILE.phone,
        C3: 'x',
      },
    });
  });
});

describe('the cell writer', () => {
  const NS = 'xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"';
  const write = (rows: string, ref: string) => {
    const tree = parsePart(
      new TextEncoder().encode(`<worksheet ${NS}><sheetData>${rows}</sheetData></worksheet>`),
      'sheet',
    );
    const data = (tree[0]!['worksheet'] as XmlNode[]).find((n) => tagOf(n) === 'sheetData')!;
    const wrote = writeCell(data, ref, 'V');
    const xml = new TextDecoder().decode(buildPart(tree));
    return { wrote, rows: xml.slice(xml.indexOf('<sheetData>') + 11, xml.indexOf('</sheetData>')) };
  };
  const v = (ref: string, s?: string) => `<c r="${ref}"${s ? ` s="${s}"` : ''} t="inlineStr"><is><t>V</t></is></c>`;
  const cases: Array<[what: string, rows: string, ref: string, after: string, wrote?: 'added' | 'replaced']> = [
    [
      'a new row after the last',
      '<row r="1"><c r="A1"/></row>',
      'B3',
      `<row r="1"><c r="A1"/></row><row r="3">${v('B3')}</row>`,
    ],
    [
      'a new row before a larger one',
      '<row r="1"></row><row r="5"></row>',
      'A3',
      `<row r="1"></row><row r="3">${v('A3')}</row><row r="5"></row>`,
    ],
    [
      'a row without r counts as 0',
      '<row></row><row r="9"></row>',
      'A2',
      `<row></row><row r="2">${v('A2')}</row><row r="9"></row>`,
    ],
    [
      'a cell between its neighbours',
      '<row r="2"><c r="A2"/><c r="C2"/></row>',
      'B2',
      `<row r="2"><c r="A2"/>${v('B2')}<c r="C2"/></row>`,
    ],
    [
      'a cell after Z before AA',
      '<row r="1"><c r="Z1"/><c r="AA1"/></row>',
      'AB1',
      `<row r="1"><c r="Z1"/><c r="AA1"/>${v('AB1')}</row>`,
    ],
    [
      'AA comes after Z',
      '<row r="1"><c r="B1"/><c r="AB1"/></row>',
      'Z1',
      `<row r="1"><c r="B1"/>${v('Z1')}<c r="AB1"/></row>`,
    ],
    [
      'a replaced cell keeps its style, not its formula or type',
      '<row r="4"><c r="D4" s="3" t="n"><f>1+1</f><v>2</v></c></row>',
      'D4',
      `<row r="4">${v('D4', '3')}</row>`,
      'replaced',
    ],
    [
      'over an empty cell, which counts as replaced',
      '<row r="1"><c r="A1" s="2"/></row>',
      'A1',
      `<row r="1">${v('A1', '2')}</row>`,
      'replaced',
    ],
  ];
  it.each(cases)('inserts %s', (_what, rows, ref, after, wrote = 'added') => {
    expect(write(rows, ref)).toEqual({ wrote, rows: after });
  });

  it.each(['b3', '3B', 'B', '', 'A1:B2', '$A$1'])('leaves the sheet alone for the reference %j', (ref) => {
    expect(write('<row r="1"><c r="A1"/></row>', ref)).toEqual({ wrote: null, rows: '<row r="1"><c r="A1"/></row>' });
  });

  it.each([
    [1, 'A'],
    [26, 'Z'],
    [27, 'AA'],
    [52, 'AZ'],
    [53, 'BA'],
    [702, 'ZZ'],
    [703, 'AAA'],
    [16384, 'XFD'],
  ])('column %i is %s and back', (n, letters) => {
    expect(columnLetters(n)).toBe(letters);
    expect(columnNumber(letters)).toBe(n);
  });
});
