import { describe, expect, it } from 'vitest';

import {
  fieldsFromPage,
  isReadableText,
  labelText,
  ocrLabelKey,
  type PageReading,
  recognitionScale,
} from './detect-lines';
import type { PageWord } from './phrases';
import type { Rule } from './rulings';

describe('ocrLabelKey', () => {
  it.each([
    ['Name:', 'full_name'],
    ['Full name (as in passport)', 'full_name'],
    ['Fullname', 'full_name'],
    ['First name', 'first_name'],
    ['Given names', 'first_name'],
    ['Last name', 'last_name'],
    // a family name, never the full name
    ['Surname', 'last_name'],
    ['Date of birth', 'date_of_birth'],
    ['D.O.B', 'date_of_birth'],
    // a place is not a date
    ['Place of birth', undefined],
    ['Nationality', 'nationality'],
    ['Passport No.', 'passport_no'],
    ['Contact number', 'phone'],
    ['Residential address', 'address'],
    ['Signature', undefined],
    ['Name of the applicant as printed in the passport book', undefined],
    // another person's data
    ["Father's name", undefined],
    ["Employer's name and address", undefined],
    ['Emergency contact', undefined],
    // running text that mentions a name
    ['Does your name match the', undefined],
    ['THEN use this address', undefined],
    // other scripts
    ['성명', 'full_name'],
    ['생년월일', 'date_of_birth'],
    ['국적', 'nationality'],
    ['여권번호', 'passport_no'],
    ['전화번호', 'phone'],
    ['주소', 'address'],
    ['氏名', 'full_name'],
    ['الاسم', 'full_name'],
    ['تاريخ الميلاد', 'date_of_birth'],
    ['العنوان', 'address'],
  ])('%s', (text, key) => {
    expect(ocrLabelKey(text)).toBe(key);
  });
});

describe('labelText', () => {
  it.each([
    ['Date of birth: ____', 'Date of birth'],
    ['(a) First name and middle initial', 'First name and middle initial'],
    ['5 Address (number, street, and apt. or suite no.). See instructions.', 'Address'],
    ['1 Name of entity/individual. An entry is required.', 'Name of entity/individual'],
    ['‘Address', 'Address'],
    ['Passport No.', 'Passport No'],
  ])('%s', (phrase, label) => {
    expect(labelText(phrase)).toBe(label);
  });
});

describe('recognitionScale', () => {
  it.each([
    ['a letter page is read at twice its size', 612, 792, 2],
    ['an A4 page likewise', 595, 842, 2],
    ['a phone photo brought as an image is read smaller', 3024, 4032, 2400 / 4032],
    ['a small picture is read larger', 471, 595, 1400 / 595],
  ])('%s', (_, width, height, scale) => {
    expect(recognitionScale(width, height)).toBeCloseTo(scale, 6);
  });
});

describe('isReadableText', () => {
  const words = (texts: string[]) =>
    texts.map((text, i) => ({ text, x0: i, y0: 0, x1: i + 1, y1: 1, confidence: 100 }));
  it.each([
    ['a page of words', words(Array.from({ length: 30 }, (_, i) => `word${i}`)), true],
    ['a few words only', words(['Name:', 'Date', 'of', 'birth:']), false],
    ['a broken encoding', words(Array.from({ length: 30 }, (_, i) => (i % 3 === 0 ? 'ok' : '\uFFFD\uFFFD'))), false],
    ['symbols', words(Array.from({ length: 30 }, () => '#%&')), false],
  ])('%s', (_, given, readable) => {
    expect(isReadableText(given)).toBe(readable);
  });
});

// A letter page read at scale 2: words of 20 pixels' height, rules in pixels.
const word = (text: string, x0: number, y0: number, confidence = 95): PageWord => ({
  text,
  x0,
  y0,
  x1: x0 + 11 * text.length,
  y1: y0 + 20,
  confidence,
});
const h = (x0: number, x1: number, y: number): Rule => ({ x0, x1, y0: y, y1: y + 2 });
const v = (x: number, y0: number, y1: number): Rule => ({ x0: x, x1: x + 2, y0, y1 });
const page = (words: PageWord[], horizontal: Rule[] = [], vertical: Rule[] = []): PageReading => ({
  words,
  rulings: { horizontal, vertical },
  width: 1224,
  height: 1584,
  scale: 2,
  pageHeight: 792,
});
const rects = (reading: PageReading) => fieldsFromPage(reading).map((f) => [f.ontology_key, f.rect]);

