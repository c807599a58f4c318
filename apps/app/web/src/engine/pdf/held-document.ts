// What a view holding one pdf.js document open for its life shares: only the newest drawing goes on, and the
// document is let go once, whether or not it ever opened.
import type { PdfJsDocument } from '../pdfjs';

const OVERTAKEN = 'The page was drawn again before this drawing finished.';
const CLOSED = 'The form is no longer shown.';

/** The drawings of one view: each new one cancels the one under way; none begins after the view closes. */
export class Drawings {
  private current = new AbortController();
  private closed = false;

  /** The new drawing's signal, aborted when a newer drawing begins or the view closes. */
  begin(): AbortSignal {
    this.current.abort(new Error(OVERTAKEN));
    if (this.closed) throw new Error(CLOSED);
    this.current = new AbortController();
    return this.current.signal;
  }

  close(): void {
    this.closed = true;
    this.current.abort(new Error(CLOSED));
  }
}

/** Destroys the document once it has opened; a document that never opened has nothing to release. */
export async function release(doc: Promise<PdfJsDocument>): Promise<void> {
  await doc.then(
    (opened) => opened.destroy(),
    () => undefined,
  );
}

/** A document that fails to open rejects whoever draws from it, and is no unhandled rejection before then. */
export function quiet(doc: Promise<PdfJsDocument>): Promise<PdfJsDocument> {
  doc.catch(() => undefined);
  return doc;
}
