// Forms repeat their labels and each label is read several times over, so results that hang on a text alone are
// kept per text. A store is emptied when full, so that a long session never holds more than a few thousand.

const LIMIT = 4096;

/** A pure function of a text, worked out once per text. */
export function memoPerText<V>(compute: (text: string) => V, limit = LIMIT): (text: string) => V {
  const store = new Map<string, V>();
  return (text) => {
    if (store.has(text)) return store.get(text) as V;
    const value = compute(text);
    if (store.size >= limit) store.clear();
    store.set(text, value);
    return value;
  };
}
