// "Done": the pad's pages flattened into overlays, encoded as PNGs side by side and stamped onto a copy of the PDF.
import { useEffect, useRef, useState } from 'react';
import { pdfEngine } from '../lazy-engine';
import { pdfLock } from '../pdf-lock';
import { plainError } from '../plain-error';
import type { FlatPage } from './flatten';
import { loadImage } from './load-image';
import type { OverlayPage } from './overlay-draw';
import { OverlayEncoder, createOverlayEncoder, spawnOverlayWorker } from './overlay-png';

export interface ExportLink {
  pdfBytes: Uint8Array | ArrayBuffer;
  pageCount: number;
  /** The pages to stamp, read when "Done" is pressed. */
  pages: () => FlatPage<ImageData>[];
  setStatus: (text: string) => void;
  onExport: (bytes: Uint8Array) => void;
}

async function withImages(page: FlatPage<ImageData>): Promise<OverlayPage<HTMLImageElement>> {
  const images = [];
  for (const p of page.images) images.push({ ...p, image: await loadImage(p.image) });
  return { width: page.width, height: page.height, ink: page.ink, images };
}

export function useExport({ pdfBytes, pageCount, pages, setStatus, onExport }: ExportLink) {
  // Started with the pad, one worker per page, so that "Done" finds the encoding workers ready.
  const overlayEncoder = useRef<OverlayEncoder | null>(null);
  useEffect(() => {
    const encoder = createOverlayEncoder();
    overlayEncoder.current = encoder;
    return () => {
      encoder.close();
      if (overlayEncoder.current === encoder) overlayEncoder.current = null;
    };
  }, []);
  useEffect(() => overlayEncoder.current?.grow(pageCount), [pageCount]);

  // One flattening at a time: a double click on "Done" saves one signed copy.
  const flattening = useRef(false);
  const [exporting, setExporting] = useState(false);

  const done = async () => {
    if (flattening.current) return;
    flattening.current = true;
    setExporting(true);
    setStatus('Flattening your annotations into the PDF…');
    try {
      const loaded: [number, OverlayPage<HTMLImageElement>][] = [];
      for (const page of pages()) loaded.push([page.index, await withImages(page)]);
      // The pages are encoded side by side (each takes tens of milliseconds).
      const encoder = overlayEncoder.current ?? new OverlayEncoder(spawnOverlayWorker, 0);
      const encoded = await Promise.all(
        loaded.map(async ([index, page]) => [String(index), (await encoder.encode(page)).url]),
      );
      const overlays = Object.fromEntries(encoded);
      const copy = new Uint8Array(pdfBytes instanceof Uint8Array ? pdfBytes : new Uint8Array(pdfBytes)).slice();
      const stamped = await (await pdfEngine()).stampPages(copy, overlays, pdfLock);
      setStatus('');
      onExport(stamped);
    } catch (err) {
      setStatus(`Couldn’t export: ${plainError(err)}`);
    } finally {
      flattening.current = false;
      setExporting(false);
    }
  };

  return { exporting, done };
}
