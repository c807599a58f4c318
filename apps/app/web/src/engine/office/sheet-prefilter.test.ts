import { describe, expect, it } from 'vitest';
import { profileOf } from './keys';
import { labelJudge, mayHoldLabels } from './sheet-prefilter';

const profile = profileOf({ full_name: 'Ada Lovelace', email_address: 'ada@example.org' });
const shared = ['item 12345', 'E-mail', '  Full name ', '12/10/1815', 'item 99'];
const judge = labelJudge(profile, shared);

describe('which sheets can hold a label', () => {
  it('knows the shared strings a label could be, by the profile and the matcher', () => {
    expect(shared.map((_, index) => judge.shared(index))).toEqual([false, true, true, false, false]);
  });

  const cell = (attrs: string, body: string) =>
    `<sheetData><row r="1"><c r="A1" ${attrs}>${body}</c></row></sheetData>`;

  // "EmailAddress" alone takes the e-mail, "emailaddress" does not; both have one shape.
  it.each([
    ['the later string asked first', ['emailaddress', 'EmailAddress'], cell('t="s"', '<v>1</v>'), false],
    ['the first string asked first', ['EmailAddress', 'emailaddress'], cell('t="s"', '<v>1</v>'), true],
    ['a text of its own', ['emailaddress'], cell('t="inlineStr"', '<is><t>EmailAddress</t></is>'), false],
  ])('judges a shape by its first shared string, whichever cell asks: %s', (_what, strings, xml, expected) => {
    expect(mayHoldLabels(xml, labelJudge(profile, strings))).toBe(expected);
  });
  it.each([
    ['a shared label string', cell('t="s"', '<v>1</v>'), true],
    ['a shared string of a list', cell('t="s"', '<v>0</v>'), false],
    ['a shared string the workbook does not have', cell('t="s"', '<v>99</v>'), false],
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
    expect(mayHoldLabels(xml, judge)).toBe(expected);
  });
});
