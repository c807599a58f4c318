// The live view's open form, held for as long as the view shows the same document.
import type { FormView } from '../../engine/pdf';
import { pdfEngine } from '../lazy-engine';
import { useHeldView } from '../page-canvas/useHeldView';
import { pdfLock } from '../pdf-lock';

const openForm = async (bytes: Uint8Array | ArrayBuffer): Promise<FormView> =>
  (await pdfEngine()).openFormView(bytes, pdfLock);

export function useFormView(bytes: Uint8Array | ArrayBuffer): () => Promise<FormView> {
  return useHeldView(bytes, openForm);
}
