// The operations the engine worker serves, over the engine modules and the aids they need: the same code runs in
// the worker and, where no worker can start, on the window's thread.
import { StandardFonts } from 'pdf-lib/es/api/StandardFonts';

import type { FontSupport } from '../engine/font-support';
import type * as OfficeEngine from '../engine/office';
import type * as PdfEngine from '../engine/pdf';
import type { PdfLock } from '../engine/pdf';
import type * as TranslateEngine from '../engine/translate';
import type { Call } from '../ui/commands';
import { backendPdfLock } from '../ui/pdf-lock';
import type { EngineHandlers } from './messages';
import { isWorkerCommand } from './messages';
import type { AskWindow } from './serve';

/** How each engine module is loaded where the operations run. */
export interface EngineModules {
  pdf: () => Promise<typeof PdfEngine>;
  office: () => Promise<typeof OfficeEngine>;
  translate: () => Promise<typeof TranslateEngine>;
}

/** What the operations take from the command channel: the script fonts and the lock of protected PDFs. */
export interface EngineAids {
  fonts: FontSupport;
  lock: PdfLock;
}

export function engineHandlers(modules: EngineModules, { fonts, lock }: EngineAids): EngineHandlers {
  return {
    fillPdfForm: async ([bytes, values]) => (await modules.pdf()).fillAndListForm(bytes, values, lock, fonts),
    listFormFields: async ([bytes]) => (await modules.pdf()).listFormFields(bytes, lock),
    applyFieldEdits: async ([bytes, edits]) => {
      const data = await (await modules.pdf()).applyFieldEdits(bytes, edits, lock, fonts);
      return {
        data: new Uint8Array(data.buffer, data.byteOffset, data.byteLength),
        unencodable: data.unencodable,
        refused: data.refused,
      };
    },
    makeFillable: async ([bytes, fields, values]) =>
      (await modules.pdf()).makeFillable(bytes, fields, values, lock, fonts),
    imageToPdf: async ([bytes, type]) => (await modules.pdf()).imageToPdf(bytes, type),
    makeDemoFlatPdf: async () => (await modules.pdf()).makeDemoFlatPdf(),
    fillOfficeForm: async ([bytes, kind, values]) => (await modules.office()).fillOfficeForm(bytes, kind, values),
    officeToPdf: async ([bytes, kind]) => (await modules.office()).officeToPdf(bytes, kind, fonts),
    translateText: async ([text, from, to], status) =>
      (await modules.translate()).translateText(text, from, to, status),
  };
}

/** The operations as the worker runs them: the script fonts and the lock call their commands through the window. */
export function handlersAskingWindow(modules: EngineModules, ask: AskWindow): EngineHandlers {
  const call: Call = (name, ...args) =>
    isWorkerCommand(name) ? ask(name, args[0] ?? {}) : Promise.reject(new Error(`the engine does not call ${name}`));
  return engineHandlers(modules, {
    fonts: { call: (command, args) => ask(command, args), standardFonts: StandardFonts },
    lock: backendPdfLock(call),
  });
}
