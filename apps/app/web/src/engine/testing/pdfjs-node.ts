// Unit tests run pdf.js in Node: its legacy build, with the worker's message handler in-process.
import { createRequire } from 'node:module';
import path from 'node:path';

import * as worker from 'pdfjs-dist/legacy/build/pdf.worker.mjs';

(globalThis as { pdfjsWorker?: unknown }).pdfjsWorker = worker;

// pdf.js's character maps, from the package (the page has them as an embedded asset folder).
(globalThis as { pdfjsCMapFolder?: string }).pdfjsCMapFolder = `${path.join(
  path.dirname(createRequire(import.meta.url).resolve('pdfjs-dist/package.json')),
  'cmaps',
)}/`;
