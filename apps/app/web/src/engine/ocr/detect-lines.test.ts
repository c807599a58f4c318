import { describe, expect, it } from 'vitest';

import { fieldsFromLines, ocrLabelKey, type OcrLine } from './detect-lines';

const line = (text: string, confidence = 90, box: Partial<OcrLine> = {}): OcrLine => ({
  text,
  x0: 100,
  y0: 200,
  x1: 300,
  y1: 240,
  confidence,
  ...box,
});

describe('ocrLabelKey', () => {
  it.each([
    ['Name:', 'full_name'],
    ['Full name (as in passport)', 'full_name'],
    ['Fullname', 'full_name'],
    ['Surname', undefined],
    ['Date of birth', 'date_of_birth'],
    ['D.O.B', 'date_of_birth'],
    ['Place of birth', 'date_of_birth'],
    ['Nationality', 'nationality'],
    ['Passport No.', 'passport_no'],
    ['Contact number', 'phone'],
    ['Residential address', 'address'],
    ['Signature', undefined],
    ['Name of the applicant as printed in the passport book', undefined],
  ])('%s', (text, key) => {
    expect(ocrLabelKey(text)).toBe(key);
  });
});

describe('fieldsFromLines', () => {
  const PAGE_HEIGHT = 792;
  const CANVAS_WIDTH = 1224;

  it('puts the field right of the label on its line, in PDF units', () => {
    expect(fieldsFromLines([line('Date of birth: ____', 95)], CANVAS_WIDTH, PAGE_HEIGHT)).toEqual([
      {
        name: 'Date of birth',
        ontology_key: 'date_of_birth',
        kind: 'Text',
        rect: { page: 0, x: 154, y: 672, w: (1224 - 308 - 12) / 2, h: 20 },
      },
    ]);
  });

  it('takes lines at confidence 40 and passes over those below', () => {
    expect(fieldsFromLines([line('Name:', 39)], CANVAS_WIDTH, PAGE_HEIGHT)).toEqual([]);
    expect(fieldsFromLines([line('Name:', 40)], CANVAS_WIDTH, PAGE_HEIGHT).map((f) => f.ontology_key)).toEqual([
      'full_name',
    ]);
  });

  it('gives each key one field, beside its first label', () => {
    const fields = fieldsFromLines(
      [line('Phone', 90, { y0: 100, y1: 120 }), line('Mobile', 90, { y0: 300, y1: 320 })],
      CANVAS_WIDTH,
      PAGE_HEIGHT,
    );
    expect(fields.map((f) => [f.name, f.rect.y])).toEqual([['Phone', 732]]);
  });

  it('keeps a field 40 units wide and 14 high at the right edge, past the page when needed', () => {
    const [field] = fieldsFromLines([line('Address', 90, { x0: 1150, x1: 1200, y0: 10, y1: 20 })], CANVAS_WIDTH, PAGE_HEIGHT);
    expect(field?.rect).toEqual({ page: 0, x: 604, y: 782, w: 40, h: 14 });
  });

  it('names a field by its key when the label has no text before the cut', () => {
    expect(fieldsFromLines([line(': Name', 90)], CANVAS_WIDTH, PAGE_HEIGHT)[0]?.name).toBe('full_name');
  });
});
