// A page drawn into a canvas of its own per render and put into its host once drawn, so that a render a newer one
// overtakes is dropped without touching the page shown.
import { useCallback, useRef } from 'react';

export interface DrawnPage<R> {
  rendered: R;
  canvas: HTMLCanvasElement;
  /** Puts the drawn canvas in place of the page shown. */
  show: () => void;
}

export function usePageCanvas() {
  const host = useRef<HTMLDivElement>(null);
  const newest = useRef(0);
  /** Null when a newer render began meanwhile; a failure rejects only for the newest render. */
  const draw = useCallback(
    async <R>(render: (canvas: HTMLCanvasElement) => Promise<R>): Promise<DrawnPage<R> | null> => {
      const token = ++newest.current;
      const canvas = document.createElement('canvas');
      try {
        const rendered = await render(canvas);
        return token === newest.current
          ? { rendered, canvas, show: () => host.current?.replaceChildren(canvas) }
          : null;
      } catch (err) {
        if (token === newest.current) throw err;
        return null;
      }
    },
    [],
  );
  return { host, draw };
}
