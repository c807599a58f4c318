import { describe, expect, it } from 'vitest';
import { ID_IMAGE_CLASSES } from '../../engine/identity';
import { uiStringFor } from '../i18n';
import { imageLabel } from './image-labels';

describe('imageLabel', () => {
  it.each(ID_IMAGE_CLASSES.map((c) => [c.label]))(
    'names “%s” as the reader does in English and otherwise in Arabic',
    (label) => {
      expect(imageLabel(uiStringFor('en'), label)).toBe(label);
      const arabic = imageLabel(uiStringFor('ar'), label);
      expect(arabic).not.toBe(label);
      expect(arabic).not.toMatch(/[A-Za-z]/);
    },
  );

  it.each([['constructor'], ['toString'], ['A label from elsewhere']])('keeps a name it does not know: %s', (label) => {
    expect(imageLabel(uiStringFor('ar'), label)).toBe(label);
  });
});
