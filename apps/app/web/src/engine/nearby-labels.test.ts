import { describe, expect, it, vi } from 'vitest';
import { matchFieldValues } from './matcher';
import {
  assignByNearbyLabels,
  hasDayMonthYearHint,
  isOtherPartyLabel,
  marginHeading,
  nearestLabel,
  optionSimilarity,
  swapDayMonth,
  widgetCaption,
  type NearbyField,
  type NearbyTextItem,
  type Rect,
} from './nearby-labels';

// A box at x 200, y 500, 100 wide, 20 high: centre line 510, top edge 520.
const box: Rect = { x: 200, y: 500, width: 100, height: 20 };

/** A text item whose middle is at `mid` (height 10). */
function at(s: string, x: number, mid: number, w = 40, page = 0): NearbyTextItem {
  return { page, x, y: mid - 5, w, h: 10, s };
}
function base(s: string, x: number, y: number, w = 40, page = 0): NearbyTextItem {
  return { page, x, y, w, h: 10, s };
}

describe('nearestLabel', () => {
  it.each<[string, NearbyTextItem[], string]>([
    ['same row beats above', [at('Name:', 170, 510), base('Applicant', 210, 530)], 'Name:'],
    ['row edge: middle 7 off', [at('Name', 100, 517)], 'Name'],
    ['row edge: middle 8 off is not on the row', [at('Name', 100, 518)], ''],
    ['row edge: starts 2 before the box', [at('Name', 198, 510)], 'Name'],
    ['row edge: starts 1 before the box is not on the row', [at('Name', 199, 510)], ''],
    ['the rightmost on the row', [at('Part 1', 20, 510), at('Surname', 120, 510)], 'Surname'],
    ['above: baseline 26 above the top', [base('Applicant', 210, 546)], 'Applicant'],
    ['above: 27 above is too far', [base('Applicant', 210, 547)], ''],
    ['above: 2 below the top', [base('Applicant', 210, 518)], 'Applicant'],
    ['above: the lowest', [base('Section', 210, 540), base('Applicant', 210, 525)], 'Applicant'],
    ['above: must overlap the box', [base('Applicant', 300, 530)], ''],
    ['above: ending just inside the box', [base('Applicant', 161, 530)], 'Applicant'],
  ])('%s', (_what, items, label) => {
    expect(nearestLabel(box, items)).toBe(label);
  });

  it('prefers a colon when asked, full-width colons and trailing spaces included', () => {
    const items = [at('Sex：  ', 60, 510), at('(tick one)', 140, 510)];
    expect(nearestLabel(box, items, true)).toBe('Sex：  ');
    expect(nearestLabel(box, items, false)).toBe('(tick one)');
    expect(nearestLabel(box, [at('Sex', 60, 510)], true)).toBe('Sex');
  });
});

describe('marginHeading', () => {
  it.each<[string, NearbyTextItem[], string]>([
    [
      'the lowest heading at the margin',
      [base('Part 1 Applicant', 40, 700), base('Part 3 Emergency contact', 80, 560)],
      'Part 3 Emergency contact',
    ],
    ['81 from the edge is no margin', [base('Part 3 Emergency contact', 81, 560)], ''],
    ['below the box is no heading', [base('Part 4', 40, 517)], ''],
    ['just above the top less 2', [base('Part 4', 40, 519)], 'Part 4'],
    ['two characters are too short', [base('P3', 40, 560)], ''],
  ])('%s', (_what, items, heading) => {
    expect(marginHeading(box, items)).toBe(heading);
  });
});

describe('widgetCaption', () => {
  const radio: Rect = { x: 200, y: 500, width: 10, height: 10 }; // centre 205, 505
  it.each<[string, NearbyTextItem[], string]>([
    ['nearest on its left', [at('Male', 100, 505, 40), at('Yes', 150, 505, 40)], 'Yes'],
    [
      'left text 70 away is too far: nearest centre wins',
      [at('Male', 115, 505, 40), at('Female', 215, 505, 40)],
      'Female',
    ],
    ['left text 69 away', [at('Male', 116, 505, 40), at('Female', 215, 505, 40)], 'Male'],
    ['row edge: 8 off', [at('Male', 150, 513)], 'Male'],
    ['row edge: 9 off', [at('Male', 150, 514)], ''],
    ['only text to the right', [at('Female', 215, 505, 20)], 'Female'],
  ])('%s', (_what, items, caption) => {
    expect(widgetCaption(radio, items)).toBe(caption);
  });
});

