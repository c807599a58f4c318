import { describe, expect, test, vi } from 'vitest';

import { StandardFonts } from 'pdf-lib';

import { notoFont } from '../../../test-fixtures/noto-fonts.mjs';
import type { FontSupport } from '../font-support';
import { dataUrl, fixture, magick, pdftotext, pdftoppm, pypdfFields, pypdfWidgets } from '../testing/fixtures';
import { makeFillable } from './fillable';
import type { DetectedFieldInput } from './fillable';

// Fixtures are written and results read by outside programs (python, poppler, LibreOffice): slow on a busy machine.
vi.setConfig({ testTimeout: 60_000 });

const at = (page: number, x: number, y: number, w: number, h: number) => ({ page, x, y, w, h });

describe('makeFillable', () => {
  test('creates and fills text fields and check boxes at the detected boxes', async () => {
    const detected: DetectedFieldInput[] = [
      { name: 'Full name', ontology_key: 'full_name', kind: 'Text', rect: at(0, 180, 736, 320, 20) },
      // a page that is not in the document: the first page
      { name: 'Date of birth', ontology_key: 'date_of_birth', kind: 'Text', rect: at(4, 180, 686, 320, 20) },
      // no value under its key: the matcher reads the label
      { name: 'Nationality', ontology_key: 'citizenship_box', kind: 'Text', rect: at(0, 180, 636, 320, 20) },
      { name: 'Subscribe', ontology_key: 'subscribe', kind: 'CheckBox', rect: at(0, 180, 600, 14, 14) },
      { name: 'Agree', ontology_key: 'agree', kind: 'CheckBox', rect: at(0, 220, 600, 14, 14) },
      { name: 'Nowhere', ontology_key: 'nowhere', kind: 'Text', rect: null },
    ];
    const profile = { full_name: 'Ada Lovelace', date_of_birth: '12/10/1815', nationality: 'British', agree: 'yes' };
    const got = await makeFillable(fixture('flat'), detected, profile);
    expect([got.created, got.filled]).toEqual([5, 4]);
    expect(pypdfFields(got.data)).toEqual({
      full_name: 'Ada Lovelace',
      date_of_birth: '12/10/1815',
      citizenship_box: 'British',
      subscribe: '',
      agree: '/Yes',
    });
    const shown = pdftotext(got.data);
    for (const s of ['Ada Lovelace', '12/10/1815', 'British']) expect(shown).toContain(s);
  });

  // The red area of the rendered page, in points (72 dpi): its width and height.
  const drawnSize = (bytes: Uint8Array) => {
    const shown = pdftoppm(bytes);
    let [left, top, right, bottom] = [Infinity, Infinity, -1, -1];
    for (let y = 0; y < shown.height; y++) {
      for (let x = 0; x < shown.width; x++) {
        const [r, g, b] = shown.at(x, y);
        if (r > 200 && g < 80 && b < 80) {
          left = Math.min(left, x);
          right = Math.max(right, x);
          top = Math.min(top, y);
          bottom = Math.max(bottom, y);
        }
      }
    }
    return [right - left + 1, bottom - top + 1];
  };

  test.each([
    ['wide image: the box width', 400, 100, [100, 25]],
    ['tall image: three box heights', 100, 400, [30, 120]],
    ['small image: never enlarged', 10, 10, [10, 10]],
  ])('an image value in a 100 x 40 box: %s', async (_, width, height, size) => {
    const photo = dataUrl('image/png', magick(['-size', `${width}x${height}`, 'xc:red']));
    const got = await makeFillable(
      fixture('flat'),
      [{ name: 'Photo', ontology_key: 'photo', kind: 'Text', rect: at(0, 300, 300, 100, 40) }],
      { photo },
    );
    expect([got.created, got.filled]).toEqual([1, 1]);
    expect(pypdfFields(got.data)).toEqual({});
    // within a pixel: the renderer's edge smoothing may touch one more
    const [w = 0, h = 0] = drawnSize(got.data);
    expect(Math.abs(w - (size[0] ?? 0))).toBeLessThanOrEqual(1);
    expect(Math.abs(h - (size[1] ?? 0))).toBeLessThanOrEqual(1);
  });

  test.each([
    ['Mobile Number', 'phone', '+1 217-555-0199'],
    ['Phone', 'phone', '+1 217-555-0143'],
    ['First name and middle initial', 'first_name', 'Priya'],
    ['Name', 'full_name', 'Priya Anand Sharma'],
    ['Date of birth', 'date_of_birth', '05/17/1990'],
  ])('a field labelled %s (key %s) gets what its label asks for', async (label, key, value) => {
    const profile = {
      phone: '+1 217-555-0143',
      cell_phone: '+1 217-555-0199',
      first_name: 'Priya',
      full_name: 'Priya Anand Sharma',
      date_of_birth: '05/17/1990',
    };
    const got = await makeFillable(
      fixture('flat'),
      [{ name: label, ontology_key: key, kind: 'Text', rect: at(0, 100, 600, 300, 20) }],
      profile,
    );
    expect(pypdfFields(got.data)).toEqual({ [key]: value });
  });

  test('the same key twice, and detection run again on its own output, make fields under fresh names', async () => {
    const box = (i: number) => at(0, 100, 100 + 30 * i, 200, 20);
    const first = await makeFillable(
      fixture('flat'),
      [0, 1].map((i) => ({ name: 'Name', ontology_key: 'full_name', kind: 'Text', rect: box(i) })),
      { full_name: 'Ada Lovelace' },
    );
    const again = await makeFillable(
      first.data,
      [{ name: 'Name', ontology_key: 'full_name', kind: 'Text', rect: box(2) }],
      {
        full_name: 'Ada Lovelace',
      },
    );
    expect([first.created, first.filled, again.created, again.filled]).toEqual([2, 2, 1, 1]);
    expect(pypdfFields(again.data)).toEqual({
      full_name: 'Ada Lovelace',
      full_name_2: 'Ada Lovelace',
      full_name_3: 'Ada Lovelace',
    });
  });

  test('values in other scripts are drawn with their script fonts, shown by poppler', async () => {
    const fonts: FontSupport = {
      standardFonts: StandardFonts,
      call: async (_command, { name }) => {
        const bytes = notoFont(name);
        if (bytes === undefined) throw 'not found';
        return bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.length);
      },
    };
    const values = { full_name: '김민준', hindi_name: 'राजेश कुमार', address: 'Ada Lovelace' };
    const detected = Object.keys(values).map((key, i) => ({
      name: key,
      ontology_key: key,
      kind: 'Text',
      rect: at(0, 100, 600 - 40 * i, 300, 20),
    }));
    const got = await makeFillable(fixture('flat'), detected, values, undefined, fonts);
    expect([got.created, got.filled]).toEqual([3, 3]);
    expect(pypdfFields(got.data)).toEqual(values);
    const shown = pdftotext(got.data).replace(/\s+/g, '');
    for (const text of ['김민준', 'राजेशकुमार', 'AdaLovelace']) expect(shown).toContain(text);
  });

  test('a field draws no background and its value at a readable size, wrapped or left out when it cannot be', async () => {
    const long = '742 Evergreen Terrace, Apt 5B, Springfield, IL 62704';
    const detected = [
      { name: 'Name', ontology_key: 'full_name', kind: 'Text', rect: at(0, 100, 700, 300, 20) },
      // the old behaviour drew this at 3 points on one line
      { name: 'Address', ontology_key: 'address', kind: 'Text', rect: at(0, 100, 600, 90, 40) },
      { name: 'Address', ontology_key: 'address', kind: 'Text', rect: at(0, 100, 500, 60, 12) },
    ];
    const got = await makeFillable(fixture('flat'), detected, { full_name: 'Ada Lovelace', address: long });
    expect([got.created, got.filled]).toEqual([3, 2]);
    const widgets = pypdfWidgets(got.data);
    expect(widgets.map((w) => [w.name, w.value, w.background, w.multiline])).toEqual([
      ['full_name', 'Ada Lovelace', null, false],
      ['address', long, null, true],
      ['address_2', '', null, false],
    ]);
    for (const w of widgets.slice(0, 2)) expect(w.size).toBeGreaterThanOrEqual(6);
    expect(pdftotext(got.data).replace(/\s+/g, ' ')).toContain('Ada Lovelace');
  });
});
