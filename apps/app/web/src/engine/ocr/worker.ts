import { createWorker, OEM, type Worker } from 'tesseract.js';

import { MODEL_ORIGIN } from '../../origins';
import { tesseractCode } from '../languages';
import { dataSources, RecogniserCache, type Status } from './worker-cache';

// The embedded worker, engine and English data (see build/tesseract-assets.ts).
const EMBEDDED_FOLDER = '/tesseract/';
const WORKER_SCRIPT = '/tesseract/worker.min.js';

/** The remote language-data folder of this build (an address ending in /o/tesseract), or nothing. */
export const REMOTE_DATA_FOLDER: string | undefined = import.meta.env.VITE_OCR_DATA_REMOTE_PREFIX || undefined;

export type TessWorker = Worker;

// The library leaves its creation promise pending when the language data cannot be loaded and reports the
// failure only to the error handler, so the handler's report ends the wait.
async function createRecogniser(code: string, langPath: string): Promise<Worker> {
  let fail: (error: Error) => void = () => {};
  const failed = new Promise<never>((_, reject) => {
    fail = reject;
  });
  const created = createWorker(code, OEM.LSTM_ONLY, {
    workerPath: WORKER_SCRIPT,
    corePath: EMBEDDED_FOLDER,
    langPath,
    workerBlobURL: false,
    gzip: true,
    errorHandler: (report: unknown) => fail(report instanceof Error ? report : new Error(String(report))),
  });
  return Promise.race([created, failed]);
}

const cache = new RecogniserCache<Worker>(createRecogniser, (code) =>
  dataSources(code, {
    embedded: EMBEDDED_FOLDER,
    models: `${MODEL_ORIGIN}/tesseract`,
    remote: REMOTE_DATA_FOLDER,
  }),
);

/** The recogniser for a fill language (English for a code outside the table), created once and then shared. */
export function getTessWorker(language = 'en', status?: Status): Promise<Worker> {
  return cache.get(tesseractCode(language), status);
}
