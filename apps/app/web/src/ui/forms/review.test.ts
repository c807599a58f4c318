import { describe, expect, test } from 'vitest';
import type { FormFieldInfo } from '../../engine/pdf';
import { displayLabel, displayLabels, filledCount, learnRows, translatableValue } from './review';

const text = (name: string, label = name, value = ''): FormFieldInfo => ({ name, label, kind: 'text', value });

describe('learnRows', () => {
  const fields = [
    text('f1', 'Mother’s maiden name'),
    text('f2', 'Employer'),
    text('f3', 'Employer '),
    text('agree'),
    text('photo'),
  ];

  test('lists typed values in the order the fields were first edited, keyed by their label', () => {
    const edits = new Map([
      ['f2', ' Acme Ltd '],
      ['f1', 'Smith'],
      ['f2', 'Acme Ltd'],
    ]);
    expect(learnRows(edits, fields, [])).toEqual([
      { key: 'employer', label: 'Employer', value: 'Acme Ltd' },
      { key: 'mother_s_maiden_name', label: 'Mother’s maiden name', value: 'Smith' },
    ]);
  });

  test('leaves out ticks, unticks, images, blanks and what the vault holds', () => {
    const edits = new Map([
      ['agree', 'Yes'],
      ['photo', 'data:image/png;base64,AAAA'],
      ['f1', '   '],
      ['f2', 'Acme'],
      ['unlisted', 'Off'],
    ]);
    expect(learnRows(edits, fields, [{ key: 'employer', value: 'Acme' }])).toEqual([]);
  });

  test.each([
    [
      'the first field keeps the vault’s value: the second one’s new value is offered',
      'Acme',
      [{ key: 'employer', label: 'Employer', value: 'Other Co', existing: 'Acme' }],
    ],
    [
      'the first field lists a value: the second one with the same key is passed over',
      'Beta',
      [{ key: 'employer', label: 'Employer', value: 'Beta', existing: 'Acme' }],
    ],
  ])('two fields with one key: %s', (_what, first, rows) => {
    const edits = new Map([
      ['f2', first],
      ['f3', 'Other Co'],
    ]);
    expect(learnRows(edits, fields, [{ key: 'employer', value: 'Acme' }])).toEqual(rows);
  });

  test('a value that differs from the vault shows what it replaces; an unknown field is keyed by its name', () => {
    const edits = new Map([
      ['f2', 'Beta GmbH'],
      ['Zip code', '10115'],
    ]);
    expect(learnRows(edits, fields, [{ key: 'employer', value: 'Acme' }])).toEqual([
      { key: 'employer', label: 'Employer', value: 'Beta GmbH', existing: 'Acme' },
      { key: 'zip_code', label: 'Zip code', value: '10115' },
    ]);
  });
});

test.each([
  ['12/03/1990', null],
  ['+1 555 0100', null],
  ['2024-01-05 10:30', null],
  ['@ 1.5/2', null],
  ['Off', null],
  ['  ', null],
  ['data:image/png;base64,xx', null],
  [' Software engineer ', 'Software engineer'],
  ['12 Rue de la Paix', '12 Rue de la Paix'],
])('translatableValue(%j) is %j', (value, sent) => expect(translatableValue(value)).toBe(sent));

test('filledCount counts fields with a value other than empty and Off', () => {
  const fields = [
    text('a', 'a', 'x'),
    text('b'),
    { ...text('c'), kind: 'check' as const, value: 'Off' },
    { ...text('d'), kind: 'check' as const, value: 'Yes' },
  ];
  expect(filledCount(fields)).toBe(2);
});

test.each([
  [
    'a label of its own',
    { name: 'topmostSubform[0].Page1[0].f1_01[0]', label: 'Name of entity/individual' },
    'Name of entity/individual',
  ],
  [
    'a name only, with the form’s bookkeeping',
    { name: 'topmostSubform[0].Page1[0].c1_1[0]', label: 'topmostSubform[0].Page1[0].c1_1[0]' },
    'c1_1',
  ],
  ['a plain name', { name: 'agree', label: 'agree' }, 'agree'],
  ['no label at all', { name: 'zip', label: '' }, 'zip'],
])('a field shown by %s', (_what, field, shown) => {
  expect(displayLabel({ ...field, kind: 'check', value: 'Off' })).toBe(shown);
});

test('displayLabels gives each field the name it is shown by, by its own name', () => {
  const fields = [
    text('topmostSubform[0].Page1[0].f1_01[0]', 'Name of entity/individual'),
    text('topmostSubform[0].Page1[0].c1_1[0]'),
    text('zip', ''),
  ];
  expect(displayLabels(fields)).toEqual({
    'topmostSubform[0].Page1[0].f1_01[0]': 'Name of entity/individual',
    'topmostSubform[0].Page1[0].c1_1[0]': 'c1_1',
    zip: 'zip',
  });
});
