// The engine as the forms screen loads it: each part on first need, so the window opens without them.
import { pageFontSupport as fonts } from '../../font-wiring';
import { ocrEngine as ocr, officeEngine as office, pdfEngine as pdf } from '../lazy-engine';
import { pdfLock } from '../pdf-lock';
import type { Engines } from './flows';

const translate = () => import('../../engine/translate');

export const engines: Engines = {
  fillPdfForm: async (bytes, values) => (await pdf()).fillAndListForm(bytes, values, pdfLock, fonts),
  listFormFields: async (bytes) => (await pdf()).listFormFields(bytes, pdfLock),
  applyFieldEdits: async (bytes, edits) => (await pdf()).applyFieldEdits(bytes, edits, pdfLock, fonts),
  makeFillable: async (bytes, fields, values) => (await pdf()).makeFillable(bytes, fields, values, pdfLock, fonts),
  imageToPdf: async (bytes, type) => (await pdf()).imageToPdf(bytes, type),
  makeDemoFlatPdf: async () => (await pdf()).makeDemoFlatPdf(),
  detectFieldsByOcr: async (bytes, status, language) => (await ocr()).detectFieldsByOcr(bytes, status, language),
  fillOfficeForm: async (bytes, kind, values) => (await office()).fillOfficeForm(bytes, kind, values),
  officeToPdf: async (bytes, kind) => (await office()).officeToPdf(bytes, kind, fonts),
  translateText: async (text, from, to, status) => (await translate()).translateText(text, from, to, status),
};

export const drawPreview = async (bytes: Uint8Array, canvas: HTMLCanvasElement) =>
  (await pdf()).renderPreview(bytes, canvas);
