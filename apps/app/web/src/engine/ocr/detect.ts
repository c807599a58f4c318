import { AnnotationMode } from 'pdfjs-dist';

import type { PdfBytes } from '../pdf-bytes';
import { withPdfJs } from '../pdfjs';
import { type DetectedField, detectionNote, fieldsFromLines, type OcrLine } from './detect-lines';
import { readerFor, recogniserError } from './worker';
import type { Status } from './worker-cache';

export interface DetectionResult {
  fields: DetectedField[];
  note: string;
  /** Set when the page was read in English because the language's data could not be had (also in `note`). */
  fallback?: string;
}

interface TreeLine {
  text?: string;
  confidence?: number;
  bbox: { x0: number; y0: number; x1: number; y1: number };
}
interface TreeBlock {
  paragraphs?: Array<{ lines?: TreeLine[] }>;
}

// Every line of every paragraph of every block, in reading order; empty lines dropped.
export function linesOfBlocks(blocks: readonly TreeBlock[] | null | undefined): OcrLine[] {
  const lines: OcrLine[] = [];
  for (const block of blocks ?? []) {
    for (const paragraph of block.paragraphs ?? []) {
      for (const line of paragraph.lines ?? []) {
        const text = (line.text ?? '').replace(/\s+/g, ' ').trim();
        if (text === '') continue;
        const { x0, y0, x1, y1 } = line.bbox;
        lines.push({ text, x0, y0, x1, y1, confidence: line.confidence ?? 0 });
      }
    }
  }
  return lines;
}

/** Fields for a flat form: page 1 rendered at scale 2, read line by line, a field beside each known label. */
export async function detectFieldsByOcr(bytes: PdfBytes, status?: Status, language = 'en'): Promise<DetectionResult> {
  return withPdfJs(bytes, async (doc) => {
    const page = await doc.getPage(1);
    const viewport = page.getViewport({ scale: 2 });
    const half = viewport.height / 2;
    const canvas = document.createElement('canvas');
    canvas.width = Math.ceil(viewport.width);
    canvas.height = Math.ceil(viewport.height);
    const context = canvas.getContext('2d');
    if (!context) return { fields: [], note: 'no canvas context' };
    await page.render({ canvasContext: context, viewport, annotationMode: AnnotationMode.ENABLE }).promise;
    status?.('OCR (detecting fields)…');
    const reader = await readerFor(language, status);
    const { data } = await reader.worker
      .recognize(canvas, {}, { blocks: true })
      .catch((report: unknown) => Promise.reject(recogniserError(report)));
    const lines = linesOfBlocks(data.blocks as TreeBlock[] | null);
    const fields = fieldsFromLines(lines, canvas.width, half);
    const note = detectionNote(fields.length, lines.length);
    if (reader.note === undefined) return { fields, note };
    return { fields, note: `${reader.note} ${note}`, fallback: reader.note };
  });
}
