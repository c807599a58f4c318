// The images placed on the pages: a stamp put down where the page was clicked, dragged, resized from its corner,
// deleted; every change is an undo step.
import { useCallback, useRef } from 'react';
import type { Dispatch, PointerEvent as ReactPointerEvent, RefObject, SetStateAction } from 'react';
import { loadImage } from './load-image';
import type { DragMode } from './PlacementLayer';
import { movePlacement, placeImage, resizePlacement, type Placement } from './sign-pad-state';

export interface PlacementsLink {
  /** The ink layer, whose pixels the placements are measured in. */
  canvas: RefObject<HTMLCanvasElement | null>;
  pushStep: () => void;
  setPlacements: Dispatch<SetStateAction<Placement[]>>;
  setSelected: Dispatch<SetStateAction<number | null>>;
  latest: { readonly current: { selected: number | null } };
}

interface Drag {
  id: number;
  mode: DragMode;
  x0: number;
  y0: number;
  start: Placement;
  ratio: number;
}

export function usePlacements({ canvas, pushStep, setPlacements, setSelected, latest }: PlacementsLink) {
  const nextId = useRef(1);
  const drag = useRef<Drag | null>(null);

  /** Places the stamp centred on `at` once its picture has loaded; a stamp that cannot be loaded places nothing. */
  const place = (src: string, page: number, at: { x: number; y: number }) => {
    pushStep();
    loadImage(src).then(
      (image) => {
        const placed = placeImage(
          { id: nextId.current++, page, src, x: at.x, y: at.y },
          image.naturalWidth,
          image.naturalHeight,
        );
        setPlacements((all) => [...all, placed]);
        setSelected(placed.id);
      },
      () => undefined,
    );
  };

  const deleteSelected = useCallback(() => {
    const id = latest.current.selected;
    if (id === null) return;
    pushStep();
    setPlacements((all) => all.filter((p) => p.id !== id));
    setSelected(null);
  }, [latest, pushStep, setPlacements, setSelected]);

  const onDown = (event: ReactPointerEvent<HTMLElement>, placement: Placement, mode: DragMode) => {
    event.stopPropagation();
    event.preventDefault();
    const layer = canvas.current;
    const shown = layer?.getBoundingClientRect();
    const ratio = layer !== null && shown !== undefined && shown.width > 0 ? layer.width / shown.width : 1;
    setSelected(placement.id);
    event.currentTarget.setPointerCapture(event.pointerId);
    pushStep();
    drag.current = { id: placement.id, mode, x0: event.clientX, y0: event.clientY, start: placement, ratio };
  };

  const onMove = (event: ReactPointerEvent<HTMLElement>) => {
    const d = drag.current;
    if (d === null) return;
    const dx = (event.clientX - d.x0) * d.ratio;
    const dy = (event.clientY - d.y0) * d.ratio;
    const next = d.mode === 'move' ? movePlacement(d.start, dx, dy) : resizePlacement(d.start, dx);
    setPlacements((all) => all.map((p) => (p.id === d.id ? next : p)));
  };

  const onUp = () => {
    drag.current = null;
  };

  return { place, deleteSelected, onDown, onMove, onUp };
}
