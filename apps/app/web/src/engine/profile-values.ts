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
    out.push([String(k), textOf(v)]);
  }
  return out;
}

const textOf = (v: unknown): string => (typeof v === 'string' ? v : String(v));

/** Whether `profileEntries(values)` would give exactly `entries`, told without copying them out. */
export function holdsEntries(values: ProfileValues, entries: ReadonlyArray<readonly [string, string]>): boolean {
  const raw: Iterable<[unknown, unknown]> = values instanceof Map ? values.entries() : Object.entries(values);
  let i = 0;
  for (const [k, v] of raw) {
    if (v === undefined || v === null) continue;
    const entry = entries[i++];
    if (entry === undefined || entry[0] !== String(k) || entry[1] !== textOf(v)) return false;
  }
  return i === entries.length;
}
