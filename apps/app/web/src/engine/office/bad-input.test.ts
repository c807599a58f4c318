import { deflateSync, strToU8, zipSync } from 'fflate';
import { describe, expect, it, vi } from 'vitest';
import { fillOfficeForm, OfficeError, officeToPdf } from './index';
import { minimalDocx, paragraphXml, PROFILE, rawZip } from './testdata';
import { readZip } from './zip';
import { officeFixture, zipListing } from '../testing/office-fixtures';

// Fixtures are written by Python and LibreOffice on first use, and checked by Python readers.
vi.setConfig({ testTimeout: 120_000 });

const MiB = 1 << 20;
const zeros = (n: number) => new Uint8Array(n);
const deflatedZeros = (n: number) => deflateSync(zeros(n));
const docxWith = (documentXml: string) => zipSync({ 'word/document.xml': strToU8(documentXml) });
const W = 'xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"';

/** The error a call throws, and proof that it left its input alone. */
function refusal(call: (bytes: Uint8Array) => unknown, bytes: Uint8Array): OfficeError | Error {
  const copy = bytes.slice();
  let thrown: unknown;
  try {
    call(bytes);
  } catch (e) {
    thrown = e;
  }
  expect(bytes).toEqual(copy);
  expect(thrown).toBeInstanceOf(Error);
  return thrown as Error;
}

describe('refused files', () => {
  const bomb = deflatedZeros(2 * MiB);
  const oneMiB = deflatedZeros(MiB);
  const cases: Array<[what: string, bytes: () => Uint8Array, kind: 'docx' | 'xlsx', message: RegExp]> = [
    ['an empty file', () => new Uint8Array(0), 'docx', /^The file is not a zip archive\.$/],
    ['a PDF', () => strToU8('%PDF-1.7\n1 0 obj\n<<>>\nendobj\n%%EOF\n'), 'docx', /^The file is not a zip archive\.$/],
    [
      'a zip cut in half',
      () => officeFixture('labels.docx').slice(0, 18000),
      'docx',
      /not a readable zip archive \(it is truncated\)/,
    ],
    [
      'a part cut short inside',
      () => {
        const z = rawZip([
          { name: 'word/document.xml', data: deflateSync(strToU8(`<w:document ${W}/>`)).slice(0, 5), declaredSize: 60 },
        ]);
        return z;
      },
      'docx',
      /part word\/document\.xml does not inflate/,
    ],
    [
      'a part that expands 1000-fold to 2 MiB',
      () => rawZip([{ name: 'word/document.xml', data: bomb, declaredSize: 2 * MiB }]),
      'docx',
      /expands more than 200-fold beyond 1 MiB/,
    ],
    [
      'the same part declaring 100 bytes',
      () => rawZip([{ name: 'word/document.xml', data: bomb, declaredSize: 100 }]),
      'docx',
      /expands more than 200-fold beyond 1 MiB/,
    ],
    [
      'a bomb in a part the fill only copies',
      () =>
        rawZip([
          { name: 'word/document.xml', data: deflateSync(strToU8(`<w:document ${W}/>`)), declaredSize: 60 },
          { name: 'word/media/x.bin', data: bomb, declaredSize: 2 * MiB },
        ]),
      'docx',
      /x\.bin expands more than 200-fold/,
    ],
    [
      '257 parts of 1 MiB',
      () => rawZip(Array.from({ length: 257 }, (_, i) => ({ name: `xl/p${i}.bin`, data: oneMiB, declaredSize: MiB }))),
      'xlsx',
      /expands to more than 256 MiB/,
    ],
    [
      'an encrypted part',
      () => rawZip([{ name: 'word/document.xml', data: zeros(10), method: 0, declaredSize: 10, flags: 1 }]),
      'docx',
      /encrypted \(part word\/document\.xml\)/,
    ],
    [
      'an unknown compression method',
      () => rawZip([{ name: 'word/document.xml', data: zeros(10), method: 12, declaredSize: 10 }]),
      'docx',
      /compression method 12/,
    ],
    [
      'a document with a mismatched tag',
      () => docxWith(`<w:document ${W}><w:body><w:p></w:body></w:document>`),
      'docx',
      /^word\/document\.xml does not parse: .*closing tag/,
    ],
    [
      'a document declaring a DOCTYPE',
      () =>
        docxWith(
          `<?xml version="1.0"?><!-- x --><!DOCTYPE w:document [<!ENTITY a "aaaa">]><w:document ${W}>&a;</w:document>`,
        ),
      'docx',
      /^word\/document\.xml declares a DOCTYPE/,
    ],
    [
      'a document in Latin-1',
      () => zipSync({ 'word/document.xml': new Uint8Array([0x3c, 0x61, 0x3e, 0xe9, 0x3c, 0x2f, 0x61, 0x3e]) }),
      'docx',
      /^word\/document\.xml is not UTF-8 text\.$/,
    ],
    [
      'a sheet that does not parse',
      () =>
        zipSync({
          'xl/workbook.xml': strToU8('<workbook xmlns:r="r"><sheets><sheet name="S" r:id="rId1"/></sheets></workbook>'),
          'xl/_rels/workbook.xml.rels': strToU8(
            '<Relationships><Relationship Id="rId1" Target="worksheets/sheet1.xml"/></Relationships>',
          ),
          'xl/worksheets/sheet1.xml': strToU8('<worksheet><sheetData><row></sheetData>'),
        }),
      'xlsx',
      /^xl\/worksheets\/sheet1\.xml does not parse/,
    ],
  ];
  it.each(cases)('fillOfficeForm refuses %s', (_what, bytes, kind, message) => {
    const error = refusal((b) => fillOfficeForm(b, kind, PROFILE), bytes());
    expect(error).toBeInstanceOf(OfficeError);
    expect(error.message).toMatch(message);
  });

  const exportRefuses = cases.filter(([what]) => !what.startsWith('a sheet'));
  it.each(exportRefuses)('officeToPdf refuses %s', async (_what, bytes, kind, message) => {
    await expect(officeToPdf(bytes(), kind)).rejects.toThrow(message);
  });
});

