import { readerFor, recogniserError } from '../ocr/worker';
import type { ImportedField } from './fields';
import { parseIdText } from './id-text';

export type RecognisableImage = Blob | HTMLCanvasElement | HTMLImageElement | string;

/**
 * Reads a document image with the recogniser of `language` and maps its "Label: value" lines. `progress` gets 0
 * before recognition and 100 after; a recognition failure rejects with the recogniser's error. `note` says that
 * the image was read in English because the language's data could not be had.
 */
export async function ocrImage(
  image: RecognisableImage,
  progress?: (percent: number) => void,
  language = 'en',
): Promise<{ text: string; fields: ImportedField[]; note?: string }> {
  const reader = await readerFor(language);
  progress?.(0);
  const { data } = await reader.worker
    .recognize(image)
    .catch((report: unknown) => Promise.reject(recogniserError(report)));
  progress?.(100);
  const text = data.text ?? '';
  const read = { text, fields: parseIdText(text) };
  return reader.note === undefined ? read : { ...read, note: reader.note };
}
