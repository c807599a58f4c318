import { describe, expect, it } from 'vitest';
import { shiftFormula } from './formula-shift';

describe('a formula moved to another cell', () => {
  const cases: Array<[what: string, formula: string, rows: number, columns: number, moved: string]> = [
    ['a relative cell', 'A1*10', 1, 0, 'A2*10'],
    ['anchored parts stay', '$A$1+$A1+A$1', 2, 3, '$A$1+$A3+D$1'],
    ['a column past Z', 'Z9+AZ1', 0, 1, 'AA9+BA1'],
    ['up and left', 'C3-B2', -1, -1, 'B2-A1'],
    ['a range, both ends', 'SUM(A1:B2)', 3, 1, 'SUM(B4:C5)'],
    ['a range anchored at one end', 'SUM($A$1:A1)', 4, 0, 'SUM($A$1:A5)'],
    ['whole columns move across only', 'SUM(A:B)+COUNT($C:C)', 5, 2, 'SUM(C:D)+COUNT($C:E)'],
    ['whole rows move down only', 'SUM(1:2)+SUM($3:3)', 5, 2, 'SUM(6:7)+SUM($3:8)'],
    ['text in double quotes stays', 'IF(A1="B2",A1&"""C3""","x")', 1, 1, 'IF(B2="B2",B2&"""C3""","x")'],
    ['a sheet-qualified cell', 'Sheet1!A1+Data!$B2', 1, 1, 'Sheet1!B2+Data!$B3'],
    [
      'a quoted sheet name, with a quote and a reference in it',
      "'My sheet'!A1+'Bob''s A1'!B1:C2",
      2,
      0,
      "'My sheet'!A3+'Bob''s A1'!B3:C4",
    ],
    ['a sheet range prefix', 'SUM(Jan:Dec!B2)', 1, 0, 'SUM(Jan:Dec!B3)'],
    ['functions whose names look like cells', 'LOG10(A1)+ATAN2(B1,C1)', 1, 0, 'LOG10(A2)+ATAN2(B2,C2)'],
    ['prefixed and dotted function names', '_xlfn.STDEV.S(A1:A3)', 1, 0, '_xlfn.STDEV.S(A2:A4)'],
    ['names stay', 'Tax_Rate*A1+Total2025x+ABCD1', 1, 0, 'Tax_Rate*A2+Total2025x+ABCD1'],
    ['numbers stay, exponents too', '1.5E+3*A1+2E5+.5', 1, 0, '1.5E+3*A2+2E5+.5'],
    ['a table column stays', 'SUM(Table1[Amount])+A1', 1, 0, 'SUM(Table1[Amount])+A2'],
    ['a linked workbook keeps its index', '[1]Sheet1!A1', 1, 0, '[1]Sheet1!A2'],
    ['error values stay', 'IFERROR(A1,#N/A)+#REF!', 1, 0, 'IFERROR(A2,#N/A)+#REF!'],
    ['a cell shifted above the sheet', 'A1+B2', -1, 0, '#REF!+B1'],
    ['a cell shifted left of the sheet, with its sheet', 'Data!A5', 0, -1, 'Data!#REF!'],
    ['a range with one end off the sheet', 'SUM(A1:B2)', 0, 16383, 'SUM(#REF!)'],
    ['the last row', 'A1048575', 1, 0, 'A1048576'],
    ['past the last row', 'A1048576', 1, 0, '#REF!'],
    ['past the last column', 'XFD1', 0, 1, '#REF!'],
    ['lower-case references read as references', 'a1+b$2', 1, 1, 'B2+C$2'],
    ['nothing to move', 'PI()*2', 4, 4, 'PI()*2'],
  ];
  it.each(cases)('%s', (_what, formula, rows, columns, moved) => {
    expect(shiftFormula(formula, rows, columns)).toBe(moved);
  });

  it('moves back to where it was', () => {
    const formula = "SUM($A1:C$3)+'S 2'!D4*B:B+2:2";
    expect(shiftFormula(shiftFormula(formula, 7, 3), -7, -3)).toBe(formula);
  });
});
