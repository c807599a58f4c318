import { StandardFonts } from 'pdf-lib';
import { describe, expect, it, vi } from 'vitest';
import { notoFont } from '../../../test-fixtures/noto-fonts.mjs';
import type { FontSupport } from '../font-support';
import { wrapLine } from './export';
import { fillOfficeForm, officeToPdf } from './index';
import { minimalDocx, paragraphXml, PROFILE } from './testdata';
import { officeFixture, pdfTextAndPages } from '../testing/office-fixtures';

// Fixtures are written by Python and LibreOffice on first use, and checked by Python readers.
vi.setConfig({ testTimeout: 120_000 });

// The script fonts come from the system's Noto files, as the backend's script_font answers them.
const fonts: FontSupport = {
  standardFonts: StandardFonts,
  call: async (_command, { name }) => notoFont(name)?.buffer ?? Promise.reject(new Error('no such font')),
};

describe('wrapLine', () => {
  // Every character 10 wide and lines 50 wide: five characters to a line.
  const wrap = (text: string) => wrapLine(text, (s) => s.length * 10, 50);
  const cases: Array<[text: string, lines: string[]]> = [
    ['', ['']],
    [' \t ', ['']],
    ['ab cd', ['ab cd']],
    ['ab cde', ['ab', 'cde']],
    ['  ab \n\t cd  ', ['ab cd']],
    ['abcdefghijkl', ['abcde', 'fghij', 'kl']],
    ['ab abcdefghijkl xy', ['ab', 'abcde', 'fghij', 'kl xy']],
    ['café Ünï', ['café', 'Ünï']],
    ['中文 😀x', ['中文', '😀x']],
    // A word cut in pieces is never cut inside a character outside the basic plane.
    ['😀😀😀', ['😀😀', '😀']],
  ];
  it.each(cases)('%j → %j', (text, lines) => {
    expect(wrap(text)).toEqual(lines);
  });
});

describe('officeToPdf', () => {
  it('puts 47 lines on an A4 page and starts the 48th on the next', async () => {
    const lines = Array.from({ length: 60 }, (_, i) => `Line ${i + 1}`);
    const pdf = await officeToPdf(minimalDocx(lines.map(paragraphXml).join('')), 'docx', fonts);
    const { text, pages } = pdfTextAndPages(pdf);
    expect(pages).toBe(2);
    const [first, second] = text.split('\f').map((page) => page.split('\n').filter((l) => l.trim() !== ''));
    expect(first).toEqual(lines.slice(0, 47));
    expect(second).toEqual(lines.slice(47));
  });

  it.each([
    ["the standard font's own quotes, dashes and euro sign", 'It’s “ours” – €5, café'],
    ['Hindi, Chinese, Korean and Japanese with the script fonts', 'नमस्ते 中文 한국어 ひらがな'],
    ['Latin letters beyond Latin-1 with the Latin script font', 'Çağrı Łódź Nguyễn'],
  ])('draws %s', async (_what, text) => {
    const pdf = await officeToPdf(minimalDocx(paragraphXml(text)), 'docx', fonts);
    expect(pdfTextAndPages(pdf).text.trim()).toBe(text);
  });

  it('writes a "?" only for a character no font here can draw', async () => {
    const pdf = await officeToPdf(minimalDocx(paragraphXml('ᚁ café 中')), 'docx', fonts);
    expect(pdfTextAndPages(pdf).text.trim()).toBe('? café 中');
  });

  it('skips body children that are neither paragraphs nor tables', async () => {
    const body = `<w:sdt><w:sdtContent>${paragraphXml('in a control')}</w:sdtContent></w:sdt>${paragraphXml('shown')}<w:sectPr/>`;
    expect(pdfTextAndPages(await officeToPdf(minimalDocx(body), 'docx', fonts)).text.trim()).toBe('shown');
  });

  it('gives table rows as cells joined by a bar', async () => {
    const filled = fillOfficeForm(officeFixture('lo-labels.docx'), 'docx', PROFILE).data;
    const text = pdfTextAndPages(await officeToPdf(filled, 'docx', fonts)).text;
    expect(text).toMatch(
      /Full name\s+\|\s+Ada Lovelace\s+Date of birth\s+\|\s+12\/10\/1815\s+Passport No\.: ________ 007\s+Telephone: 007/,
    );
  });

  it('gives each sheet row as its non-empty cells, sheets in workbook order', async () => {
    const filled = fillOfficeForm(officeFixture('labels.xlsx'), 'xlsx', PROFILE).data;
    const lines = pdfTextAndPages(await officeToPdf(filled, 'xlsx', fonts))
      .text.split('\n')
      .filter((l) => l.trim() !== '');
    expect(lines.map((l) => l.replace(/\s+/g, ' ').trim())).toEqual([
      'Full name x Nationality y',
      'Ada Lovelace z',
      'Date of birth 12/10/1815',
      'Name:',
      '007 7',
      'Full name',
      'Passport 007',
    ]);
  });

  it('leaves out control characters, which show nothing, and draws the rest', async () => {
    const pdf = await officeToPdf(minimalDocx(paragraphXml('a\u0085b \u009fc\u0007d')), 'docx', fonts);
    expect(pdfTextAndPages(pdf).text.trim()).toBe('ab cd');
  });
});
