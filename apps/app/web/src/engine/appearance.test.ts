import { PDFDocument, StandardFonts } from 'pdf-lib';
import { beforeEach, describe, expect, test, vi } from 'vitest';

import { notoFont } from '../../test-fixtures/noto-fonts.mjs';
import { appearanceWriter } from './appearance';
import type { FontSupport } from './font-support';
import { makeFontPicker } from './fonts';
import { fixture, pdftotext, pypdfFields } from './testing/fixtures';

// Fixtures are written and results read by outside programs (python, poppler, LibreOffice): slow on a busy machine.
vi.setConfig({ testTimeout: 60_000 });

let fetched: string[] = [];
let failNext = 0;
beforeEach(() => {
  fetched = [];
  failNext = 0;
});

const fonts: FontSupport = {
  standardFonts: StandardFonts,
  call: async (_command, { name }) => {
    fetched.push(name);
    if (failNext > 0) {
      failNext--;
      throw 'could not reach the font store';
    }
    const bytes = notoFont(name);
    if (bytes === undefined) throw 'not found';
    return bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.length);
  },
};

async function writeInto(values: Record<string, string>) {
  const doc = await PDFDocument.load(fixture('acroform'));
  const form = doc.getForm();
  const writer = appearanceWriter(doc, fonts);
  for (const [name, value] of Object.entries(values)) {
    const field = form.getTextField(name);
    field.setText(value);
    writer.note(field, value);
  }
  const failures = await writer.finish();
  const bytes = await doc.save({ updateFieldAppearances: false });
  return { failures, bytes };
}

describe('appearance writer', () => {
  test('draws Devanagari, Chinese, Cyrillic and Arabic values with their script fonts, shown by poppler', async () => {
    const values = { full_name: 'राजेश कुमार', dob: '王伟', nationality: 'Иван Петров', zip: 'محمد' };
    const { failures, bytes } = await writeInto(values);
    expect(failures).toEqual([]);
    expect(pypdfFields(bytes)).toMatchObject(values);
    const shown = pdftotext(bytes).replace(/\s+/g, '');
    for (const text of ['राजेशकुमार', '王伟', 'ИванПетров']) expect(shown).toContain(text);
    // poppler gives Arabic in the order the glyphs are placed
    expect(shown.includes('محمد') || shown.includes('دمحم')).toBe(true);
    expect(fetched).toEqual([
      'NotoSansDevanagari-Regular.ttf',
      'NotoSansSC-Regular.otf',
      'NotoSans-Regular.ttf',
      'NotoSansArabic-Regular.ttf',
    ]);
  }, 60_000);

  test.each([
    ['Odia', 'ଓଡ଼ିଆ', 'NotoSansOriya-Regular.ttf'],
    ['Sinhala', 'ලංකා', 'NotoSansSinhala-Regular.ttf'],
    ['Turkish', 'Çağrı Yılmaz', 'NotoSans-Regular.ttf'],
    ['Polish', 'Łukasz Żółć', 'NotoSans-Regular.ttf'],
    ['Vietnamese', 'Nguyễn Thị Ánh', 'NotoSans-Regular.ttf'],
    ['a euro sign', '€ 120', 'NotoSans-Regular.ttf'],
  ])('%s is drawn with its Noto font, shown by poppler', async (_what, value, file) => {
    const { failures, bytes } = await writeInto({ full_name: value, dob: 'Müller' });
    expect(failures).toEqual([]);
    expect(fetched).toEqual([file]);
    expect(pypdfFields(bytes)).toMatchObject({ full_name: value, dob: 'Müller' });
    const shown = pdftotext(bytes).normalize('NFC').replace(/\s+/g, '');
    expect(shown).toContain(value.normalize('NFC').replace(/\s+/g, ''));
  });

  test('a script without a font (Ethiopic) is reported and emptied; the other fields are still drawn', async () => {
    const { failures, bytes } = await writeInto({ full_name: 'ሰላም', dob: 'Müller', nationality: 'Çağrı' });
    expect(failures).toEqual([{ field: 'full_name', value: 'ሰላም' }]);
    expect(pypdfFields(bytes)).toMatchObject({ full_name: '', dob: 'Müller', nationality: 'Çağrı' });
    expect(pdftotext(bytes)).toContain('Müller');
  });

  test('one fetch per script per writer; Cyrillic and Greek each fetch the shared file', async () => {
    await writeInto({ full_name: 'राजेश', dob: 'कुमार', nationality: 'Иван', zip: 'Ελένη' });
    expect(fetched).toEqual(['NotoSansDevanagari-Regular.ttf', 'NotoSans-Regular.ttf', 'NotoSans-Regular.ttf']);
  });
});

describe('makeFontPicker', () => {
  test('a failed fetch gives Helvetica and is tried again next time', async () => {
    const doc = await PDFDocument.load(fixture('flat'));
    const pick = makeFontPicker(doc, fonts);
    failNext = 1;
    expect((await pick('Иван')).name).toBe('Helvetica');
    expect((await pick('Пётр')).name).not.toBe('Helvetica');
    expect((await pick('Анна')).name).not.toBe('Helvetica');
    expect(fetched).toEqual(['NotoSans-Regular.ttf', 'NotoSans-Regular.ttf']);
  });

  test('a file that is not a font gives Helvetica', async () => {
    const notAFont: FontSupport = { standardFonts: StandardFonts, call: async () => new Uint8Array([1, 2, 3]).buffer };
    const pick = makeFontPicker(await PDFDocument.load(fixture('flat')), notAFont);
    expect((await pick('राजेश')).name).toBe('Helvetica');
  });
});