describe('text helpers', () => {
  it.each([
    ['India', 'india', 3],
    ['India', 'Indian Ocean Territory', 2],
    ['India', 'British Indian Ocean', 1],
    ['Mr.', 'Mrs', 2],
    ['', 'x', 0],
    ['—', '—', 0],
    ['Male', 'Female', 1],
    ['1', 'Male', 0],
  ])('optionSimilarity(%j, %j) = %d', (a, b, s) => {
    expect(optionSimilarity(a, b)).toBe(s);
    expect(optionSimilarity(b, a)).toBe(s);
  });

  it.each([
    ["Employer's name", true],
    ['Name of employers', true],
    ['Parents', true],
    ["Spouse's", true],
    ['Next of kin', true],
    ['Next-of-kin address', true],
    ['Hostel', false],
    ['Personal details', false],
    ['Ships', true],
    ['Name', false],
    ['', false],
  ])('isOtherPartyLabel(%j) = %s', (text, other) => {
    expect(isOtherPartyLabel(text)).toBe(other);
  });

  it.each([
    ['05/17/1990', '17/05/1990'],
    ['5-7-90', '07/05/90'],
    ['1990-05-17', '1990-05-17'],
    ['05/17/1990 ', '05/17/1990 '],
    ['Ada', 'Ada'],
  ])('swapDayMonth(%j) = %j', (value, swapped) => {
    expect(swapDayMonth(value)).toBe(swapped);
  });

  it.each<[string, NearbyTextItem, boolean]>([
    ['beside', base('(Day / Month / Year)', 320, 500), true],
    ['baseline 21 away', base('DD (day) month/year', 320, 521), true],
    ['baseline 22 away', base('(Day/Month/Year)', 320, 522), false],
    ['start 259 away', base('(Day/Month/Year)', 459, 500), true],
    ['start 260 away', base('(Day/Month/Year)', 460, 500), false],
    ['month first', base('(Month / Day / Year)', 320, 500), false],
  ])('day-month-year hint %s', (_what, item, hint) => {
    expect(hasDayMonthYearHint(box, [item])).toBe(hint);
  });
});

describe('assignByNearbyLabels', () => {
  const profile = { full_name: 'Ada Lovelace', date_of_birth: '05/17/1990', gender: 'Female', country: 'India' };
  const text = (id: string, rect: Rect, page = 0): NearbyField => ({
    id,
    kind: 'text',
    page,
    rect,
    widgets: [{ page, rect }],
  });

  it('fills by caption, leaves other parties alone and writes dates day first beside a hint', () => {
    const fields: NearbyField[] = [
      text('f1_01[0]', { x: 200, y: 700, width: 150, height: 20 }),
      text('f1_02[0]', { x: 200, y: 650, width: 150, height: 20 }),
      text('f1_03[0]', { x: 200, y: 600, width: 150, height: 20 }),
      text('f1_04[0]', { x: 200, y: 400, width: 150, height: 20 }),
      text('f1_05[0]', { x: 200, y: 350, width: 150, height: 20 }),
      text('f1_06[0]', { x: 200, y: 300, width: 150, height: 20 }, -1),
    ];
    const items = [
      at('Name:', 150, 710),
      at("Employer's name", 100, 660),
      at('Date of birth', 100, 610),
      base('(Day / Month / Year)', 360, 605),
      base('Part 3 Emergency contact', 40, 440),
      at('Name', 150, 410),
      at('Date of birth', 100, 360),
      at('Name', 100, 310, 40, 1), // another page
    ];
    expect(assignByNearbyLabels(fields, items, profile, matchFieldValues)).toEqual({
      assignments: [
        { id: 'f1_01[0]', caption: 'Name:', value: 'Ada Lovelace' },
        { id: 'f1_03[0]', caption: 'Date of birth', value: '17/05/1990' },
      ],
      skipped: 3, // employer, and the two fields under the emergency-contact heading
    });
  });

  it('chooses radio buttons by their printed captions when the options say nothing', () => {
    const b1: Rect = { x: 200, y: 500, width: 10, height: 10 };
    const b2: Rect = { x: 300, y: 500, width: 10, height: 10 };
    const field: NearbyField = {
      id: 'c1_1',
      kind: 'choice',
      page: 0,
      rect: b1,
      options: ['1', '2'],
      widgets: [
        { page: 0, rect: b1 },
        { page: 0, rect: b2 },
      ],
    };
    // The field's caption is the row's text ending in a colon; each button's is the text just left of it.
    const items = [at('Sex:', 100, 505, 30), at('Male', 160, 505, 30), at('Female', 260, 505, 40)];
    const chosen = (gender: string) => assignByNearbyLabels([field], items, { gender }, matchFieldValues).assignments;
    expect(chosen('Male')).toEqual([{ id: 'c1_1', caption: 'Sex:', value: 'Male', option: '1' }]);
    // "Male" only scores 1 for Female; the second button's caption scores 3.
    expect(chosen('Female')).toEqual([{ id: 'c1_1', caption: 'Sex:', value: 'Female', option: '2' }]);
    // A value that only occurs inside a caption (score 1) selects nothing.
    expect(chosen('emal')).toEqual([]);
  });

  it('picks a dropdown option: equal beats prefix, containment is not enough', () => {
    const rect: Rect = { x: 200, y: 500, width: 100, height: 20 };
    const dropdown = (options: string[]): NearbyField => ({
      id: 'd',
      kind: 'choice',
      page: 0,
      rect,
      options,
      widgets: [{ page: 0, rect }],
    });
    const items = [at('Country', 100, 510)];
    const pick = (options: string[], country: string) =>
      assignByNearbyLabels([dropdown(options)], items, { country }, matchFieldValues).assignments[0]?.option;
    expect(pick(['Indian Ocean Territory', 'India'], 'India')).toBe('India');
    expect(pick(['Indian Ocean Territory'], 'India')).toBe('Indian Ocean Territory');
    expect(pick(['British India'], 'India')).toBeUndefined();
  });

  it('asks the matcher once per field, with the caption as label and the id as name', () => {
    const matcher = vi.fn(() => [undefined]);
    const field = text('f1_09[0]', box);
    assignByNearbyLabels([field], [], {}, matcher);
    expect(matcher).toHaveBeenCalledWith({}, [{ label: '', name: 'f1_09[0]' }]);
  });
});
