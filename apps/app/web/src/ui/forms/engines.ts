// The engine as the forms screen uses it: fills, edits, Office files and translation in the engine worker (or on
// the window's thread where no worker can start), recognition and drawing on the window's thread; each part is
// loaded on first need, so the window opens without them.
import { EngineClient, type EngineWorker } from '../../engine-worker/client';
import { engineHandlers } from '../../engine-worker/handlers';
import { dispatch } from '../../engine-worker/messages';
import { pageFontSupport } from '../../font-wiring';
import { invoke } from '../../ipc';
import { ocrEngine, officeEngine, pdfEngine } from '../lazy-engine';
import { pdfLock } from '../pdf-lock';
import type { Engines } from './flows';

const translateEngine = () => import('../../engine/translate');

const spawnEngineWorker = (): EngineWorker =>
  new Worker(new URL('../../engine-worker/engine.worker.ts', import.meta.url), { type: 'module', name: 'engine' });

/** The operations on the window's thread, with the page's own fonts and lock. */
export const onWindowThread = engineHandlers(
  { pdf: pdfEngine, office: officeEngine, translate: translateEngine },
  { fonts: pageFontSupport, lock: pdfLock },
);

export const engineClient = new EngineClient(spawnEngineWorker, onWindowThread, invoke);

/** The screen's engine over a client that runs the operations in the worker or on the window's thread. */
export function enginesOver(client: Pick<EngineClient, 'run'>): Engines {
  return {
    fillPdfForm: (bytes, values) => client.run('fillPdfForm', [bytes, values]),
    listFormFields: (bytes) => client.run('listFormFields', [bytes]),
    applyFieldEdits: async (bytes, edits) => {
      const { data, unencodable, refused } = await client.run('applyFieldEdits', [bytes, edits]);
      return Object.assign(
        data,
        unencodable === undefined ? {} : { unencodable },
        refused === undefined ? {} : { refused },
      );
    },
    makeFillable: (bytes, fields, values) => client.run('makeFillable', [bytes, fields, values]),
    imageToPdf: (bytes, type) => client.run('imageToPdf', [bytes, type]),
    makeDemoFlatPdf: () => client.run('makeDemoFlatPdf', []),
    detectFieldsByOcr: async (bytes, status, language) =>
      (await ocrEngine()).detectFieldsByOcr(bytes, status, language),
    fillOfficeForm: (bytes, kind, values) => client.run('fillOfficeForm', [bytes, kind, values]),
    officeToPdf: (bytes, kind) => client.run('officeToPdf', [bytes, kind]),
    translateText: (text, from, to, status) => client.run('translateText', [text, from, to], status),
  };
}

export const engines: Engines = enginesOver(engineClient);

/** The same operations, always on the window's thread: what the screen did before the worker, for comparison. */
export const windowThreadEngines: Engines = enginesOver({
  run: (op, args, status = () => {}) => dispatch(onWindowThread, op, args, status),
});

export const drawPreview = async (bytes: Uint8Array, canvas: HTMLCanvasElement) =>
  (await pdfEngine()).renderPreview(bytes, canvas);
