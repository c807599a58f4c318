import { describe, expect, it } from 'vitest';
import { blankFor } from './sheet-blanks';
import { readSheetLayout } from './sheet-layout';
import { child, parsePart } from './xml';

// A: 10 characters wide, B and C 5 each; B1:C1 is one drawn box, B2 and C2 plain cells.
const SHEET =
  '<worksheet><cols><col min="1" max="1" width="10" customWidth="1"/><col min="2" max="3" width="5" customWidth="1"/></cols>' +
  '<sheetData><row r="1"><c r="A1" t="inlineStr"><is><t>Name</t></is></c></row><row r="2"><c r="A2" t="inlineStr"><is><t>Phone</t></is></c></row></sheetData>' +
  '<mergeCells><mergeCell ref="B1:C1"/></mergeCells></worksheet>';
const root = child({ doc: parsePart(new TextEncoder().encode(SHEET), 'sheet') }, 'worksheet')!;
const layout = readSheetLayout(root, null);
const texts: Record<string, string> = { A1: 'Name', A2: 'Phone' };
const textAt = (c: number, r: number) => texts[String.fromCharCode(64 + c) + r] ?? '';

describe('whether a blank can show a value', () => {
  it.each([
    // The drawn box B1:C1 (10 wide) centres and clips on both sides: it holds a value up to 12 characters.
    [1, 12, 'B1'],
    [1, 13, null],
    // The plain cell B2 runs on over the empty C2 and beyond: a value shows, clipped at its end at worst.
    [2, 13, 'B2'],
    [2, 40, 'B2'],
  ])('row %i, %i characters → %s', (row, length, expected) => {
    const box = blankFor(layout, textAt, { c1: 1, r1: row, c2: 1, r2: row }, length);
    expect(box && String.fromCharCode(64 + box.c1) + box.r1).toBe(expected);
  });
});