describe('parts that are not read', () => {
  it('are carried over as stored, never inflated, even when they understate their size', () => {
    const bomb = deflatedZeros(2 * MiB);
    const input = rawZip([
      {
        name: 'word/document.xml',
        data: deflateSync(strToU8(`<w:document ${W}><w:body>${paragraphXml('Nationality:')}</w:body></w:document>`)),
        declaredSize: 200,
      },
      { name: 'word/media/x.bin', data: bomb, declaredSize: 10 },
    ]);
    const result = fillOfficeForm(input, 'docx', PROFILE);
    expect(result.filled).toBe(1);
    expect(zipListing(result.data)).toEqual([
      ['word/document.xml', expect.any(Number), expect.any(Number)],
      ['word/media/x.bin', bomb.length, 10],
    ]);
  });

  it('count toward the 256 MiB only when read, however little they declare', () => {
    const oneMiB = deflatedZeros(MiB);
    const archive = readZip(
      rawZip(Array.from({ length: 257 }, (_, i) => ({ name: `p${i}`, data: oneMiB, declaredSize: 0 }))),
    );
    for (let i = 0; i < 256; i++) expect(archive.read(`p${i}`).length).toBe(MiB);
    expect(() => archive.read('p256')).toThrow(/expands to more than 256 MiB/);
  });
});

describe('files that are not the kind asked for', () => {
  const plainZip = () => zipSync({ 'readme.txt': strToU8('hello') });
  const cases: Array<[what: string, bytes: () => Uint8Array, kind: string, fill: string, pdf: string]> = [
    [
      'a zip of a text file as docx',
      plainZip,
      'docx',
      'Not a Word document (no word/document.xml).',
      'Not a Word document.',
    ],
    [
      'a zip of a text file as xlsx',
      plainZip,
      'xlsx',
      'Not an Excel workbook (no xl/workbook.xml).',
      'Not an Excel workbook.',
    ],
    [
      'a workbook as docx',
      () => officeFixture('labels.xlsx'),
      'docx',
      'Not a Word document (no word/document.xml).',
      'Not a Word document.',
    ],
    [
      'a Word document as any other kind',
      () => minimalDocx(''),
      'pptx',
      'Not an Excel workbook (no xl/workbook.xml).',
      'Not an Excel workbook.',
    ],
  ];
  it.each(cases)('%s', async (_what, bytes, kind, fill, pdf) => {
    expect(refusal((b) => fillOfficeForm(b, kind, PROFILE), bytes()).message).toBe(fill);
    await expect(officeToPdf(bytes(), kind)).rejects.toThrow(
      new OfficeError(kind === 'docx' ? 'not-word' : 'not-excel', pdf),
    );
  });
});
