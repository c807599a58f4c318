// Unit tests run pdf.js in Node: its legacy build, with the worker's message handler in-process.
import * as worker from 'pdfjs-dist/legacy/build/pdf.worker.mjs';

(globalThis as { pdfjsWorker?: unknown }).pdfjsWorker = worker;
