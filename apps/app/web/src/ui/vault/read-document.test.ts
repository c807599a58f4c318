import { describe, expect, it, vi } from 'vitest';
import type { IdentityReader, ImportedField } from './identity-reader';
import { readDocument } from './read-document';

const fakeReader = (
  barcode: ImportedField[],
  ocr: { text: string; fields: ImportedField[]; note?: string },
): IdentityReader => ({
  readBarcode: vi.fn(async () => barcode),
  ocrImage: vi.fn(async (_image, progress) => {
    progress(0);
    progress(100);
    return ocr;
  }),
  classifyIdImage: vi.fn((_fields, { isBarcodeBack }) =>
    isBarcodeBack ? { key: 'driver_license_back', label: 'back' } : { key: 'document_image', label: 'document' },
  ),
});
const image = new Blob(['not really a picture']);

describe('readDocument', () => {
  it('takes a barcode reading and never runs text recognition', async () => {
    const reader = fakeReader([{ ontology_key: 'last_name', value: 'PUBLIC' }], { text: 'x', fields: [] });
    const read = await readDocument(image, 'data:image/png;base64,AA', reader, 'en', () => {});
    expect(reader.ocrImage).not.toHaveBeenCalled();
    expect(read).toEqual({
      fields: [{ ontology_key: 'last_name', value: 'PUBLIC' }],
      image: { url: 'data:image/png;base64,AA', key: 'driver_license_back', label: 'back' },
      failure: null,
    });
  });

  it('falls back to text recognition in the fill language, reporting its progress', async () => {
    const reader = fakeReader([], {
      text: 'Surname: LOVELACE',
      fields: [{ ontology_key: 'last_name', value: 'LOVELACE' }],
    });
    const progress: number[] = [];
    const read = await readDocument(image, 'data:image/png;base64,AA', reader, 'hi', (p) => progress.push(p));
    expect(reader.ocrImage).toHaveBeenCalledWith(image, expect.any(Function), 'hi');
    expect(reader.classifyIdImage).toHaveBeenCalledWith(read.fields, {
      isBarcodeBack: false,
      text: 'Surname: LOVELACE',
    });
    expect(progress).toEqual([0, 100]);
    expect(read.image?.key).toBe('document_image');
  });

  it.each([
    ['a picture with no readable text still offers the picture', 'data:image/png;base64,AA', false],
    ['an image that could not even be read as a picture is a failure', '', true],
  ])('%s', async (_what, url, fails) => {
    const read = await readDocument(image, url, fakeReader([], { text: '', fields: [] }), 'en', () => {});
    expect(read.fields).toEqual([]);
    expect(read.image === null).toBe(fails);
    expect(read.failure?.startsWith('Couldn’t read that image.') ?? false).toBe(fails);
  });

  it('passes on the note that the image was read in English instead of the fill language', async () => {
    const note =
      "The 'hin' OCR model is neither on this device nor downloadable now — read in English (built in) instead.";
    const reader = fakeReader([], {
      text: 'Surname: ROSSI',
      fields: [{ ontology_key: 'last_name', value: 'ROSSI' }],
      note,
    });
    const read = await readDocument(image, 'data:image/png;base64,AA', reader, 'hi', () => {});
    expect(read.note).toBe(note);
    expect(read.fields).toEqual([{ ontology_key: 'last_name', value: 'ROSSI' }]);
  });

  it('passes a recognition failure on', async () => {
    const reader = fakeReader([], { text: '', fields: [] });
    reader.ocrImage = async () => {
      throw new Error('language data could not be loaded');
    };
    await expect(readDocument(image, '', reader, 'en', () => {})).rejects.toThrow('language data could not be loaded');
  });
});
