// The live view's open form: opened on first need, kept while the view shows the same document, and closed
// when the document changes or the view goes.
import { useCallback, useEffect, useRef } from 'react';

import type { FormView } from '../../engine/pdf';
import { pdfEngine } from '../lazy-engine';
import { pdfLock } from '../pdf-lock';

export function useFormView(bytes: Uint8Array | ArrayBuffer): () => Promise<FormView> {
  const held = useRef<Promise<FormView> | null>(null);
  useEffect(
    () => () => {
      const view = held.current;
      held.current = null;
      void view?.then((v) => v.close(), () => undefined);
    },
    [bytes],
  );
  return useCallback(() => (held.current ??= pdfEngine().then((pdf) => pdf.openFormView(bytes, pdfLock))), [bytes]);
}
