// The full-screen overlay where the user draws, types and places images on the form's pages, then flattens
// them into the PDF: one transparent PNG per page, drawn over the page by stampPages.
import { useCallback, useEffect, useState } from 'react';
import type { PointerEvent as ReactPointerEvent } from 'react';
import { flushSync } from 'react-dom';

import type { PageView } from '../../engine/pdf';
import { pdfEngine } from '../lazy-engine';
import { Pager } from '../page-canvas/Pager';
import { useHeldView } from '../page-canvas/useHeldView';
import { usePageCanvas } from '../page-canvas/usePageCanvas';
import { plainError } from '../plain-error';
import { useLatest } from '../use-latest';
import { flatten } from './flatten';
import { PlacementLayer } from './PlacementLayer';
import { placementsOn, startingStamp, toCanvasPoint, type PadStart, type Placement } from './sign-pad-state';
import { styles } from './styles';
import { type Stamp, type Tool, Toolbar } from './Toolbar';
import { type Typing, TypingBox } from './TypingBox';
import { useExport } from './useExport';
import { useInk } from './useInk';
import { usePlacements } from './usePlacements';

export type { Stamp } from './Toolbar';

export interface SignPadProps {
  pdfBytes: Uint8Array | ArrayBuffer;
  stamps: readonly Stamp[];
  onExport: (bytes: Uint8Array) => void;
  onClose: () => void;
  /** The tool in hand when the pad opens, or the kind of stamp to place; the pen when not given. */
  start?: PadStart;
}

const PAGE_SCALE = 1.3;

const openPages = async (bytes: Uint8Array | ArrayBuffer): Promise<PageView> => (await pdfEngine()).openPageView(bytes);

