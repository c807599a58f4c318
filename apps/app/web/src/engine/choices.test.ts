import { describe, expect, it } from 'vitest';
import { fuzzyEqual, optionWordsFromProfile, pickChoice, type ChoiceQuestion } from './choices';
import { matchFieldValues } from './matcher';

describe('fuzzyEqual', () => {
  it.each([
    ['India', 'Indian', true],
    ['Mr', 'Mrs', false], // two characters allow equality only
    ['Mr.', 'mr', true],
    ['Male', 'Female', false],
    ['', '', false],
    ['--', '--', false],
    ['U.S.A.', 'usa', true],
  ])('%j ~ %j: %s', (a, b, eq) => {
    expect(fuzzyEqual(a, b)).toBe(eq);
    expect(fuzzyEqual(b, a)).toBe(eq);
  });
});

describe('optionWordsFromProfile', () => {
  it.each<[Record<string, string>, string[]]>([
    [
      { salutation: 'Mr', nationality: 'Indian', country: 'India', state: 'MH', marital_status: 'Single', gender: 'M' },
      ['Mr', 'Indian', 'India', 'MH', 'Single', 'M', 'male'],
    ],
    [{ country: 'India', sex: 'female' }, ['India', 'India', 'female', 'female']], // nationality falls back to the country
    [{ gender: 'F.' }, ['F.', 'female']],
    [{ gender: 'Other' }, ['Other']],
    [{}, []],
  ])('%j → %j', (profile, words) => {
    expect(optionWordsFromProfile(profile, matchFieldValues)).toEqual(words);
  });
});

describe('pickChoice', () => {
  const words = optionWordsFromProfile({ gender: 'M', nationality: 'Indian', salutation: 'Mr' }, matchFieldValues);
  it.each<[string, ChoiceQuestion, ReturnType<typeof pickChoice>]>([
    [
      'check box named Male for gender M',
      { kind: 'check', label: 'Male', value: '', optionValues: words },
      { check: true },
    ],
    ['check box named Female', { kind: 'check', label: 'Female', value: '', optionValues: words }, undefined],
    [
      'check box named India for nationality Indian',
      { kind: 'check', label: 'India', optionValues: words },
      { check: true },
    ],
    ['check box named Mrs for salutation Mr', { kind: 'check', label: 'Mrs', optionValues: words }, undefined],
    ['check box named Mr', { kind: 'check', label: 'Mr', optionValues: words }, { check: true }],
    [
      'dropdown by its value',
      { kind: 'choice', label: 'Country', value: 'Indonesia', options: ['India', 'Indonesia'], optionValues: words },
      { select: 'Indonesia' },
    ],
    [
      'dropdown by its value, first fuzzy one',
      { kind: 'choice', label: 'Country', value: 'India', options: ['India', 'Indonesia'], optionValues: [] },
      { select: 'India' },
    ],
    [
      'dropdown by an option word',
      { kind: 'choice', label: 'Country', value: 'Atlantis', options: ['Pakistan', 'India'], optionValues: words },
      { select: 'India' },
    ],
    [
      'dropdown matching nothing',
      { kind: 'choice', label: 'Country', value: 'Atlantis', options: ['Peru'], optionValues: words },
      undefined,
    ],
    ['dropdown without options', { kind: 'choice', label: 'Country', value: 'India', options: null }, undefined],
    ['another kind', { kind: 'text', label: 'Male', value: 'yes', optionValues: words }, undefined],
  ])('%s', (_what, q, decision) => {
    expect(pickChoice(q)).toEqual(decision);
  });

  it.each([
    ['Yes', true],
    ['on', true],
    ['X', true],
    ['1', true],
    ['true', true],
    ['checked', true],
    ['Y', true],
    ['No', false],
    ['Off', false],
    ['0', false],
    ['', false],
    ['yes ', false],
  ])('check box value %j ticks: %s', (value, ticks) => {
    expect(pickChoice({ kind: 'check', label: 'Agree', value, optionValues: [] })).toEqual(
      ticks ? { check: true } : undefined,
    );
  });
});
