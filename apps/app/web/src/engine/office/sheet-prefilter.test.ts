import { describe, expect, it } from 'vitest';
import { profileOf } from './keys';
import { labelJudge, labelStrings, mayHoldLabels } from './sheet-prefilter';

const judge = labelJudge(profileOf({ full_name: 'Ada Lovelace', email_address: 'ada@example.org' }));
const shared = ['item 12345', 'E-mail', '  Full name ', '12/10/1815', 'item 99'];
const labels = labelStrings(shared, judge);

describe('which sheets can hold a label', () => {
  it('knows the shared strings a label could be, by the profile and the matcher', () => {
    expect([...labels]).toEqual([1, 2]);
  });

  const cell = (attrs: string, body: string) =>
    `<sheetData><row r="1"><c r="A1" ${attrs}>${body}</c></row></sheetData>`;
  it.each([
    ['a shared label string', cell('t="s"', '<v>1</v>'), true],
    ['a shared string of a list', cell('t="s"', '<v>0</v>'), false],
    ['numbers only', cell('s="3"', '<v>42</v>'), false],
    [
      'an inline label, escaped and split over runs',
      cell("t='inlineStr'", '<is><r><t>E-</t></r><r><t>mail &amp;</t></r></is>'),
      true,
    ],
    ['an inline item of a list', cell('t="inlineStr"', '<is><t>item 777</t></is>'), false],
    ['the text a formula gave', cell('t="str"', '<f>A2</f><v>Full name</v>'), true],
    [
      'an inline label whose phonetic hint is no label',
      cell('t="inlineStr"', '<is><t>item 5</t><rPh sb="0" eb="1"><t>Full name</t></rPh></is>'),
      false,
    ],
  ])('%s: %s', (_what, xml, expected) => {
    expect(mayHoldLabels(xml, labels, judge)).toBe(expected);
  });
});