export function SignPad({ pdfBytes, stamps, onExport, onClose, start = 'pen' }: SignPadProps) {
  const [tool, setTool] = useState<Tool>(start === 'text' ? 'text' : 'pen');
  const [colour, setColour] = useState('#0b1f66');
  const [size, setSize] = useState(4);
  const [pendingStamp, setPendingStamp] = useState<string | null>(() => startingStamp(stamps, start)?.src ?? null);
  // The text being typed in the page, at the point clicked (canvas pixels), before it is drawn into the ink.
  const [typing, setTyping] = useState<Typing | null>(null);
  // The box being typed in now; a box already put down (by Enter, then by its blur) is not drawn twice.
  const latestTyping = useLatest(typing);
  const [page, setPage] = useState(0);
  const [pageCount, setPageCount] = useState(1);
  const [pageSize, setPageSize] = useState({ width: 0, height: 0 });
  const [placements, setPlacements] = useState<Placement[]>([]);
  const [selected, setSelected] = useState<number | null>(null);
  const [status, setStatus] = useState(() =>
    (start === 'signature' || start === 'image') && stamps.length === 0
      ? 'Your vault has no image to place yet. Add one on the Profile & Vault tab (“Add image”), or draw here with the pen.'
      : '',
  );

  // The latest values for handlers that outlive a render (window keys, image loads).
  const latest = useLatest({ page, placements, selected });
  const ink = useInk(latest);
  const placing = usePlacements({ canvas: ink.canvas, pushStep: ink.pushStep, setPlacements, setSelected, latest });
  const { host: pageHost, draw } = usePageCanvas();
  // One document for the pad's life: a page turn draws that page and cancels the one still being drawn.
  const pages = useHeldView(pdfBytes, openPages);
  const { exporting, done } = useExport({
    pdfBytes,
    pageCount,
    pages: () => {
      ink.keep();
      return flatten(ink.inks.current, placements, pageCount, pageSize);
    },
    setStatus,
    onExport,
  });

  // The ink layer takes the page's size (which clears it) and the page's stored ink.
  const { fit } = ink;
  const showPage = useCallback(
    async (index: number) => {
      try {
        const drawn = await draw(async (canvas) => (await pages()).renderPage(index, canvas, PAGE_SCALE));
        if (drawn === null) return;
        const { canvas, rendered } = drawn;
        canvas.className = 'sign-pad-page';
        canvas.dataset.page = String(index);
        // The frame takes the page's size in the task that puts the page on: committed later, the new page
        // would sit for a while in the old page's frame, off the place it then jumps to, and a stroke begun
        // there would miss the ink layer.
        flushSync(() => {
          setPageCount(rendered.numPages);
          setPageSize({ width: canvas.width, height: canvas.height });
        });
        drawn.show();
        fit(index, canvas.width, canvas.height);
      } catch (err) {
        setStatus(`Couldn’t show page ${index + 1}: ${plainError(err)}`);
      }
    },
    [pages, draw, fit],
  );

  useEffect(() => {
    void showPage(page);
  }, [page, showPage]);

  const goToPage = (index: number) => {
    if (index < 0 || index >= pageCount || index === page) return;
    ink.keep();
    setSelected(null);
    setPage(index);
  };

  const { undoStep } = ink;
  const undo = useCallback(() => {
    const entry = undoStep();
    if (entry === null) return;
    setPlacements(entry.placements.map((p) => ({ ...p })));
    setSelected(null);
    // A step of another page shows that page.
    if (entry.page !== latest.current.page) setPage(entry.page);
  }, [undoStep, latest]);

  const { deleteSelected } = placing;
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      // Keys typed into the text box are its own.
      if (event.target instanceof HTMLInputElement) return;
      if ((event.ctrlKey || event.metaKey) && event.key.toLowerCase() === 'z') {
        event.preventDefault();
        undo();
      } else if (event.key === 'Delete' || event.key === 'Backspace') {
        if (latest.current.selected === null) return;
        event.preventDefault();
        deleteSelected();
      }
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [undo, deleteSelected, latest]);

  const pointAt = (event: ReactPointerEvent<HTMLCanvasElement>) => {
    const canvas = event.currentTarget;
    return toCanvasPoint(event.clientX, event.clientY, canvas.getBoundingClientRect(), canvas);
  };

  const onInkDown = (event: ReactPointerEvent<HTMLCanvasElement>) => {
    const at = pointAt(event);
    if (pendingStamp !== null) {
      placing.place(pendingStamp, page, at);
      setPendingStamp(null);
      setTool('pen');
      return;
    }
    setSelected(null);
    if (ink.context() === null) return;
    if (tool === 'text') {
      // The press must not take the focus back from the box it opens.
      event.preventDefault();
      // A click elsewhere while typing puts down what was typed, then opens a box at the new point.
      if (typing !== null) commitText(typing);
      setTyping({ x: at.x, y: at.y, text: '' });
      return;
    }
    ink.pushStep();
    event.currentTarget.setPointerCapture(event.pointerId);
    ink.beginStroke(at, colour, size);
  };

  const commitText = (typed: Typing) => {
    if (latestTyping.current !== typed) return;
    latestTyping.current = null;
    setTyping(null);
    ink.writeText(typed.text, typed, colour, size);
  };

  const onInkMove = (event: ReactPointerEvent<HTMLCanvasElement>) => {
    if (ink.stroking()) ink.strokeTo(pointAt(event));
  };

  const clearPage = () => {
    ink.pushStep();
    ink.clear();
    setPlacements((all) => all.filter((p) => p.page !== page));
    setSelected(null);
  };

  const cursor = pendingStamp !== null ? 'copy' : tool === 'text' ? 'text' : 'crosshair';

  return (
    <div className="sign-pad" role="dialog" aria-label="Sign / annotate" style={styles.overlay}>
      <Toolbar
        tool={tool}
        pendingStamp={pendingStamp}
        colour={colour}
        size={size}
        stamps={stamps}
        hasSelection={selected !== null}
        exporting={exporting}
        onTool={(next) => {
          setTool(next);
          setPendingStamp(null);
        }}
        onColour={setColour}
        onSize={setSize}
        onStamp={setPendingStamp}
        onUndo={undo}
        onClearPage={clearPage}
        onDeleteSelected={deleteSelected}
        onDone={() => void done()}
        onClose={onClose}
      />
      {pendingStamp !== null && (
        <div style={styles.hint}>
          Click on the form to place the image — you can then drag it and resize it from the corner.
        </div>
      )}
      {status !== '' && (
        <div className="sign-pad-status" role="status" style={styles.status}>
          {status}
        </div>
      )}
      <div style={styles.scroller}>
        <div style={{ position: 'relative', width: pageSize.width, height: pageSize.height, margin: '0 auto' }}>
          <div ref={pageHost} style={{ position: 'absolute', inset: 0 }} />
          {typing !== null && (
            <TypingBox
              typing={typing}
              colour={colour}
              size={size}
              onChange={setTyping}
              onCommit={commitText}
              onCancel={() => setTyping(null)}
            />
          )}
          <canvas
            ref={ink.canvas}
            className="sign-pad-ink"
            style={{ position: 'absolute', left: 0, top: 0, cursor, touchAction: 'none' }}
            onPointerDown={onInkDown}
            onPointerMove={onInkMove}
            onPointerUp={ink.endStroke}
            onPointerCancel={ink.endStroke}
          />
          <PlacementLayer
            placements={placementsOn(placements, page)}
            selected={selected}
            onDown={placing.onDown}
            onMove={placing.onMove}
            onUp={placing.onUp}
          />
        </div>
      </div>
      <Pager
        page={page}
        pageCount={pageCount}
        onTurn={(step) => goToPage(page + step)}
        style={styles.pager}
        buttonStyle={styles.button}
      />
    </div>
  );
}
