// A document held open while the sign pad shows it: one pdf.js document for the pad's life, so a page turn only
// draws that page, and a drawing that a newer one overtakes is cancelled.
import type { PdfBytes } from '../pdf-bytes';
import { openPdfJs } from '../pdfjs';
import { Drawings, quiet, release } from './held-document';
import { DEFAULT_PAGE_SCALE, draw } from './render';
import type { PdfCanvas, RenderedPage } from './render';

export interface PageView {
  /** The page as printed, its widgets' appearances included. A newer call cancels this one, which then rejects. */
  renderPage(pageIndex: number, canvas: PdfCanvas, scale?: number): Promise<RenderedPage>;
  /** Releases the document; a render still going, and any later one, rejects. */
  close(): Promise<void>;
}

export function openPageView(bytes: PdfBytes): PageView {
  const doc = quiet(openPdfJs(bytes));
  const drawings = new Drawings();
  return {
    async renderPage(pageIndex, canvas, scale = DEFAULT_PAGE_SCALE) {
      const signal = drawings.begin();
      const opened = await doc;
      const page = await opened.getPage(pageIndex + 1);
      signal.throwIfAborted();
      const viewport = await draw(page, canvas, scale, true, signal);
      signal.throwIfAborted();
      return { width: viewport.width, height: viewport.height, numPages: opened.numPages };
    },
    async close() {
      drawings.close();
      await release(doc);
    },
  };
}
