// Bytes as they travel to the backend, and back.
import { expect, test } from 'vitest';
import { byteArray, bytesOf } from './commands';

const every = Uint8Array.from({ length: 256 }, (_, i) => i);

test.each([
  ['no bytes', new Uint8Array(), '[]'],
  ['every value, in order', every, `[${[...Array(256).keys()].join(',')}]`],
  ['a view inside a larger buffer: only its bytes', new Uint8Array(every.buffer, 250, 4), '[250,251,252,253]'],
])('byteArray of %s is a plain JSON array of numbers', (_, bytes, json) => {
  const out = byteArray(bytes);
  expect(Array.isArray(out)).toBe(true);
  expect(JSON.stringify({ bytes: out })).toBe(`{"bytes":${json}}`);
  expect(bytesOf(out)).toEqual(bytes.slice());
});
