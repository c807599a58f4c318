import { unzipSync } from 'fflate';
import { describe, expect, it, vi } from 'vitest';
import { fillOfficeForm } from './index';
import { minimalDocx, paragraphXml, RICH_PROFILE } from './testdata';
import { libreofficeText, officeFixture, readDocx, readXlsx } from '../testing/office-fixtures';

vi.setConfig({ testTimeout: 120_000 });

const ADDRESS = "12 St James's Square, London, Middlesex, SW1Y 4JH, United Kingdom";

describe('Word labels write where a person sees the value', () => {
  let filled: ReturnType<typeof fillOfficeForm> | undefined;
  const result = () => (filled ??= fillOfficeForm(officeFixture('shapes.docx'), 'docx', RICH_PROFILE));

  it('finds the e-mail and the whole address through the matcher, and writes each datum once', () => {
    expect(result().fields.map((f) => [f.name, f.ontology_key, f.value])).toEqual([
      ['First name', 'first_name', 'Ada'],
      ['E-mail', 'email_address', 'ada@example.org'],
      ['Address', 'address', ADDRESS],
      ['Surname', 'last_name', 'Lovelace'],
      ['Date of birth', 'date_of_birth', '12/10/1815'],
      ['Passport No.', 'passport_no', '007'],
      ['Mobile', 'cell_phone', RICH_PROFILE.cell_phone],
    ]);
  });

  it('fills a blank spanning columns, a blank under its caption, never a list of rows or a merged continuation', () => {
    expect(readDocx(result().data).tables).toEqual([
      [
        ['First name', 'Ada', 'Ada'], // one cell over two grid columns, read back once per column
        ['E-mail', 'ada@example.org', ''],
        ['Address', ADDRESS, 'City'],
        ['Religion', ADDRESS, 'Nationality'], // the address cell continues down; Religion takes nothing
      ],
      [
        ['Surname', 'Date of birth'],
        ['Lovelace', '12/10/1815'],
      ],
      [
        ['Referee', 'Telephone'], // three empty rows ask for a list of other people
        ['', ''],
        ['', ''],
        ['', ''],
      ],
    ]);
  });

  it('writes after "Label:" in the label\'s typeface and size, and keeps line breaks in attributes', () => {
    const doc = readDocx(result().data);
    const passport = doc.runs.find((runs) => runs[0]?.text === 'Passport No.:');
    expect(passport).toEqual([
      { text: 'Passport No.:', font: 'Courier New', size: '28', bold: true },
      { text: ' 007', font: 'Courier New', size: '28', bold: false },
    ]);
    expect(doc.attribute_breaks).toEqual(['UEsDBBQABgAIAAAAIQ\nBa6zHkFAEAAOkDAAAT\nAAAAW0NvbnRlbnRf']);
  });

  it('shows the values when LibreOffice opens the filled document', () => {
    const text = libreofficeText([['shapes.docx', result().data]]).get('shapes.docx');
    for (const shown of [
      /Passport No\.: 007/,
      /Mobile: \+44 7700 900123/,
      /ada@example\.org/,
      /Lovelace\s+12\/10\/1815/,
    ]) {
      expect(text).toMatch(shown);
    }
  });
});

describe('named fields through the matcher', () => {
  it('fills content controls named "E-mail" and "MobileNumber", never one about the spouse', () => {
    const result = fillOfficeForm(officeFixture('aliases.docx'), 'docx', RICH_PROFILE);
    expect(result.fields.map((f) => [f.name, f.ontology_key, f.value])).toEqual([
      ['E-mail', 'email_address', 'ada@example.org'],
      ['MobileNumber', 'cell_phone', RICH_PROFILE.cell_phone],
    ]);
    expect(readDocx(result.data).controls.map((c) => c.text)).toEqual([
      'ada@example.org',
      RICH_PROFILE.cell_phone,
      'z',
    ]);
  });

  it('fills defined names the matcher knows, and never a cell on a hidden sheet, row or column', () => {
    const result = fillOfficeForm(officeFixture('names-matcher.xlsx'), 'xlsx', RICH_PROFILE);
    expect([result.created, result.filled]).toEqual([5, 2]);
    expect(readXlsx(result.data).sheets).toEqual({
      Form: { A2: 'E-mail', B2: 'ada@example.org', A3: 'Mobile', B3: RICH_PROFILE.cell_phone },
      Lists: {},
    });
  });
});

