// A profile's data points as the form engine receives them: key → text, in the order the caller gives.

/** A plain object or a Map; a Map keeps the order of keys that look like numbers, which an object does not. */
export type ProfileValues = ReadonlyMap<string, string> | Readonly<Record<string, string>>;

/** The entries in order; values that are not text become text, absent ones are left out. */
export function profileEntries(values: ProfileValues | null | undefined): Array<[string, string]> {
  if (values == null || typeof values !== 'object') return [];
  const raw: Iterable<[unknown, unknown]> = values instanceof Map ? values.entries() : Object.entries(values);
  const out: Array<[string, string]> = [];
  for (const [k, v] of raw) {
    if (v === undefined || v === null) continue;
    out.push([String(k), typeof v === 'string' ? v : String(v)]);
  }
  return out;
}
