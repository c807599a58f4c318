import { describe, expect, it } from 'vitest';
import { keyForLabel, profileOf } from './keys';
import { valuesForLabels, valuesForNames } from './label-values';
import { PROFILE, RICH_PROFILE } from './testdata';

describe('valuesForNames', () => {
  // Names given more than once, among names whose answers depend on the others given with them.
  const cases: Array<[what: string, names: string[]]> = [
    ['unnamed check boxes beside a tagged control', ['', 'full_name', '', '', 'Date of birth', '']],
    ['a name beside its parts', ['Name', 'First name', 'Name', 'Last name', 'First name']],
    ['an address beside its parts', ['Address', 'City', 'Address', 'Zip', 'Country', 'City']],
    ['phones of several kinds', ['Mobile', 'Phone', 'Mobile', 'Home phone', 'Phone']],
    ['a pattern the matcher leaves and a key with no datum', ['passport', 'Passport No.', 'passport', 'email']],
  ];
  const profiles = { PROFILE, RICH_PROFILE };

  it.each(cases)('answers each of %s as it does when all are asked together, twice or not', (_, names) => {
    for (const values of Object.values(profiles)) {
      const profile = profileOf(values);
      // Every name, repeats included, put to the matcher in one call, then the patterns where it found nothing.
      const together = valuesForLabels(
        names.map((label) => ({ label, section: '' })),
        profile,
      ).map((choice, i) => {
        if (choice) return { key: choice.key, value: choice.value };
        const key = keyForLabel(names[i]!, profile);
        return key === null ? null : { key, value: null };
      });
      expect(together.some((answer) => answer?.value)).toBe(true);
      expect(valuesForNames(names, profile)).toEqual(together);
    }
  });
});
