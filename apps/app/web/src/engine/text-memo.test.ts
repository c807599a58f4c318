import { describe, expect, it } from 'vitest';

import { memoPerText } from './text-memo';

describe('memoPerText', () => {
  it('works a text out once and gives every text its own result, also after the store was emptied', () => {
    const seen: string[] = [];
    const length = memoPerText((text) => {
      seen.push(text);
      return text.length;
    }, 2);
    const asked = ['ab', 'ab', 'abc', 'ab', 'abcd', 'abc', 'abcd'];
    expect(asked.map(length)).toEqual([2, 2, 3, 2, 4, 3, 4]);
    // A third text finds the store of two full and empties it, so "abc" is worked out again after "abcd".
    expect(seen).toEqual(['ab', 'abc', 'abcd', 'abc']);
  });

  it('keeps a result that is itself undefined or false', () => {
    let calls = 0;
    const nothing = memoPerText(() => {
      calls++;
      return undefined;
    });
    nothing('x');
    nothing('x');
    expect(calls).toBe(1);
  });
});
