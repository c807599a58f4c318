import { describe, expect, it, vi } from 'vitest';
import { fillOfficeForm } from './index';
import { chainXlsx, inlineCell, PROFILE } from './testdata';
import { libreofficeCsv, officeFixture, readXlsx } from '../testing/office-fixtures';

// Fixtures are written by Python and LibreOffice on first use; results are checked by openpyxl and LibreOffice.
vi.setConfig({ testTimeout: 120_000 });

const SHEET = 'xl/worksheets/sheet1.xml';

const num = (ref: string, v: number) => `<c r="${ref}"><v>${v}</v></c>`;
const master = (ref: string, si: number, range: string, formula: string) =>
  `<c r="${ref}"><f t="shared" ref="${range}" si="${si}">${formula}</f></c>`;
const member = (ref: string, si: number) => `<c r="${ref}"><f t="shared" si="${si}"/></c>`;
const array = (ref: string, range: string, formula: string, v: number) =>
  `<c r="${ref}"><f t="array" ref="${range}">${formula}</f><v>${v}</v></c>`;

/** Cells grouped into rows by the row of their reference, rows and cells in the order given. */
function rowsOf(cells: readonly string[]): string {
  const rows = new Map<number, string[]>();
  for (const cell of cells) {
    const row = Number(/r="[A-Z]+(\d+)"/.exec(cell)![1]);
    rows.set(row, [...(rows.get(row) ?? []), cell]);
  }
  return [...rows]
    .sort(([a], [b]) => a - b)
    .map(([r, cs]) => `<row r="${r}">${cs.join('')}</row>`)
    .join('');
}

// A1:A6 hold 1…6. Shared groups: B2:B6 (si 0), D2:D3 (si 1), F2:G3 (si 2, two columns), H2:H4 (si 3, reading
// another sheet, with text in quotes). Arrays: J2:J4 and K2 alone; J5:J6 yields texts, and I6 labels J6.
const CELLS = [
  ...[1, 2, 3, 4, 5, 6].map((r) => num(`A${r}`, r)),
  master('B2', 0, 'B2:B6', 'A2*10+$A$1'),
  member('B3', 0),
  member('B4', 0),
  member('B5', 0),
  member('B6', 0),
  master('D2', 1, 'D2:D3', 'A2+1'),
  member('D3', 1),
  master('F2', 2, 'F2:G3', '$A2*100+COLUMN(A1)'),
  member('G2', 2),
  member('F3', 2),
  member('G3', 2),
  master('H2', 3, 'H2:H4', `'My data'!A2&amp;"-A2"`),
  member('H3', 3),
  member('H4', 3),
  array('J2', 'J2:J4', 'A2:A4*2', 4),
  num('J3', 6),
  num('J4', 8),
  array('K2', 'K2', 'SUM(A2:A4)', 9),
  '<c r="J5" t="str"><f t="array" ref="J5:J6">IF(A5:A6&gt;0,"","x")</f><v></v></c>',
  '<c r="J6" t="str"><v></v></c>',
  inlineCell('I6', 'Phone'),
];
const FORMULA_CELLS = [
  'B2',
  'B3',
  'B4',
  'B5',
  'B6',
  'D2',
  'D3',
  'F2',
  'G2',
  'F3',
  'G3',
  'H2',
  'H3',
  'H4',
  'J2',
  'K2',
  'J5',
];
const DATA = rowsOf([2, 3, 4].map((r) => num(`A${r}`, r * 10)));
const workbook = (names: Record<string, string>) =>
  chainXlsx(
    [
      { name: 'S', id: 1, rows: rowsOf(CELLS) },
      { name: 'My data', id: 2, rows: DATA },
    ],
    names,
    FORMULA_CELLS.map((ref, k) => `<c r="${ref}"${k === 0 ? ' i="1"' : ''}/>`).join(''),
  );

type FormulaXml = { t: string | null; ref: string | null; si: string | null; text: string } | undefined;
const sharedMaster = (si: string, ref: string, text: string): FormulaXml => ({ t: 'shared', ref, si, text });
const sharedMember = (si: string): FormulaXml => ({ t: 'shared', ref: null, si, text: '' });
const plain = (text: string): FormulaXml => ({ t: null, ref: null, si: null, text });