describe('blanks drawn as placeholders or lines', () => {
  it('writes into a text control still showing its placeholder and after a line of underscores, never a check box', () => {
    const result = fillOfficeForm(officeFixture('placeholders.docx'), 'docx', {
      ...RICH_PROFILE,
      marital_status: 'Married',
    });
    expect(result.fields.map((f) => f.name)).toEqual(['E-mail', 'Full name', 'Nationality']);
    const doc = readDocx(result.data);
    expect(doc.texts).toEqual([
      'Full name: Ada Lovelace',
      'E-mail',
      'ada@example.org',
      'Nationality ________ British',
      'Married: \u2610',
    ]);
    expect(doc.controls.map((c) => [c.text, c.placeholder])).toEqual([
      ['Ada Lovelace', false],
      ['ada@example.org', false],
      ['\u2610', true],
    ]);
    // The written controls lose the grey placeholder style.
    expect(
      doc.control_runs
        .slice(0, 2)
        .flat()
        .map((run) => run.style),
    ).toEqual([null, null]);
  });
});

describe('several blanks on one line', () => {
  it("fills each label's blank in one run, over several runs and after tabs, and no line without labels", () => {
    const result = fillOfficeForm(officeFixture('inline.docx'), 'docx', RICH_PROFILE);
    expect(result.fields.map((f) => f.name)).toEqual([
      'Full name',
      'Date of birth',
      'Nationality',
      'Passport No.',
      'Mobile',
      'E-mail',
    ]);
    const doc = readDocx(result.data);
    expect(doc.paragraphs).toEqual([
      'Full name: ________ Ada Lovelace  Date of birth: ________ 12/10/1815',
      'Nationality: ______ British  Passport No.: ______ 007',
      `Mobile:\t ${RICH_PROFILE.cell_phone} E-mail:\t ada@example.org`,
      'Time 10:30 ____ no label',
    ]);
    // The underlined blank stays a run of its own; the value after it is not underlined.
    expect(doc.runs[1]!.map((run) => run.text)).toEqual([
      'Nationality: ',
      '______',
      ' British',
      '  Passport No.: ______',
      ' 007',
    ]);
  });
});

describe('what the Word fill leaves alone', () => {
  it("never gives the person's data to a row opened by another person or to a caption under a request for others", () => {
    const result = fillOfficeForm(officeFixture('others.docx'), 'docx', RICH_PROFILE);
    expect(result.fields.map((f) => [f.name, f.value])).toEqual([
      ['Your name', 'Ada Lovelace'],
      ['Telephone', RICH_PROFILE.cell_phone],
      ['E-mail', 'ada@example.org'],
    ]);
    expect(readDocx(result.data).tables).toEqual([
      [
        ['Child\u2019s name', '', 'Date of birth', ''],
        ['Your name', 'Ada Lovelace', 'Telephone', RICH_PROFILE.cell_phone],
      ],
      [
        ['Name', 'Mobile'],
        ['', ''],
      ],
      [
        // The child's address row leaves room to write in: it heads nothing, and the e-mail under it is the
        // person's; the emergency contact's row heads the mobile under it.
        ['Child\u2019s home address:\n\n', 'Child\u2019s home address:\n\n'],
        ['E-mail', 'ada@example.org'],
        ['Emergency contact', 'Emergency contact'],
        ['Mobile', ''],
      ],
    ]);
  });

  it('copies the document part as it was when nothing was written', () => {
    const original = officeFixture('shapes.docx');
    const result = fillOfficeForm(original, 'docx', { religion_note: 'x' });
    expect(result.filled).toBe(0);
    expect(unzipSync(result.data)['word/document.xml']).toEqual(unzipSync(original)['word/document.xml']);
  });

  it.each([
    ['a control character', 'Ada\u0001Lovelace'],
    ['a half of a surrogate pair', 'Ada \ud800'],
    ['a non-character', 'Ada \uffff'],
  ])('finds but never writes a value holding %s', (_what, value) => {
    const result = fillOfficeForm(minimalDocx(paragraphXml('Full name:') + paragraphXml('Nationality:')), 'docx', {
      full_name: value,
      nationality: 'British',
    });
    expect([result.created, result.filled]).toEqual([2, 1]);
    expect(result.fields.map((f) => f.name)).toEqual(['Full name', 'Nationality']);
    expect(readDocx(result.data).paragraphs).toEqual(['Full name:', 'Nationality: British']);
  });
});
