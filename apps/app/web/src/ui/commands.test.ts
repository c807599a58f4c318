// Bytes as they travel to the backend, and back.
import { expect, test } from 'vitest';
import { base64Text, byteArray, bytesOf } from './commands';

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

test.each([
  ['no bytes', [new Uint8Array()]],
  ['one, two and three bytes', [Uint8Array.from([255]), Uint8Array.from([0, 255]), Uint8Array.from([1, 2, 3])]],
  ['every value, in order', [every]],
  ['a view inside a larger buffer: only its bytes', [new Uint8Array(every.buffer, 250, 4)]],
  ['more bytes than one run of the encoder takes', [Uint8Array.from({ length: 100_003 }, (_, i) => (i * 7) % 256)]],
])('base64Text of %s is the standard base64 text of exactly those bytes', (_, cases) => {
  for (const bytes of cases) expect(base64Text(bytes)).toBe(Buffer.from(bytes).toString('base64'));
});
