import { execFileSync } from 'node:child_process';
import { describe, expect, test, vi } from 'vitest';

import { magick, pdftotext, pdftoppm, pypdfFields, tempPdf } from '../testing/fixtures';
import { imageToPdf, makeDemoFlatPdf } from './create';
import { UNREADABLE_IMAGE_ERROR } from './open-errors';

// Fixtures are written and results read by outside programs (python, poppler, LibreOffice): slow on a busy machine.
vi.setConfig({ testTimeout: 60_000 });

// The filters and size of the page's one image, as pypdf reads them.
function imageOf(bytes: Uint8Array): { filter: string; page: number[]; size: number[] } {
  const file = tempPdf(bytes);
  const script = `
import json, sys
from pypdf import PdfReader
page = PdfReader(sys.argv[1]).pages[0]
xobjects = page['/Resources']['/XObject']
image = [xobjects[k].get_object() for k in xobjects][0]
f = image['/Filter']
print(json.dumps({'filter': str(f[0] if isinstance(f, list) else f), 'page': [float(v) for v in page.mediabox],
                  'size': [image['/Width'], image['/Height']]}))
`;
  return JSON.parse(execFileSync('/usr/bin/python3', ['-c', script, file], { encoding: 'utf8' }));
}

describe('imageToPdf', () => {
  const png = magick(['-size', '40x30', 'xc:red']);
  const jpeg = magick(['-size', '40x30', 'xc:blue'], 'jpg');
  test.each([
    ['PNG named by its type', png, 'image/png', '/FlateDecode'],
    ['PNG with no type, sniffed from 0x89', png, '', '/FlateDecode'],
    ['JPEG named by its type', jpeg, 'image/jpeg', '/DCTDecode'],
    ['JPEG with no type (first byte 0xFF)', jpeg, '', '/DCTDecode'],
    ['JPEG called jpg in upper case', jpeg, 'IMAGE/JPG', '/DCTDecode'],
  ])('%s', async (_, bytes, type, filter) => {
    const got = imageOf(await imageToPdf(new Uint8Array(bytes), type));
    expect(got).toEqual({ filter, page: [0, 0, 40, 30], size: [40, 30] });
  });

  test('a JPEG type wins over PNG bytes: the PNG cannot be embedded as a JPEG and the call rejects in plain words', async () => {
    const quiet = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    try {
      await expect(imageToPdf(new Uint8Array(png), 'image/jpeg')).rejects.toThrow(UNREADABLE_IMAGE_ERROR);
      await expect(imageToPdf(new Uint8Array(png.subarray(0, 40)), 'image/png')).rejects.toThrow(
        UNREADABLE_IMAGE_ERROR,
      );
      expect(quiet).toHaveBeenCalledTimes(2);
    } finally {
      quiet.mockRestore();
    }
  });

  test('the page shows the image at full size', async () => {
    const shown = pdftoppm(await imageToPdf(new Uint8Array(png), 'image/png'));
    expect([shown.width, shown.height]).toEqual([40, 30]);
    expect(shown.at(20, 15)[0]).toBeGreaterThan(200);
  });
});

test('makeDemoFlatPdf is one A4 page with the labels and no fields', async () => {
  const bytes = await makeDemoFlatPdf();
  const text = pdftotext(bytes);
  for (const s of [
    'Passport Application (flat PDF \u2014 no form fields)',
    'Full name:',
    'Date of birth:',
    'Nationality:',
  ]) {
    expect(text).toContain(s);
  }
  expect(pypdfFields(bytes)).toEqual({});
  const shown = pdftoppm(bytes);
  expect([shown.width, shown.height]).toEqual([595, 842]);
  // the rule beside "Full name" at y 738 (from the top: 842 - 738 = 104), grey
  expect(shown.at(300, 104)[0]).toBeLessThan(230);
});
