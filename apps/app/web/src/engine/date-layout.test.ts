import { describe, expect, it } from 'vitest';

import { dateLayoutOf, inDateLayout } from './date-layout';

describe('date layouts', () => {
  it.each([
    ['Date of birth (DD/MM/YYYY)', '05/17/1990', '17/05/1990'],
    ['Date of birth (YYYY-MM-DD)', '05/17/1990', '1990-05-17'],
    ['Geburtsdatum (TT.MM.JJJJ)', '05/17/1990', '17.05.1990'],
    ['Date de naissance (JJ/MM/AAAA)', '1990-05-17', '17/05/1990'],
    ['Date (mm/dd/yyyy)', '1990-05-17', '05/17/1990'],
    ['(Day / Month / Year)', '5/7/1990', '07/05/1990'],
    ['Year, month, day', '05/17/1990', '1990-05-17'],
    ['DDMMYYYY', '05/17/1990', '17051990'],
    ['Date of birth', '05/17/1990', '05/17/1990'],
    ['Expiry (DD/MM/YYYY)', 'May 1990', 'May 1990'],
    ['Expiry (DD/MM/YYYY)', '05/17/1990 ', '17/05/1990'],
  ])('%j: %j → %j', (text, value, written) => {
    const layout = dateLayoutOf(text);
    expect(layout === undefined ? value : inDateLayout(value, layout)).toBe(written);
  });

  it('takes the first layout a text shows', () => {
    expect(dateLayoutOf('DD/MM/YYYY or YYYY-MM-DD')).toEqual({ order: 'dmy', separator: '/' });
  });
});
