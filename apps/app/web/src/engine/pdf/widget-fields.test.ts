import { PDFRef } from 'pdf-lib';
import { expect, test } from 'vitest';

import { objectKey } from './widget-fields';

// The renderer names an annotation by its object: "12R", and with a generation other than 0, "12R3".
test.each([
  [12, 0, '12R'],
  [12, 3, '12R3'],
  [1, 0, '1R'],
])('object %i generation %i is %s', (n, gen, key) => {
  expect(objectKey(PDFRef.of(n, gen))).toBe(key);
});
