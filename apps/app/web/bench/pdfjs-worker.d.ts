// pdf.js's worker module, loaded in-process when a benchmark runs the engine in Node.
declare module 'pdfjs-dist/build/pdf.worker.mjs';
