// Edits drawn with the script fonts, as the fill draws its values: the fonts come from Debian's Noto files
// through a stand-in for the backend's command, and poppler reads what was drawn.
import { StandardFonts } from 'pdf-lib';
import { beforeEach, describe, expect, test, vi } from 'vitest';

import { notoFont } from '../../../test-fixtures/noto-fonts.mjs';
import type { FontSupport } from '../font-support';
import { fixture, pdftotext, pypdfFields } from '../testing/fixtures';
import { applyFieldEdits } from './fields';

vi.setConfig({ testTimeout: 60_000 });

let asked: string[] = [];
beforeEach(() => {
  asked = [];
});

const fonts: FontSupport = {
  standardFonts: StandardFonts,
  call: async (_command, { name }) => {
    asked.push(name);
    const bytes = notoFont(name);
    if (bytes === undefined) throw 'the download request failed';
    return bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.length);
  },
};

describe('applyFieldEdits with script values', () => {
  test.each([
    ['Hindi', 'राजेश कुमार', 'NotoSansDevanagari-Regular.ttf'],
    ['Turkish', 'Çağrı Yılmaz', 'NotoSans-Regular.ttf'],
    ['Odia', 'ଓଡ଼ିଆ', 'NotoSansOriya-Regular.ttf'],
  ])('a %s value is drawn with its Noto font and nothing is reported', async (_what, value, file) => {
    const out = await applyFieldEdits(fixture('acroform'), { full_name: value, dob: '01/02/1990' }, undefined, fonts);
    expect(out.unencodable).toEqual([]);
    expect(asked).toEqual([file]);
    expect(pypdfFields(out)).toMatchObject({ full_name: value, dob: '01/02/1990' });
    expect(pdftotext(out).normalize('NFC').replace(/\s+/g, '')).toContain(value.normalize('NFC').replace(/\s+/g, ''));
  });

  test('a value no font can draw is reported and its field emptied; the other edits are drawn', async () => {
    const out = await applyFieldEdits(
      fixture('acroform'),
      { full_name: 'ሰላም', nationality: 'Indian' },
      undefined,
      fonts,
    );
    expect(out.unencodable).toEqual([{ field: 'full_name', value: 'ሰላም' }]);
    expect(pypdfFields(out)).toMatchObject({ full_name: '', nationality: 'Indian' });
    expect(pdftotext(out)).toContain('Indian');
  });

  test('without the font (store and system both out of reach) the value is reported, not silently emptied', async () => {
    const unreachable: FontSupport = {
      standardFonts: StandardFonts,
      call: async () => {
        throw 'the download request failed';
      },
    };
    const out = await applyFieldEdits(fixture('acroform'), { full_name: 'राजेश' }, undefined, unreachable);
    expect(out.unencodable).toEqual([{ field: 'full_name', value: 'राजेश' }]);
    expect(pypdfFields(out)).toMatchObject({ full_name: '' });
  });
});
