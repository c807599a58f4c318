import { describe, expect, it } from 'vitest';

import {
  asksForCountOrAmount,
  asksForWholeDate,
  digitsAsked,
  fitsDigits,
  isWholeDate,
  namesOtherParty,
  sentencesLastFirst,
} from './field-sense';

describe('field texts', () => {
  it.each([
    ["Father's given name", true],
    ['Parent 1 DOB', true],
    ['MotherGivenName', true],
    ["Interpreter's Email Address", true],
    ['Name of Doctor', true],
    ['Emergency_Phone', true],
    ['Completed by', true],
    ['In care of name', true],
    ['Previous physical address — State', true],
    ['Describe their qualification(s)', true],
    ["Applicant's email address", false],
    ['Information about the employee', false],
    ['Personal details', false],
    ['Relationship status', false],
    ['Account number', false],
    ['', false],
  ])('namesOtherParty(%j) = %s', (text, other) => {
    expect(namesOtherParty(text)).toBe(other);
  });

  it('counts a school as another party only when asked to', () => {
    expect(namesOtherParty('Name of institution')).toBe(true);
    expect(namesOtherParty('Name of institution', false)).toBe(false);
  });

  it.each([
    ['Number of rooms', true],
    ['No. of beds', true],
    ['Single rooms Number per unit', true],
    ['Total duty. Dollars.', true],
    ['Weight in pounds', true],
    ['Current census', true],
    ['Phone number', false],
    ['Account number', false],
    ['Date of birth', false],
  ])('asksForCountOrAmount(%j) = %s', (text, count) => {
    expect(asksForCountOrAmount(text)).toBe(count);
  });

  it.each<[string, number | undefined]>([
    ['Business number. First 9 digits.', 9],
    ['Year 4 digits. Month 2 digits. Day 2 digits.', 8],
    ['Enter First Digit of Weight in Pounds.', 1],
    ['Numeric code', 0],
    ['Postal code. 6 characters.', undefined],
  ])('digitsAsked(%j) = %s', (text, digits) => {
    expect(digitsAsked(text)).toBe(digits);
  });

  it.each([
    ['123456789', 9, true],
    ['123-45-6789', 9, true],
    ['+1 217-555-0199', 10, false],
    ['217-555-0199', 10, true],
    ['Priya', 9, false],
    ['12345', 0, true],
  ])('fitsDigits(%j, %d) = %s', (value, asked, fits) => {
    expect(fitsDigits(value, asked)).toBe(fits);
  });

  it.each([
    ['Year 4 digits. Month 2 digits. Day 2 digits.', true],
    ['Date of birth (mm/dd/yyyy)', true],
    ['Date (DD/MM/YYYY)', true],
    ['Year of passing', false],
    ['Date of birth', false],
  ])('asksForWholeDate(%j) = %s', (text, date) => {
    expect(asksForWholeDate(text)).toBe(date);
  });

  it.each([
    ['05/17/1990', true],
    ['1990-05-17', true],
    ['17 May 1990', true],
    ['2015', false],
    ['May', false],
  ])('isWholeDate(%j) = %s', (value, date) => {
    expect(isWholeDate(value)).toBe(date);
  });

  it("reads a tooltip of headings as its sentences, the field's own last", () => {
    expect(sentencesLastFirst('Part 1. Information About You. 3. A. Enter Family Name (Last Name).')).toEqual([
      'Enter Family Name (Last Name).',
      'A.',
      'Information About You.',
      'Part 1.',
    ]);
    expect(sentencesLastFirst('Name as printed on your most recent U.S. passport')).toEqual([
      'Name as printed on your most recent U.S. passport',
    ]);
  });
});
