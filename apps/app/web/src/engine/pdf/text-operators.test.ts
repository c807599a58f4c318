import { describe, expect, test } from 'vitest';

import { textOperatorsOnly } from './text-operators';

const bytes = (s: string) => new TextEncoder().encode(s);
const text = (b: Uint8Array | undefined) => (b === undefined ? undefined : new TextDecoder('latin1').decode(b));
const lines = (...ops: string[]) => ops.map((op) => `${op}\n`).join('');
const noFontStates = () => false;

describe('textOperatorsOnly', () => {
  test.each([
    [
      'paths, clips and colours go, with the saved states that hold nothing else',
      'q 1 0 0 1 5 5 cm 0.2 0.4 0.6 rg 0 0 m 10 10 l 5 5 20 20 re W n f Q BT /F1 12 Tf 50 700 Td (Name) Tj ET 0 0 m S',
      lines('BT', '/F1 12 Tf', '50 700 Td', '(Name) Tj', 'ET'),
    ],
    [
      'a saved state that places text is kept whole, its own paths left out',
      'q 2 0 0 2 10 10 cm 0 0 m 1 1 l S BT (a) Tj ET Q',
      lines('q', '2 0 0 2 10 10 cm', 'BT', '(a) Tj', 'ET', 'Q'),
    ],
    [
      'a placement outside any saved state stays: it moves all text after it',
      '1 0 0 1 30 40 cm q 0 0 m f Q BT (a) Tj ET',
      lines('1 0 0 1 30 40 cm', 'BT', '(a) Tj', 'ET'),
    ],
    [
      'marked content that ends a run of text inside a dropped state leaves one empty marked-content pair',
      'BT (a) Tj ET q /P <</MCID 3>> BDC 0 0 m 1 1 l f EMC /Artifact BMC EMC Q BT (b) Tj ET',
      lines('BT', '(a) Tj', 'ET', '/Artifact BMC EMC', 'BT', '(b) Tj', 'ET'),
    ],
    [
      'ends of a run with no text shown since the last are left out',
      '/P <</MCID 0>> BDC EMC q /Artifact BMC EMC Q BT (a) Tj ET /X BMC EMC q /Y BMC EMC Q',
      lines('BT', '(a) Tj', 'ET', '/X BMC'),
    ],
    [
      'strings with brackets and escapes, arrays and dictionaries are copied as they are',
      'BT [(a\\)b) -20 <4142> (c(d)e)] TJ /Span <</ActualText (x) /A [1 (y)]>> BDC (z) Tj EMC ET',
      lines('BT', '[(a\\)b) -20 <4142> (c(d)e)] TJ', '/Span <</ActualText (x) /A [1 (y)]>> BDC', '(z) Tj', 'EMC', 'ET'),
    ],
    [
      'comments go; a state saved and never restored stays as it is',
      '% a comment\nq 0 0 m %another\n f q BT (a) Tj ET',
      lines('q', 'q', 'BT', '(a) Tj', 'ET'),
    ],
    [
      'an XObject is kept with its state, since it may hold text',
      'q 100 0 0 50 0 0 cm /Im1 Do Q q 1 1 m f Q',
      lines('q', '100 0 0 50 0 0 cm', '/Im1 Do', 'Q'),
    ],
  ])('%s', (_, content, expected) => {
    expect(text(textOperatorsOnly(bytes(content), noFontStates))).toBe(expected);
  });

  test('graphics state parameters that set a font keep their saved state; others go with it', () => {
    const content = bytes('q /GS0 gs 0 0 m f Q q /GS1 gs 1 1 m f Q BT (a) Tj ET');
    expect(text(textOperatorsOnly(content, (name) => name === 'GS1'))).toBe(
      lines('q', '/GS1 gs', 'Q', 'BT', '(a) Tj', 'ET'),
    );
  });

  test.each([
    ['an inline image', 'q BI /W 1 /H 1 /BPC 8 /CS /G ID \x00 EI Q BT (a) Tj ET'],
    ['an unknown operator', 'BT (a) Tj ET 1 2 foo'],
    ['an operator with too few operands', '1 2 3 m BT (a) Tj ET'],
    ['an operator with too many operands', '1 2 3 4 l BT (a) Tj ET'],
    ['a null operand, which the reader drops', 'null Tj'],
    ['an unterminated string', 'BT (a Tj ET'],
    ['an unterminated array', 'BT [(a) TJ ET'],
    ['a stray closing bracket', 'BT (a) Tj ] ET'],
    ['a number the reader reads otherwise', 'BT 1.2.3 Tc (a) Tj ET'],
    ['two operators run together', 'qBT (a) Tj ET Q'],
  ])('content with %s is not read here', (_, content) => {
    expect(textOperatorsOnly(bytes(content), noFontStates)).toBeUndefined();
  });
});
