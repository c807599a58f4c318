// The pad's ink: one canvas layer over the page shown, each page's ink kept while another page shows, and the
// undo history, whose steps hold a page's ink together with every placement.
import { useCallback, useRef } from 'react';
import { popUndo, pushUndo, textFont, type Placement, type UndoEntry } from './sign-pad-state';

export type Ink = ImageData;

interface Point {
  x: number;
  y: number;
}

export function useInk(latest: { readonly current: { page: number; placements: readonly Placement[] } }) {
  const canvas = useRef<HTMLCanvasElement>(null);
  const inks = useRef(new Map<number, Ink>());
  const history = useRef<UndoEntry<Ink>[]>([]);
  const stroke = useRef<Point | null>(null);

  // These read only refs, so they stay the same across renders.
  const context = useCallback(() => canvas.current?.getContext('2d', { willReadFrequently: true }) ?? null, []);

  const current = useCallback((): Ink | null => {
    const layer = canvas.current;
    const drawn = context();
    if (layer === null || drawn === null || layer.width === 0 || layer.height === 0) return null;
    return drawn.getImageData(0, 0, layer.width, layer.height);
  }, [context]);

  /** Stores the layer as the shown page's ink. */
  const keep = useCallback(() => {
    const ink = current();
    if (ink !== null) inks.current.set(latest.current.page, ink);
  }, [current, latest]);

  /** Records the state before a change, for undo. */
  const pushStep = useCallback(() => {
    history.current = pushUndo(history.current, {
      page: latest.current.page,
      ink: current(),
      placements: latest.current.placements.map((p) => ({ ...p })),
    });
  }, [current, latest]);

  /** The layer takes a newly shown page's size (which clears it) and that page's stored ink. */
  const fit = useCallback(
    (index: number, width: number, height: number) => {
      const layer = canvas.current;
      if (layer === null) return;
      layer.width = width;
      layer.height = height;
      const stored = inks.current.get(index);
      if (stored !== undefined) context()?.putImageData(stored, 0, 0);
    },
    [context],
  );

  /** Takes back the latest step's ink on its own page; the step is returned for its placements and its page. */
  const undoStep = useCallback((): UndoEntry<Ink> | null => {
    const popped = popUndo(history.current);
    if (popped === null) return null;
    history.current = popped.rest;
    const { entry } = popped;
    if (entry.page === latest.current.page) {
      const layer = canvas.current;
      const drawn = context();
      if (layer !== null && drawn !== null) {
        drawn.clearRect(0, 0, layer.width, layer.height);
        if (entry.ink !== null) drawn.putImageData(entry.ink, 0, 0);
      }
      const ink = current();
      if (ink !== null) inks.current.set(entry.page, ink);
    } else {
      // The step belongs to another page: its ink goes back there.
      keep();
      if (entry.ink !== null) inks.current.set(entry.page, entry.ink);
      else inks.current.delete(entry.page);
    }
    return entry;
  }, [context, current, keep, latest]);

  const clear = () => {
    const layer = canvas.current;
    if (layer !== null) context()?.clearRect(0, 0, layer.width, layer.height);
    keep();
  };

  const beginStroke = (at: Point, colour: string, size: number) => {
    const drawn = context();
    if (drawn === null) return;
    drawn.strokeStyle = colour;
    drawn.lineWidth = size;
    drawn.lineCap = 'round';
    drawn.lineJoin = 'round';
    stroke.current = at;
  };

  const stroking = () => stroke.current !== null;

  const strokeTo = (at: Point) => {
    const last = stroke.current;
    const drawn = context();
    if (last === null || drawn === null) return;
    drawn.beginPath();
    drawn.moveTo(last.x, last.y);
    drawn.lineTo(at.x, at.y);
    drawn.stroke();
    stroke.current = at;
  };

  const endStroke = () => {
    if (stroke.current === null) return;
    stroke.current = null;
    keep();
  };

  // Typed text is drawn with its baseline at the point clicked, as on a line of the form.
  const writeText = (text: string, at: Point, colour: string, size: number) => {
    const drawn = context();
    if (text.trim() === '' || drawn === null) return;
    pushStep();
    drawn.fillStyle = colour;
    drawn.font = textFont(size);
    drawn.textBaseline = 'alphabetic';
    drawn.fillText(text, at.x, at.y);
    keep();
  };

  return {
    canvas,
    inks,
    context,
    keep,
    pushStep,
    fit,
    undoStep,
    clear,
    beginStroke,
    stroking,
    strokeTo,
    endStroke,
    writeText,
  };
}
