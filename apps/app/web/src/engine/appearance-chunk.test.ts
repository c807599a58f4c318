import { PDFDocument, StandardFonts } from 'pdf-lib';
import { expect, test, vi } from 'vitest';

import { notoFont } from '../../test-fixtures/noto-fonts.mjs';
import { appearanceWriter } from './appearance';
import type { FontSupport } from './font-support';
import { fixture } from './testing/fixtures';

// Fixtures are written and results read by outside programs (python, poppler, LibreOffice): slow on a busy machine.
vi.setConfig({ testTimeout: 60_000 });

// Counts how often the writer loads the fonts chunk (nothing else in this file imports it).
const chunk = vi.hoisted(() => ({ loads: 0 }));
vi.mock('./fonts', async (importOriginal) => {
  chunk.loads++;
  return importOriginal();
});

test('Latin-1 values never load the fonts chunk; the first other value does', async () => {
  const fonts: FontSupport = {
    standardFonts: StandardFonts,
    call: async (_command, { name }) => notoFont(name)?.buffer ?? Promise.reject('not found'),
  };
  const doc = await PDFDocument.load(fixture('acroform'));
  const field = doc.getForm().getTextField('full_name');
  field.setText('Jürgen Müller');
  const latin = appearanceWriter(doc, fonts);
  latin.note(field, 'Jürgen Müller');
  expect(await latin.finish()).toEqual([]);
  expect(chunk.loads).toBe(0);

  field.setText('Иван');
  const cyrillic = appearanceWriter(doc, fonts);
  cyrillic.note(field, 'Иван');
  expect(await cyrillic.finish()).toEqual([]);
  expect(chunk.loads).toBe(1);
});
