import { createWorker, OEM, type Worker as TesseractWorker } from 'tesseract.js';

import { MODEL_ORIGIN } from '../../origins';
import { tesseractCode } from '../languages';
import { dataSources, type Reading, RecogniserCache, type Status, withoutRemoteToken } from './worker-cache';

// The embedded worker, engine and English data (see build/tesseract-assets.ts).
const EMBEDDED_FOLDER = '/tesseract/';
const WORKER_SCRIPT = '/tesseract/worker.min.js';

// The engine is embedded with and without SIMD only. Left to pick from the folder, the library would ask for a
// relaxed-SIMD build on a web view that has it, which is not there; so the variant is chosen here.
const SIMD_PROBE = new Uint8Array([
  0, 97, 115, 109, 1, 0, 0, 0, 1, 5, 1, 96, 0, 1, 123, 3, 2, 1, 0, 10, 10, 1, 8, 0, 65, 0, 253, 15, 253, 98, 11,
]);
const coreScript = (): string =>
  `${EMBEDDED_FOLDER}${WebAssembly.validate(SIMD_PROBE) ? 'tesseract-core-simd-lstm' : 'tesseract-core-lstm'}.wasm.js`;

/** The remote language-data folder of this build (an address ending in /o/tesseract), or nothing. */
export const REMOTE_DATA_FOLDER: string | undefined = import.meta.env.VITE_OCR_DATA_REMOTE_PREFIX || undefined;

export type TessWorker = TesseractWorker;

/**
 * The library rejects with texts of the form "Error: …"; callers get an Error carrying the text after that, without
 * the remote folder's access token.
 */
export function recogniserError(report: unknown): Error {
  const text = report instanceof Error ? report.message : String(report).replace(/^Error: /, '');
  return new Error(withoutRemoteToken(text, REMOTE_DATA_FOLDER));
}

type WebWorker = InstanceType<typeof globalThis.Worker>;

// The library starts its web worker while createWorker runs and keeps it to itself when creation fails; the
// workers started during the call are caught here, so that a failed one can be ended rather than keep its
// engine's memory (some 30 MB each) for the rest of the run.
function startCatchingWorkers<T>(start: () => T): { started: T; workers: WebWorker[] } {
  const workers: WebWorker[] = [];
  const PageWorker = globalThis.Worker;
  globalThis.Worker = class extends PageWorker {
    constructor(...args: ConstructorParameters<typeof PageWorker>) {
      super(...args);
      workers.push(this);
    }
  };
  try {
    return { started: start(), workers };
  } finally {
    globalThis.Worker = PageWorker;
  }
}

// The library leaves its creation promise pending when the language data cannot be loaded and reports the
// failure only to the error handler, so the handler's report ends the wait.
async function createRecogniser(code: string, langPath: string): Promise<TesseractWorker> {
  let fail: (error: Error) => void = () => {};
  const failed = new Promise<never>((_, reject) => {
    fail = reject;
  });
  const { started, workers } = startCatchingWorkers(() =>
    createWorker(code, OEM.LSTM_ONLY, {
      workerPath: WORKER_SCRIPT,
      corePath: coreScript(),
      langPath,
      workerBlobURL: false,
      gzip: true,
      errorHandler: (report: unknown) => fail(recogniserError(report)),
    }),
  );
  try {
    return await Promise.race([started.catch((report: unknown) => Promise.reject(recogniserError(report))), failed]);
  } catch (error) {
    for (const worker of workers) worker.terminate();
    throw error;
  }
}

const cache = new RecogniserCache<TesseractWorker>(createRecogniser, (code) =>
  dataSources(code, {
    embedded: EMBEDDED_FOLDER,
    models: `${MODEL_ORIGIN}/tesseract`,
    remote: REMOTE_DATA_FOLDER,
  }),
);

/**
 * The recogniser for a fill language (English for a code outside the table), created once and then shared; when
 * the language's data can be had from neither the model folder nor the remote folder, the built-in English one,
 * with a note saying so.
 */
export function readerFor(language = 'en', status?: Status): Promise<Reading<TesseractWorker>> {
  return cache.read(tesseractCode(language), status);
}

/** The recogniser for a fill language, as `readerFor` finds it. */
export async function getTessWorker(language = 'en', status?: Status): Promise<TesseractWorker> {
  return (await readerFor(language, status)).worker;
}
