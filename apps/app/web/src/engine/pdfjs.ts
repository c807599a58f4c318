/// <reference types="vite/client" />
// pdf.js for the engine: one place that names its worker (an embedded asset of the build) and opens documents.
import * as pdfjs from 'pdfjs-dist';
import workerUrl from 'pdfjs-dist/build/pdf.worker.mjs?url';

import { DAMAGED_PDF_ERROR, NOT_A_PDF_ERROR, PASSWORD_ERROR, hasPdfHeader, plainError } from './pdf/open-errors';
import type { PdfBytes } from './pdf-bytes';
import { copyBytes } from './pdf-bytes';

export type PdfJsDocument = pdfjs.PDFDocumentProxy;
export type PdfJsPage = pdfjs.PDFPageProxy;

const inPage = typeof window !== 'undefined';
// The engine's own worker: already away from the window's thread.
const inWorker = !inPage && typeof (globalThis as { WorkerGlobalScope?: unknown }).WorkerGlobalScope !== 'undefined';
// Node (the unit tests) runs pdf.js's worker in-process and has set it up before this module loads.
if (inPage || inWorker) {
  pdfjs.GlobalWorkerOptions.workerSrc = workerUrl;
}

// One worker serves every document: starting a worker loads its whole script again, which costs more than
// most pages take to draw. Documents stay independent of one another inside it.
let sharedWorker: pdfjs.PDFWorker | undefined;

function pageWorker(): pdfjs.PDFWorker | undefined {
  if (!inPage && !inWorker) return undefined;
  if (sharedWorker === undefined || sharedWorker.destroyed)
    sharedWorker = inWorker ? workerInWorker() : new pdfjs.PDFWorker();
  return sharedWorker;
}

// Inside the engine's worker pdf.js's worker is started from there; a web view without workers in workers gets
// pdf.js's document side in the same thread, which is already away from the window's.
function workerInWorker(): pdfjs.PDFWorker {
  if (typeof Worker === 'undefined') return new pdfjs.PDFWorker();
  const worker: pdfjs.PDFWorker = pdfjs.PDFWorker.fromPort({ port: new Worker(workerUrl, { type: 'module' }) });
  return worker;
}

// The character maps of fonts a file names but does not carry (much Chinese, Japanese and Korean text): an
// embedded asset folder in the page; Node (the unit tests) names its own folder before this module is used.
// In the engine's worker there is no document to fetch them for pdf.js's worker, which fetches them itself.
function characterMaps(): { cMapUrl: string; cMapPacked: true; useWorkerFetch?: true } | Record<string, never> {
  if (inWorker) return { cMapUrl: '/pdfjs/cmaps/', cMapPacked: true, useWorkerFetch: true };
  const folder = inPage ? '/pdfjs/cmaps/' : (globalThis as { pdfjsCMapFolder?: string }).pdfjsCMapFolder;
  return folder === undefined ? {} : { cMapUrl: folder, cMapPacked: true };
}

/**
 * Opens a document with pdf.js. pdf.js takes over the buffer it is given, so it always gets its own copy:
 * the caller's bytes stay usable. The caller destroys the document when done (`withPdfJs` does it). A document
 * that cannot be opened is refused in plain words.
 */
export async function openPdfJs(bytes: PdfBytes): Promise<PdfJsDocument> {
  const worker = pageWorker();
  const data = copyBytes(bytes);
  const header = hasPdfHeader(data);
  const task = pdfjs.getDocument({
    data,
    ...characterMaps(),
    isEvalSupported: false,
    verbosity: pdfjs.VerbosityLevel.ERRORS,
    ...(worker === undefined ? {} : { worker }),
  });
  try {
    return await task.promise;
  } catch (err) {
    const password = err instanceof Error && err.name === 'PasswordException';
    throw plainError(password ? PASSWORD_ERROR : header ? DAMAGED_PDF_ERROR : NOT_A_PDF_ERROR, err);
  }
}

/** Runs `use` on a freshly opened document and always destroys it afterwards. */
export async function withPdfJs<T>(bytes: PdfBytes, use: (doc: PdfJsDocument) => Promise<T>): Promise<T> {
  const doc = await openPdfJs(bytes);
  try {
    return await use(doc);
  } finally {
    await doc.destroy();
  }
}

export { pdfjs };
