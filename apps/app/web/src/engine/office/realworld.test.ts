import fs from 'node:fs';
import path from 'node:path';
import { unzipSync } from 'fflate';
import { describe, expect, it, vi } from 'vitest';
import { fillOfficeForm } from './index';
import { readDocx, readXlsx, type XlsxReadBack } from '../testing/office-fixtures';
import { REALWORLD_OFFICE } from '../testing/office-corpus';

vi.setConfig({ testTimeout: 120_000 });

// Real forms from public repositories, kept beside the project (shared/corpus), never copied into it.
const DIR = REALWORLD_OFFICE;

const read = (name: string) => new Uint8Array(fs.readFileSync(path.join(DIR!, name)));
const profile = () =>
  JSON.parse(fs.readFileSync(path.join(DIR!, '..', 'realworld', 'profile.json'), 'utf8')) as Record<string, string>;
const fill = (name: string) => fillOfficeForm(read(name), name.endsWith('.docx') ? 'docx' : 'xlsx', profile());

const column = (ref: string) => [...ref.replace(/\d+$/, '')].reduce((n, ch) => n * 26 + ch.charCodeAt(0) - 64, 0);
const rowOf = (ref: string) => Number(/\d+$/.exec(ref)![0]);

/** Every cell the fill changed, as sheet!ref → value. */
function changes(before: XlsxReadBack, after: XlsxReadBack): Record<string, unknown> {
  const out: Record<string, unknown> = {};
  for (const [sheet, cells] of Object.entries(after.sheets)) {
    for (const [ref, value] of Object.entries(cells))
      if (before.sheets[sheet]?.[ref] !== value) out[`${sheet}!${ref}`] = value;
  }
  return out;
}

/** Where a written cell cannot be seen: a hidden sheet, row or column, or under another cell's merge. */
function unseen(after: XlsxReadBack, changed: Record<string, unknown>): string[] {
  return Object.keys(changed).filter((at) => {
    const [sheet, ref] = at.split('!') as [string, string];
    const layout = after.layout[sheet]!;
    const covered = layout.merged.some((range) => {
      const [first, last] = range.split(':') as [string, string];
      const inside =
        column(ref) >= column(first) &&
        column(ref) <= column(last) &&
        rowOf(ref) >= rowOf(first) &&
        rowOf(ref) <= rowOf(last);
      return inside && ref !== first;
    });
    return (
      layout.state !== 'visible' ||
      layout.hidden_columns.includes(column(ref)) ||
      layout.hidden_rows.includes(rowOf(ref)) ||
      covered
    );
  });
}

describe.skipIf(DIR === null)('real Word and Excel forms', () => {
  it.each(['employee_information_form.xlsx', 'ph_csc_pds_form212.xlsx'])(
    '%s: every value is written where it can be seen',
    (name) => {
      const after = readXlsx(fill(name).data);
      const changed = changes(readXlsx(read(name)), after);
      expect(Object.keys(changed).length).toBeGreaterThan(0);
      expect(unseen(after, changed)).toEqual([]);
    },
  );

  it('fills the employee form beside its labels, never its section headings', () => {
    const changed = changes(
      readXlsx(read('employee_information_form.xlsx')),
      readXlsx(fill('employee_information_form.xlsx').data),
    );
    expect(changed).toMatchObject({
      'Sheet1!C6': 'Priya Anand Sharma',
      'Sheet1!C13': '05/17/1990',
      'Sheet1!C21': '+1 217-555-0199',
      'Sheet1!C23': 'priya.sharma@example.com',
      'Sheet1!C34': 'K1234567',
    });
    // "Contact Details :" and "PAN/Passport/VISA details:" head sections; the spouse's and parents' names are others'.
    for (const ref of ['C5', 'C17', 'C26', 'C32', 'C15', 'C16']) expect(changed).not.toHaveProperty(`Sheet1!${ref}`);
  });

  it("fills the personal data sheet's own rows in their boxes, the date in its layout, and nothing of the family", () => {
    const changed = changes(readXlsx(read('ph_csc_pds_form212.xlsx')), readXlsx(fill('ph_csc_pds_form212.xlsx').data));
    expect(changed).toMatchObject({
      'C1!D10': 'Sharma',
      'C1!D11': 'Priya',
      'C1!D12': 'Anand',
      'C1!D13': '17/05/1990', // (dd/mm/yyyy)
      'C1!D15': 'Jaipur',
    });
    // Civil status, sex and citizenship are check boxes, the second citizenship's country a drop-down: nothing
    // under them, nor in the cells between them and their labels.
    for (const ref of ['D16', 'D17', 'J13', 'L16', 'C16', 'H13']) expect(changed).not.toHaveProperty(`C1!${ref}`);
    // A licence's "Valid Until" is no passport's expiry.
    expect(changed).not.toHaveProperty('C2!K5');
    // The spouse (22.), father (24.) and mother (25.) blocks and the children's list stay empty.
    const family = Object.keys(changed).filter((at) => /^C1!/.test(at) && rowOf(at) >= 36 && rowOf(at) <= 49);
    expect(family).toEqual([]);
  });

  it('fills the conference registration through the matcher: e-mail and address found', () => {
    const result = fill('aie_conf_registration_form.docx');
    const rows = readDocx(result.data).tables[0]!.map((row) => [...new Set(row)]);
    expect(rows).toContainEqual(['First Name', 'Priya', 'Last Name', 'Sharma']);
    expect(rows).toContainEqual(['Postcode', '62704', 'E-mail', 'priya.sharma@example.com']);
    expect(rows.find((row) => row[0] === '*Detailed Address')?.[1]).toMatch(/^742 Evergreen Terrace/);
  });

  it("gives the club's child and emergency contacts none of the person's data", () => {
    const doc = readDocx(fill('club_registration_form.docx').data);
    const all = JSON.stringify(doc.texts);
    expect(doc.tables[0]![0]).toEqual(readDocx(read('club_registration_form.docx')).tables[0]![0]);
    expect(doc.tables[5]).toEqual(readDocx(read('club_registration_form.docx')).tables[5]);
    expect(all).not.toContain('05/17/1990');
  });

  it('writes nothing into a document without a matching place, and copies it as it was', () => {
    const original = read('selu_docx_form_test.docx');
    const result = fill('selu_docx_form_test.docx');
    expect(result.filled).toBe(0);
    expect(unzipSync(result.data)['word/document.xml']).toEqual(unzipSync(original)['word/document.xml']);
  });
});