describe('block formulas a fill writes into', () => {
  const cases: Array<
    [
      what: string,
      names: Record<string, string>,
      xml: Record<string, FormulaXml>,
      openpyxl: Record<string, string | number>,
      computed: Record<string, string>,
      lost: string[],
    ]
  > = [
    [
      'the master of a shared formula: the next cell becomes master, the formula moved to it',
      { Full_Name: 'S!$B$2' },
      { B2: undefined, B3: sharedMaster('0', 'B3:B6', 'A3*10+$A$1'), B4: sharedMember('0'), B6: sharedMember('0') },
      { B2: PROFILE.full_name, B3: '=A3*10+$A$1', B4: '=A4*10+$A$1', B6: '=A6*10+$A$1' },
      { B2: PROFILE.full_name, B3: '31', B4: '41', B5: '51', B6: '61' },
      ['B2'],
    ],
    [
      'the master and the cell after it: the first cell left becomes master',
      { Full_Name: 'S!$B$2', Phone: 'S!$B$3' },
      { B3: undefined, B4: sharedMaster('0', 'B4:B6', 'A4*10+$A$1'), B5: sharedMember('0') },
      { B3: PROFILE.phone, B4: '=A4*10+$A$1', B5: '=A5*10+$A$1' },
      { B2: PROFILE.full_name, B3: PROFILE.phone, B4: '41', B5: '51', B6: '61' },
      ['B2', 'B3'],
    ],
    [
      'a member of a shared formula: the master stays as it was',
      { Full_Name: 'S!$B$4' },
      { B2: sharedMaster('0', 'B2:B6', 'A2*10+$A$1'), B4: undefined, B5: sharedMember('0') },
      { B2: '=A2*10+$A$1', B3: '=A3*10+$A$1', B5: '=A5*10+$A$1' },
      { B2: '21', B3: '31', B4: PROFILE.full_name, B5: '51' },
      ['B4'],
    ],
    [
      'every cell of a shared formula: nothing is left to mend',
      { Full_Name: 'S!$D$2', Phone: 'S!$D$3' },
      { D2: undefined, D3: undefined, B2: sharedMaster('0', 'B2:B6', 'A2*10+$A$1') },
      { D2: PROFILE.full_name, D3: PROFILE.phone },
      { D2: PROFILE.full_name, D3: PROFILE.phone, B3: '31' },
      ['D2', 'D3'],
    ],
    [
      'the master of a block two columns wide: a cell left of the new master gets a formula of its own',
      { Full_Name: 'S!$F$2' },
      { G2: sharedMaster('2', 'G2:G3', '$A2*100+COLUMN(B1)'), F3: plain('$A3*100+COLUMN(A2)'), G3: sharedMember('2') },
      { G2: '=$A2*100+COLUMN(B1)', F3: '=$A3*100+COLUMN(A2)', G3: '=$A3*100+COLUMN(B2)' },
      { F2: PROFILE.full_name, G2: '202', F3: '301', G3: '302' },
      ['F2'],
    ],
    [
      'the master of a shared formula reading another sheet: the sheet stays, text in quotes too',
      { Full_Name: 'S!$H$2' },
      { H3: sharedMaster('3', 'H3:H4', `'My data'!A3&"-A2"`) },
      { H3: `='My data'!A3&"-A2"`, H4: `='My data'!A4&"-A2"` },
      { H3: '30-A2', H4: '40-A2' },
      ['H2'],
    ],
    [
      'a cell inside an array: the array goes, its other cells keep their values',
      { Full_Name: 'S!$J$3' },
      { J2: undefined, K2: { t: 'array', ref: 'K2', si: null, text: 'SUM(A2:A4)' } },
      { J2: 4, J3: PROFILE.full_name, J4: 8, K2: '=SUM(A2:A4)' },
      { J2: '4', J3: PROFILE.full_name, J4: '8', K2: '9' },
      ['J2'],
    ],
    [
      'the first cell of an array: the other cells keep their values',
      { Full_Name: 'S!$J$2' },
      { J2: undefined },
      { J2: PROFILE.full_name, J3: 6, J4: 8 },
      { J2: PROFILE.full_name, J3: '6', J4: '8' },
      ['J2'],
    ],
    [
      'a labelled cell inside an array',
      {},
      { J5: undefined },
      { J6: PROFILE.phone },
      { I6: 'Phone', J6: PROFILE.phone, B2: '21' },
      ['J5'],
    ],
  ];
  it.each(cases)('%s', (_what, names, xml, openpyxl, computed, lost) => {
    const data = fillOfficeForm(workbook(names), 'xlsx', PROFILE).data;
    const book = readXlsx(data);
    expect(book.openpyxl_error).toBeUndefined();
    expect(book.formula_problems).toEqual([]);
    expect(book.chain_problems).toEqual([]);
    expect(book.calc_chain!.map(([, ref]) => ref)).toEqual(FORMULA_CELLS.filter((ref) => !lost.includes(ref)));
    const formulas = book.formula_xml[SHEET]!;
    for (const [ref, f] of Object.entries(xml)) expect(formulas[ref], ref).toEqual(f);
    expect(book.sheets['S']).toMatchObject(openpyxl);
    const sheet = libreofficeCsv([['filled.xlsx', data]]).get('filled.xlsx')!;
    const shown = Object.fromEntries(
      Object.keys(computed).map((ref) => {
        const [, letters, row] = /^([A-Z]+)(\d+)$/.exec(ref)!;
        return [ref, sheet[Number(row) - 1]?.[letters!.charCodeAt(0) - 65] ?? ''];
      }),
    );
    expect(shown).toEqual(computed);
  });

  it('leaves a sheet whose blocks were not written into as it was', () => {
    const data = fillOfficeForm(workbook({ Full_Name: 'S!$A$1' }), 'xlsx', PROFILE).data;
    const book = readXlsx(data);
    expect(book.formula_problems).toEqual([]);
    expect(book.calc_chain!.map(([, ref]) => ref)).toEqual(FORMULA_CELLS);
    expect(book.formula_xml[SHEET]).toMatchObject({
      B2: sharedMaster('0', 'B2:B6', 'A2*10+$A$1'),
      B3: sharedMember('0'),
      J2: { t: 'array', ref: 'J2:J4', text: 'A2:A4*2' },
    });
  });

  // LibreOffice wrote formulas filled down B1:B4 (each with its own text) and arrays over C1:C3 and D1:D2;
  // Full_Name names C2, inside the first, and Phone names D1, the second's first cell.
  const lo: Array<[what: string, profile: Record<string, string>, formulas: string[], computed: string[][]]> = [
    [
      'a cell inside an array',
      { full_name: PROFILE.full_name },
      ['B1', 'D1', 'B2', 'B3', 'B4'],
      [
        ['1', '11', '2', '101'],
        ['2', '21', PROFILE.full_name, '102'],
        ['3', '31', '6'],
        ['4', '41'],
      ],
    ],
    [
      'inside one array and on the first cell of another',
      PROFILE,
      ['B1', 'B2', 'B3', 'B4'],
      [
        ['1', '11', '2', PROFILE.phone],
        ['2', '21', PROFILE.full_name, '102'],
        ['3', '31', '6'],
        ['4', '41'],
      ],
    ],
  ];
  it.each(lo)('fills a workbook LibreOffice wrote, %s', (_what, profile, formulas, computed) => {
    const data = fillOfficeForm(officeFixture('lo-array.xlsx'), 'xlsx', profile).data;
    const book = readXlsx(data);
    expect(book.openpyxl_error).toBeUndefined();
    expect(book.formula_problems).toEqual([]);
    expect(book.formulas[SHEET]).toEqual(formulas);
    const sheet = libreofficeCsv([['filled.xlsx', data]]).get('filled.xlsx')!;
    // Rows as shown, without the empty cells that pad them to the widest.
    expect(sheet.map((row) => row.join(',').replace(/,+$/, '').split(','))).toEqual(computed);
  });
});
