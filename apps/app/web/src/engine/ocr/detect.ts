import { AnnotationMode } from 'pdfjs-dist';
import { PSM, type RecognizeOptions } from 'tesseract.js';

import type { PdfBytes } from '../pdf-bytes';
import { withPdfJs } from '../pdfjs';
import {
  type DetectedField,
  detectionNote,
  fieldsFromPage,
  isReadableText,
  type PageReading,
  recognitionScale,
  rulingSizes,
} from './detect-lines';
import { type PageWord, phrasesOf } from './phrases';
import { findRulings } from './rulings';
import { type LayerItem, wordsOfTextLayer } from './text-layer';
import { readerFor, recogniserError } from './worker';
import type { Status } from './worker-cache';

export interface DetectionResult {
  fields: DetectedField[];
  note: string;
  /** Set when the page was read in English because the language's data could not be had (also in `note`). */
  fallback?: string;
}

interface TreeWord {
  text?: string;
  confidence?: number;
  bbox: { x0: number; y0: number; x1: number; y1: number };
}
interface TreeBlock {
  paragraphs?: Array<{ lines?: Array<{ words?: TreeWord[] }> }>;
}

/** Every word of every line of every paragraph of every block, in reading order; empty words dropped. */
export function wordsOfBlocks(blocks: readonly TreeBlock[] | null | undefined): PageWord[] {
  const words: PageWord[] = [];
  for (const block of blocks ?? []) {
    for (const paragraph of block.paragraphs ?? []) {
      for (const line of paragraph.lines ?? []) {
        for (const word of line.words ?? []) {
          const text = (word.text ?? '').trim();
          if (text === '') continue;
          const { x0, y0, x1, y1 } = word.bbox;
          words.push({ text, x0, y0, x1, y1, confidence: word.confidence ?? 0 });
        }
      }
    }
  }
  return words;
}

/**
 * Fields for a flat form: page 1 is rendered, its ruled lines found, its words read (from the page's own text
 * when it has readable text, else by text recognition), and a field made in the blank of each known label.
 */
export async function detectFieldsByOcr(bytes: PdfBytes, status?: Status, language = 'en'): Promise<DetectionResult> {
  return withPdfJs(bytes, async (doc) => {
    const page = await doc.getPage(1);
    const size = page.getViewport({ scale: 1 });
    const scale = recognitionScale(size.width, size.height);
    const viewport = page.getViewport({ scale });
    const canvas = document.createElement('canvas');
    canvas.width = Math.ceil(viewport.width);
    canvas.height = Math.ceil(viewport.height);
    const context = canvas.getContext('2d', { willReadFrequently: true });
    if (!context) return { fields: [], note: 'no canvas context' };
    await page.render({ canvasContext: context, viewport, annotationMode: AnnotationMode.ENABLE }).promise;
    const pixels = context.getImageData(0, 0, canvas.width, canvas.height);
    const reading = (words: PageWord[]): PageReading => ({
      words,
      rulings,
      width: canvas.width,
      height: canvas.height,
      scale,
      pageHeight: size.height,
    });
    const rulings = findRulings(pixels, rulingSizes(canvas.width));

    const content = await page.getTextContent();
    const layer = wordsOfTextLayer(
      content.items.filter((item): item is LayerItem & typeof item => 'str' in item),
      viewport.transform,
    );
    // a page with text of its own is read from it: recognition would only read the same words, more slowly
    const fromLayer = fieldsFromPage(reading(layer));
    if (fromLayer.length > 0 || isReadableText(layer)) {
      return { fields: fromLayer, note: detectionNote(fromLayer.length, phrasesOf(layer).length) };
    }

    status?.('OCR (detecting fields)…');
    const reader = await readerFor(language, status);
    // Sparse text finds the short labels scattered over a form; set for this reading only (the worker is shared).
    const sparse = { tessedit_pageseg_mode: PSM.SPARSE_TEXT } as Partial<RecognizeOptions>;
    const { data } = await reader.worker
      .recognize(canvas, sparse, { blocks: true })
      .catch((report: unknown) => Promise.reject(recogniserError(report)));
    const words = wordsOfBlocks(data.blocks as TreeBlock[] | null);
    const fields = fieldsFromPage(reading(words));
    const note = detectionNote(fields.length, phrasesOf(words).length);
    if (reader.note === undefined) return { fields, note };
    return { fields, note: `${reader.note} ${note}`, fallback: reader.note };
  });
}
