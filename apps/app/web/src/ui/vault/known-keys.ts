// Keys that forms are filled from: offered while typing a new key, so a first-time user need not guess them.
// The same spellings the form matcher reads and the document import writes.
export const KNOWN_KEYS: readonly string[] = [
  'full_name',
  'first_name',
  'middle_name',
  'last_name',
  'date_of_birth',
  'place_of_birth',
  'gender',
  'nationality',
  'email',
  'phone',
  'address_1',
  'address_2',
  'city',
  'state',
  'zip',
  'country',
  'passport_number',
  'license_number',
  'occupation',
  'organization',
];

export const KNOWN_IMAGE_KEYS: readonly string[] = ['signature', 'profile_photo'];

/** The known keys the profile does not hold yet, in the list's order. */
export function keySuggestions(known: readonly string[], held: readonly { key: string }[]): string[] {
  const have = new Set(held.map((point) => point.key));
  return known.filter((key) => !have.has(key));
}
