import { describe, expect, it, vi } from 'vitest';
import { fillOfficeForm } from './index';
import { minimalDocx, paragraphXml, PROFILE, without } from './testdata';
import { officeFixture, readDocx } from '../testing/office-fixtures';

// Fixtures are written by Python and LibreOffice on first use, and checked by Python readers.
vi.setConfig({ testTimeout: 120_000 });

const field = (name: string, ontology_key: string, value: string | null) => ({ name, ontology_key, value });

describe('fillOfficeForm on Word content controls', () => {
  it('fills controls by tag and alias, lists a control without a value, and leaves the labels alone', () => {
    const result = fillOfficeForm(officeFixture('content-controls.docx'), 'docx', without('passport_no'));
    expect(result.created).toBe(3);
    expect(result.filled).toBe(2);
    expect(result.fields).toEqual([
      field('full_name', 'full_name', 'Ada Lovelace'),
      field('Date of birth', 'date_of_birth', '12/10/1815'),
      field('passport', 'passport_no', null),
    ]);
    const doc = readDocx(result.data);
    expect(doc.controls).toEqual([
      // The placeholder split over two runs becomes one value, no longer shown as a placeholder.
      { tag: 'full_name', alias: 'Name of applicant', text: 'Ada Lovelace', placeholder: false },
      { tag: null, alias: 'Date of birth', text: '12/10/1815', placeholder: false },
      // No profile value: its text stays, the character reference included.
      { tag: 'passport', alias: null, text: 'P-—-000', placeholder: false },
      { tag: 'signature', alias: null, text: 'sign here', placeholder: false },
    ]);
    // Both runs of the split placeholder lose its grey style.
    expect(doc.control_runs[0]).toEqual([
      { text: 'Ada Lovelace', style: null, props: [] },
      { text: '', style: null, props: [] },
    ]);
    // The label pass does not run once a control matched: "Nationality:" stays as it was.
    expect(doc.texts).toEqual([
      'Ada Lovelace',
      'Born: 12/10/1815',
      'P-—-000',
      'sign here',
      'Nationality:',
      'Reference 007 & co',
    ]);
  });

  it('runs the label pass when no control has a key', () => {
    const result = fillOfficeForm(officeFixture('controls-unmatched.docx'), 'docx', PROFILE);
    expect([result.created, result.filled]).toEqual([1, 1]);
    expect(readDocx(result.data).paragraphs).toEqual(['Full name: ____ Ada Lovelace']);
  });
});

describe('the placeholder style of a filled control', () => {
  const control = (tag: string, runs: string, placeholder = true) =>
    `<w:sdt><w:sdtPr><w:tag w:val="${tag}"/>${placeholder ? '<w:showingPlcHdr/>' : ''}</w:sdtPr><w:sdtContent><w:p>${runs}</w:p></w:sdtContent></w:sdt>`;
  const run = (props: string, text: string) => `<w:r><w:rPr>${props}</w:rPr><w:t>${text}</w:t></w:r>`;
  const grey = '<w:rStyle w:val="PlaceholderText"/>';
  type Run = { text: string; style: string | null; props: string[] };
  const look = (text: string, style: string | null = null, ...props: string[]): Run => ({ text, style, props });
  const cases: Array<[what: string, body: string, profile: Record<string, string>, runs: Run[][]]> = [
    [
      'goes, and the run keeps its bold and colour',
      control('full_name', run(`${grey}<w:b/><w:color w:val="FF0000"/>`, 'Click here')),
      PROFILE,
      [[look('Ada Lovelace', null, 'b', 'color')]],
    ],
    [
      'goes from every run of a split placeholder',
      control('full_name', run(grey, 'Click ') + run(`<w:i/>${grey}`, 'here')),
      PROFILE,
      [[look('Ada Lovelace'), look('', null, 'i')]],
    ],
    [
      'is the only one to go: another character style stays',
      control('full_name', run('<w:rStyle w:val="Strong"/>', 'Name')),
      PROFILE,
      [[look('Ada Lovelace', 'Strong')]],
    ],
    [
      'stays in a control without a profile value, and in one the fill does not know',
      control('full_name', run(grey, 'Name')) +
        control('passport', run(grey, 'Passport')) +
        control('signature', run(grey, 'Sign')),
      without('passport_no'),
      [[look('Ada Lovelace')], [look('Passport', 'PlaceholderText')], [look('Sign', 'PlaceholderText')]],
    ],
    [
      'goes from a control no longer marked as showing its placeholder',
      control('full_name', run(grey, 'Name'), false),
      PROFILE,
      [[look('Ada Lovelace')]],
    ],
  ];
  it.each(cases)('%s', (_what, body, profile, runs) => {
    const doc = readDocx(fillOfficeForm(minimalDocx(body), 'docx', profile).data);
    expect(doc.control_runs).toEqual(runs);
  });
});