describe('fieldsFromPage', () => {
  it('a ruled line after the label: the field sits on it, from after the label to its end', () => {
    expect(rects(page([word('Name:', 100, 200)], [h(100, 700, 222)]))).toEqual([
      ['full_name', { page: 0, x: 81, y: 681, w: 269, h: 16 }],
    ]);
  });

  it('a line that runs on under printed text stops before it', () => {
    const [field] = fieldsFromPage(
      page(
        [word('Date', 100, 200), word('of', 160, 200), word('birth:', 190, 200), word('(DD/MM/YYYY)', 500, 202)],
        [h(300, 900, 222)],
      ),
    );
    expect(field?.rect.x).toBe(150);
    expect((field?.rect.x ?? 0) + (field?.rect.w ?? 0)).toBeLessThan(250);
  });

  it('comb boxes after the label: the field spans the comb at its height', () => {
    const teeth = [0, 1, 2, 3, 4, 5].map((i) => v(300 + 32 * i, 186, 224));
    expect(rects(page([word('Passport', 100, 200)], [h(300, 462, 222), h(300, 462, 186)], teeth))).toEqual([
      ['passport_no', { page: 0, x: 150, y: 681, w: 81, h: 16.5 }],
    ]);
  });

  it('a label heading a ruled box: the field fills the box under it, up to the box’s side', () => {
    const words = [word('Address', 110, 110), word('City', 610, 110)];
    expect(
      rects(
        page(words, [h(100, 1100, 100), h(100, 1100, 190)], [v(100, 100, 192), v(600, 100, 192), v(1100, 100, 192)]),
      ),
    ).toEqual([['address', { page: 0, x: 54.5, y: 697.5, w: 242, h: 28.5 }]]);
  });

  it('a label ending in a colon with nothing ruled: the space after it up to the next printed text', () => {
    expect(rects(page([word('Phone:', 100, 300), word('Fax:', 700, 300)]))).toEqual([
      ['phone', { page: 0, x: 86.5, y: 629.5, w: 260, h: 15 }],
    ]);
  });

  it('a label ending in a colon beside a ruled line that belongs to the next label: no field', () => {
    expect(fieldsFromPage(page([word('Phone:', 100, 300), word('Fax', 400, 300)], [h(440, 900, 322)]))).toEqual([]);
  });

  it('a label at the right edge: a field only inside the page, and none where there is no room', () => {
    const [inside] = fieldsFromPage(page([word('Phone:', 1000, 300)], [h(1075, 1210, 322)]));
    expect((inside?.rect.x ?? 0) + (inside?.rect.w ?? 0)).toBeLessThanOrEqual(612);
    expect(inside?.rect.w).toBeGreaterThanOrEqual(40);
    expect(fieldsFromPage(page([word('Phone:', 1150, 300)]))).toEqual([]);
  });

  it('a writing line of its own under the label: the field sits on it', () => {
    expect(rects(page([word('Address', 100, 300)], [h(100, 700, 360)]))).toEqual([
      ['address', { page: 0, x: 53.5, y: 612.5, w: 293, h: 18.5 }],
    ]);
  });

  it('no field where no blank is found: a label in running text, and a rule under a paragraph', () => {
    expect(
      fieldsFromPage(page([word('Address', 100, 300), word('Nationality', 100, 400)], [h(100, 1100, 460)])),
    ).toEqual([]);
    // a rule across the page further down ends a section
    expect(fieldsFromPage(page([word('Address', 100, 300)], [h(60, 1160, 370)]))).toEqual([]);
  });

  it('a label under a section heading that names another person gets no field; under the next section it does', () => {
    const words = [
      word("FATHER'S", 100, 100),
      word('DETAILS', 200, 100),
      word('Name:', 100, 200),
      word('APPLICANT', 100, 400),
      word('DETAILS', 220, 400),
      word('Name:', 100, 500),
    ];
    expect(rects(page(words, [h(100, 700, 222), h(100, 700, 522)]))).toEqual([
      ['full_name', { page: 0, x: 81, y: 531, w: 269, h: 16 }],
    ]);
  });

  it('takes phrases at confidence 40 and passes over those below', () => {
    const line = [h(100, 700, 222)];
    expect(fieldsFromPage(page([word('Name:', 100, 200, 39)], line))).toEqual([]);
    expect(fieldsFromPage(page([word('Name:', 100, 200, 40)], line)).map((f) => f.ontology_key)).toEqual(['full_name']);
  });

  it('gives each key one field, in the blank of its first label that has one', () => {
    const fields = fieldsFromPage(
      page(
        [word('Phone', 100, 100), word('Phone:', 100, 300), word('Mobile:', 100, 500)],
        [h(100, 700, 322), h(100, 700, 522)],
      ),
    );
    expect(fields.map((f) => [f.name, f.rect.y])).toEqual([['Phone', 631]]);
  });
});
