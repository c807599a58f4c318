// A view of a document that the engine holds open (the live view's form, the sign pad's pages): opened on first
// need, kept while the view shows the same bytes, and closed when they change or the view goes.
import { useCallback, useEffect, useRef } from 'react';

export interface HeldView {
  close(): Promise<void>;
}

/** `open` is a module-level function: a new one at each render would open the document again. */
export function useHeldView<V extends HeldView>(
  bytes: Uint8Array | ArrayBuffer,
  open: (bytes: Uint8Array | ArrayBuffer) => Promise<V>,
): () => Promise<V> {
  const held = useRef<Promise<V> | null>(null);
  useEffect(
    () => () => {
      const view = held.current;
      held.current = null;
      void view?.then(
        (v) => v.close(),
        () => undefined,
      );
    },
    [bytes, open],
  );
  return useCallback(() => (held.current ??= open(bytes)), [bytes, open]);
}
