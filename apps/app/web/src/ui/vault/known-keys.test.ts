import { expect, test } from 'vitest';
import { keyFromLabel } from '../../engine/labels';
import { KNOWN_KEYS, keySuggestions } from './known-keys';

test('suggestions leave out the keys the profile already holds and keep the list order', () => {
  expect(keySuggestions(['full_name', 'email', 'city'], [{ key: 'email' }, { key: 'other' }])).toEqual([
    'full_name',
    'city',
  ]);
});

test('every known key is what a form label of the same words is learned as', () => {
  for (const key of KNOWN_KEYS) expect(keyFromLabel(key.replaceAll('_', ' '))).toBe(key);
});