describe('fillOfficeForm on Word labels', () => {
  it('fills table cells and "Label:" paragraphs once per key, tables first', () => {
    const result = fillOfficeForm(officeFixture('labels.docx'), 'docx', PROFILE);
    expect(result.fields).toEqual([
      field('Full name', 'full_name', 'Ada Lovelace'),
      field('Date of birth:', 'date_of_birth', '12/10/1815'),
      field('Phone', 'phone', '+44 20 7946 0000'),
      field('Passport No.', 'passport_no', '007'),
      field('Nationality', 'nationality', 'British'),
      field('Address', 'address', "12 St James's Sq & <Annex>"),
    ]);
    expect([result.created, result.filled]).toEqual([6, 6]);
    const doc = readDocx(result.data);
    expect(doc.tables).toEqual([
      [
        ['Full name', 'Ada Lovelace'], // underscores replaced
        ['Date of birth:', '12/10/1815'], // an empty cell gets a run
        ['Nationality', 'Already here'], // a filled neighbour is left alone
        ['Name:', '____'], // "Name:" stands for nothing
        ['Phone', '+44 20 7946 0000'], // underscores and spaces count as empty
        ['Full name', '____'], // the key was written already
      ],
    ]);
    expect(doc.paragraphs).toEqual([
      'Passport No.: ________ 007',
      'Full name: ____',
      'Nationality: British',
      'Residential address of the applicant as on passport:',
      "Address：   12 St James's Sq & <Annex>",
      'Account number: 007',
    ]);
  });

  it('reads rows of nested tables, and a cell holding a table is not empty', () => {
    const result = fillOfficeForm(officeFixture('nested.docx'), 'docx', PROFILE);
    expect(result.fields).toEqual([field('Mobile', 'phone', '+44 20 7946 0000')]);
    expect(readDocx(result.data).tables[0]).toContainEqual(['Mobile', '+44 20 7946 0000']);
  });

  it('fills a document LibreOffice wrote', () => {
    const result = fillOfficeForm(officeFixture('lo-labels.docx'), 'docx', PROFILE);
    expect([result.created, result.filled]).toEqual([3, 3]);
    const doc = readDocx(result.data);
    expect(doc.tables).toEqual([
      [
        ['Full name', 'Ada Lovelace'],
        ['Date of birth', '12/10/1815'],
      ],
    ]);
    expect(doc.paragraphs).toEqual(['Passport No.: ________ 007', 'Telephone: 007']);
  });

  it('does not read a value it just wrote into a cell as the label of the next cell', () => {
    const row = ['Address', '', ''].map((text) => `<w:tc>${paragraphXml(text)}</w:tc>`).join('');
    const result = fillOfficeForm(
      minimalDocx(`<w:tbl><w:tblGrid><w:gridCol/><w:gridCol/><w:gridCol/></w:tblGrid><w:tr>${row}</w:tr></w:tbl>`),
      'docx',
      { address: '12 Contact Street', phone: '555' },
    );
    expect(result.fields).toEqual([field('Address', 'address', '12 Contact Street')]);
    expect(readDocx(result.data).tables).toEqual([[['Address', '12 Contact Street', '']]]);
  });

  it('fills nothing without the profile values, and changes no text', () => {
    const original = readDocx(officeFixture('labels.docx'));
    const result = fillOfficeForm(officeFixture('labels.docx'), 'docx', {});
    expect([result.created, result.filled, result.fields]).toEqual([0, 0, []]);
    const after = readDocx(result.data);
    expect([after.tables, after.paragraphs]).toEqual([original.tables, original.paragraphs]);
  });
});

describe('which paragraphs are labels', () => {
  const forty = 'Your passport number as in your passport'; // 40 characters
  const cases: Array<[text: string, label: string | null]> = [
    [`${forty}:`, forty],
    [`${forty}x:`, null],
    ['Passport:', 'Passport'],
    ['Passport : __ _ ', 'Passport'],
    ['Passport：', 'Passport'],
    ['Passport: 123', null],
    ['Passport', null],
    [':', null],
    ['Passport:x:', 'Passport:x'],
  ];
  it.each(cases)('%j → label %j', (text, label) => {
    const result = fillOfficeForm(minimalDocx(paragraphXml(text)), 'docx', { passport_no: 'P1' });
    expect(result.fields.map((f) => f.name)).toEqual(label === null ? [] : [label]);
    if (label !== null) expect(readDocx(result.data).paragraphs).toEqual([`${text} P1`]);
  });
});
