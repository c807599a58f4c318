import { describe, expect, it } from 'vitest';
import { exportRefusal, importRefusal } from './texts';

describe('backup passphrase rules of the interface', () => {
  it.each([
    ['seven characters', 'abcdefg', true],
    ['eight characters', 'abcdefgh', false],
    ['spaces count, nothing is trimmed', '  abcd  ', false],
    ['four emoji are eight UTF-16 units', '😀😀😀😀', false],
    ['three emoji are six', '😀😀😀', true],
  ])('export: %s', (_what, passphrase, refused) => {
    expect(exportRefusal(passphrase) !== null).toBe(refused);
  });

  it('import refuses only an empty passphrase', () => {
    expect(importRefusal('')).toBe('Enter the backup passphrase to import.');
    expect(importRefusal(' ')).toBeNull();
  });
});
