import { describe, expect, it } from 'vitest';

import { holdsEntries, profileEntries, type ProfileValues } from './profile-values';

describe('holdsEntries', () => {
  const entries: Array<[string, string]> = [
    ['name', 'Ada'],
    ['age', '36'],
  ];
  it.each<[string, ProfileValues, boolean]>([
    [
      'the same entries as a Map',
      new Map([
        ['name', 'Ada'],
        ['age', '36'],
      ]),
      true,
    ],
    [
      'the same entries as an object, a number as text and an absent value left out',
      { name: 'Ada', age: 36, city: null } as never,
      true,
    ],
    [
      'a changed value',
      new Map([
        ['name', 'Ada'],
        ['age', '37'],
      ]),
      false,
    ],
    [
      'another order',
      new Map([
        ['age', '36'],
        ['name', 'Ada'],
      ]),
      false,
    ],
    [
      'one entry more',
      new Map([
        ['name', 'Ada'],
        ['age', '36'],
        ['city', 'London'],
      ]),
      false,
    ],
    ['one entry less', new Map([['name', 'Ada']]), false],
  ])('%s', (_what, values, same) => {
    expect(holdsEntries(values, entries)).toBe(same);
    expect(holdsEntries(values, profileEntries(values))).toBe(true);
  });
});
