// The full-screen overlay where the user draws, types and places images on the form's pages, then flattens
// them into the PDF: one transparent PNG per page, drawn over the page by stampPages.
import { useCallback, useEffect, useRef, useState } from 'react';
import type { CSSProperties, PointerEvent as ReactPointerEvent } from 'react';
import { flushSync } from 'react-dom';

import { pdfEngine } from '../pdf-engine';
import { pdfLock } from '../pdf-lock';
import { plainError } from '../plain-error';
import { colors } from '../style';
import type { OverlayPage } from './overlay-draw';
import { OverlayEncoder, createOverlayEncoder, spawnOverlayWorker } from './overlay-png';
import {
  clampPenSize,
  movePlacement,
  pagesToFlatten,
  placeImage,
  placementsOn,
  popUndo,
  pushUndo,
  resizePlacement,
  startingStamp,
  textBoxTop,
  textFont,
  textFontPx,
  toCanvasPoint,
  type PadStart,
  type Placement,
  type UndoEntry,
} from './sign-pad-state';
import { useLatest } from '../use-latest';

export interface Stamp {
  key: string;
  src: string;
}

export interface SignPadProps {
  pdfBytes: Uint8Array | ArrayBuffer;
  stamps: readonly Stamp[];
  onExport: (bytes: Uint8Array) => void;
  onClose: () => void;
  /** The tool in hand when the pad opens, or the kind of stamp to place; the pen when not given. */
  start?: PadStart;
}

type Tool = 'pen' | 'text';
type Ink = ImageData;

const PAGE_SCALE = 1.3;

function loadImage(src: string): Promise<HTMLImageElement> {
  return new Promise((resolve, reject) => {
    const image = new Image();
    image.onload = () => resolve(image);
    image.onerror = () => reject(new Error('the image could not be loaded'));
    image.src = src;
  });
}

export function SignPad({ pdfBytes, stamps, onExport, onClose, start = 'pen' }: SignPadProps) {
  const [tool, setTool] = useState<Tool>(start === 'text' ? 'text' : 'pen');
  const [colour, setColour] = useState('#0b1f66');
  const [size, setSize] = useState(4);
  const [pendingStamp, setPendingStamp] = useState<string | null>(() => startingStamp(stamps, start)?.src ?? null);
  // The text being typed in the page, at the point clicked (canvas pixels), before it is drawn into the ink.
  const [typing, setTyping] = useState<{ x: number; y: number; text: string } | null>(null);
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

  const pageHost = useRef<HTMLDivElement>(null);
  const inkCanvas = useRef<HTMLCanvasElement>(null);
  const inks = useRef(new Map<number, Ink>());
  const history = useRef<UndoEntry<Ink>[]>([]);
  const nextId = useRef(1);
  const stroke = useRef<{ x: number; y: number } | null>(null);
  const drag = useRef<{ id: number; mode: 'move' | 'resize'; x0: number; y0: number; start: Placement; ratio: number } | null>(
    null,
  );
  // The latest values for handlers that outlive a render (window keys, image loads).
  const latest = useLatest({ page, placements, selected });
  const renderToken = useRef(0);

  // These read only refs, so they stay the same across renders and the callbacks below can name them.
  const inkContext = useCallback(() => inkCanvas.current?.getContext('2d', { willReadFrequently: true }) ?? null, []);

  const currentInk = useCallback((): Ink | null => {
    const canvas = inkCanvas.current;
    const context = inkContext();
    if (canvas === null || context === null || canvas.width === 0 || canvas.height === 0) return null;
    return context.getImageData(0, 0, canvas.width, canvas.height);
  }, [inkContext]);

  const keepInk = useCallback(() => {
    const ink = currentInk();
    if (ink !== null) inks.current.set(latest.current.page, ink);
  }, [currentInk, latest]);

  const pushStep = useCallback(() => {
    history.current = pushUndo(history.current, {
      page: latest.current.page,
      ink: currentInk(),
      placements: latest.current.placements.map((p) => ({ ...p })),
    });
  }, [currentInk, latest]);

  // Draws page `index` into a fresh canvas and swaps it in, so that a render that is overtaken never draws over
  // a newer one; the ink layer takes the page's size (which clears it) and the page's stored ink.
  const showPage = useCallback(
    async (index: number) => {
      const token = ++renderToken.current;
      const canvas = document.createElement('canvas');
      try {
        const rendered = await (await pdfEngine()).renderPage(pdfBytes, index, canvas, PAGE_SCALE);
        if (token !== renderToken.current) return;
        canvas.className = 'sign-pad-page';
        canvas.dataset.page = String(index);
        // The frame takes the page's size in the task that puts the page on: committed later, the new page
        // would sit for a while in the old page's frame, off the place it then jumps to, and a stroke begun
        // there would miss the ink layer.
        flushSync(() => {
          setPageCount(rendered.numPages);
          setPageSize({ width: canvas.width, height: canvas.height });
        });
        pageHost.current?.replaceChildren(canvas);
        const ink = inkCanvas.current;
        if (ink !== null) {
          ink.width = canvas.width;
          ink.height = canvas.height;
          const stored = inks.current.get(index);
          if (stored !== undefined) inkContext()?.putImageData(stored, 0, 0);
        }
      } catch (err) {
        if (token === renderToken.current) setStatus(`Couldn’t show page ${index + 1}: ${plainError(err)}`);
      }
    },
    [pdfBytes, inkContext],
  );

  useEffect(() => {
    void showPage(page);
  }, [page, showPage]);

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

  const goToPage = (index: number) => {
    if (index < 0 || index >= pageCount || index === page) return;
    keepInk();
    setSelected(null);
    setPage(index);
  };

  const undo = useCallback(() => {
    const popped = popUndo(history.current);
    if (popped === null) return;
    history.current = popped.rest;
    const { entry } = popped;
    const restore = () => {
      const canvas = inkCanvas.current;
      const context = inkContext();
      if (canvas !== null && context !== null) {
        context.clearRect(0, 0, canvas.width, canvas.height);
        if (entry.ink !== null) context.putImageData(entry.ink, 0, 0);
      }
      const ink = currentInk();
      if (ink !== null) inks.current.set(entry.page, ink);
    };
    setPlacements(entry.placements.map((p) => ({ ...p })));
    setSelected(null);
    if (entry.page === latest.current.page) {
      restore();
    } else {
      // The step belongs to another page: its ink goes back there, and that page is shown.
      keepInk();
      if (entry.ink !== null) inks.current.set(entry.page, entry.ink);
      else inks.current.delete(entry.page);
      setPage(entry.page);
    }
  }, [currentInk, inkContext, keepInk, latest]);

  const deleteSelected = useCallback(() => {
    const id = latest.current.selected;
    if (id === null) return;
    pushStep();
    setPlacements((all) => all.filter((p) => p.id !== id));
    setSelected(null);
  }, [latest, pushStep]);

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
      const src = pendingStamp;
      const onPage = page;
      pushStep();
      setPendingStamp(null);
      setTool('pen');
      loadImage(src).then(
        (image) => {
          const placed = placeImage({ id: nextId.current++, page: onPage, src, x: at.x, y: at.y }, image.naturalWidth, image.naturalHeight);
          setPlacements((all) => [...all, placed]);
          setSelected(placed.id);
        },
        () => {
          // A stamp that cannot be loaded places nothing.
        },
      );
      return;
    }
    setSelected(null);
    const context = inkContext();
    if (context === null) return;
    if (tool === 'text') {
      // The press must not take the focus back from the box it opens.
      event.preventDefault();
      // A click elsewhere while typing puts down what was typed, then opens a box at the new point.
      if (typing !== null) commitText(typing);
      setTyping({ x: at.x, y: at.y, text: '' });
      return;
    }
    pushStep();
    event.currentTarget.setPointerCapture(event.pointerId);
    context.strokeStyle = colour;
    context.lineWidth = size;
    context.lineCap = 'round';
    context.lineJoin = 'round';
    stroke.current = at;
  };

  // Typed text is drawn with its baseline at the point clicked, as on a line of the form.
  const commitText = (typed: { x: number; y: number; text: string }) => {
    if (latestTyping.current !== typed) return;
    latestTyping.current = null;
    setTyping(null);
    const context = inkContext();
    if (typed.text.trim() === '' || context === null) return;
    pushStep();
    context.fillStyle = colour;
    context.font = textFont(size);
    context.textBaseline = 'alphabetic';
    context.fillText(typed.text, typed.x, typed.y);
    keepInk();
  };

  const onInkMove = (event: ReactPointerEvent<HTMLCanvasElement>) => {
    const last = stroke.current;
    const context = inkContext();
    if (last === null || context === null) return;
    const at = pointAt(event);
    context.beginPath();
    context.moveTo(last.x, last.y);
    context.lineTo(at.x, at.y);
    context.stroke();
    stroke.current = at;
  };

  const onInkUp = () => {
    if (stroke.current === null) return;
    stroke.current = null;
    keepInk();
  };

  const onPlacementDown = (event: ReactPointerEvent<HTMLElement>, placement: Placement, mode: 'move' | 'resize') => {
    event.stopPropagation();
    event.preventDefault();
    const canvas = inkCanvas.current;
    const shown = canvas?.getBoundingClientRect();
    const ratio = canvas !== null && shown !== undefined && shown.width > 0 ? canvas.width / shown.width : 1;
    setSelected(placement.id);
    event.currentTarget.setPointerCapture(event.pointerId);
    pushStep();
    drag.current = { id: placement.id, mode, x0: event.clientX, y0: event.clientY, start: placement, ratio };
  };

  const onPlacementMove = (event: ReactPointerEvent<HTMLElement>) => {
    const d = drag.current;
    if (d === null) return;
    const dx = (event.clientX - d.x0) * d.ratio;
    const dy = (event.clientY - d.y0) * d.ratio;
    const next = d.mode === 'move' ? movePlacement(d.start, dx, dy) : resizePlacement(d.start, dx);
    setPlacements((all) => all.map((p) => (p.id === d.id ? next : p)));
  };

  const onPlacementUp = () => {
    drag.current = null;
  };

  const clearPage = () => {
    pushStep();
    const canvas = inkCanvas.current;
    if (canvas !== null) inkContext()?.clearRect(0, 0, canvas.width, canvas.height);
    keepInk();
    setPlacements((all) => all.filter((p) => p.page !== page));
    setSelected(null);
  };

  // One flattening at a time: a double click on "Done" saves one signed copy.
  const flattening = useRef(false);
  const [exporting, setExporting] = useState(false);

  const done = async () => {
    if (flattening.current) return;
    flattening.current = true;
    setExporting(true);
    setStatus('Flattening your annotations into the PDF…');
    keepInk();
    try {
      const pages: [number, OverlayPage<HTMLImageElement>][] = [];
      for (const index of pagesToFlatten(inks.current.keys(), placements, pageCount)) {
        const ink = inks.current.get(index) ?? null;
        const images = [];
        for (const p of placementsOn(placements, index)) images.push({ image: await loadImage(p.src), x: p.x, y: p.y, w: p.w, h: p.h });
        pages.push([index, { width: ink?.width ?? pageSize.width, height: ink?.height ?? pageSize.height, ink, images }]);
      }
      // The pages are encoded side by side (each takes tens of milliseconds).
      const encoder = overlayEncoder.current ?? new OverlayEncoder(spawnOverlayWorker, 0);
      const encoded = await Promise.all(pages.map(async ([index, page]) => [String(index), (await encoder.encode(page)).url]));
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

  const active = (on: boolean): CSSProperties =>
    on ? { ...styles.button, border: `2px solid ${colors.accent}`, background: '#e6f4f1' } : styles.button;
  const cursor = pendingStamp !== null ? 'copy' : tool === 'text' ? 'text' : 'crosshair';

  return (
    <div className="sign-pad" role="dialog" aria-label="Sign / annotate" style={styles.overlay}>
      <div className="sign-pad-toolbar" style={styles.toolbar}>
        <strong style={{ marginRight: 8 }}>Sign / annotate</strong>
        <button
          type="button"
          data-tool="pen"
          style={active(tool === 'pen' && pendingStamp === null)}
          onClick={() => {
            setTool('pen');
            setPendingStamp(null);
          }}
        >
          ✒︎ Pen
        </button>
        <button
          type="button"
          data-tool="text"
          style={active(tool === 'text' && pendingStamp === null)}
          onClick={() => {
            setTool('text');
            setPendingStamp(null);
          }}
        >
          🅣 Text
        </button>
        <label style={styles.nowrap}>
          Color <input type="color" value={colour} onChange={(e) => setColour(e.target.value)} />
        </label>
        <label style={styles.nowrap}>
          Size{' '}
          <input
            type="range"
            style={{ width: 64 }}
            min={1}
            max={24}
            value={size}
            onChange={(e) => setSize(clampPenSize(Number(e.target.value)))}
          />{' '}
          <span>{size}</span>
        </label>
        {stamps.length > 0 && (
          <span style={styles.stamps}>
            Stamp:
            {stamps.map((stamp) => (
              <button
                key={stamp.key}
                type="button"
                title={stamp.key}
                data-stamp={stamp.key}
                style={active(pendingStamp === stamp.src)}
                onClick={() => setPendingStamp(stamp.src)}
              >
                <img src={stamp.src} alt="" style={{ height: 22, verticalAlign: 'middle' }} /> {stamp.key}
              </button>
            ))}
          </span>
        )}
        <span style={{ flex: 1 }} />
        <button type="button" style={styles.button} onClick={undo}>
          ↶ Undo
        </button>
        <button type="button" style={styles.button} onClick={clearPage}>
          Clear page
        </button>
        {selected !== null && (
          <button type="button" style={styles.button} onClick={deleteSelected}>
            🗑 Delete image
          </button>
        )}
        <button
          type="button"
          data-action="done"
          disabled={exporting}
          style={{ ...styles.button, fontWeight: 700, background: colors.accent, borderColor: colors.accent, color: '#fff', opacity: exporting ? 0.5 : 1 }}
          onClick={() => void done()}
        >
          Done — flatten & save
        </button>
        <button type="button" style={styles.button} onClick={onClose}>
          Cancel
        </button>
      </div>
      {pendingStamp !== null && (
        <div style={styles.hint}>Click on the form to place the image — you can then drag it and resize it from the corner.</div>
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
            <input
              className="sign-pad-text"
              aria-label="Text to place on the form"
              placeholder="Type, then press Enter"
              dir="auto"
              ref={(box) => box?.focus()}
              value={typing.text}
              onChange={(e) => setTyping({ ...typing, text: e.target.value })}
              onKeyDown={(e) => {
                if (e.key === 'Enter') commitText(typing);
                else if (e.key === 'Escape') setTyping(null);
              }}
              onBlur={() => commitText(typing)}
              style={{
                position: 'absolute',
                zIndex: 2,
                left: typing.x,
                top: textBoxTop(typing.y, size),
                minWidth: 160,
                font: textFont(size),
                lineHeight: 1,
                height: textFontPx(size) * 1.25,
                color: colour,
                padding: 0,
                border: `1px dashed ${colors.accent}`,
                background: 'rgba(255,255,255,0.8)',
                outline: 'none',
              }}
            />
          )}
          <canvas
            ref={inkCanvas}
            className="sign-pad-ink"
            style={{ position: 'absolute', left: 0, top: 0, cursor, touchAction: 'none' }}
            onPointerDown={onInkDown}
            onPointerMove={onInkMove}
            onPointerUp={onInkUp}
            onPointerCancel={onInkUp}
          />
          {placementsOn(placements, page).map((p) => (
            <div
              key={p.id}
              className="sign-pad-placement"
              data-placement={p.id}
              style={{
                position: 'absolute',
                left: p.x,
                top: p.y,
                width: p.w,
                height: p.h,
                outline: selected === p.id ? `2px dashed ${colors.accent}` : 'none',
                cursor: 'move',
                touchAction: 'none',
              }}
              onPointerDown={(e) => onPlacementDown(e, p, 'move')}
              onPointerMove={onPlacementMove}
              onPointerUp={onPlacementUp}
            >
              <img src={p.src} alt="" draggable={false} style={{ width: '100%', height: '100%', display: 'block' }} />
              {selected === p.id && (
                <div
                  className="sign-pad-handle"
                  style={styles.handle}
                  onPointerDown={(e) => onPlacementDown(e, p, 'resize')}
                  onPointerMove={onPlacementMove}
                  onPointerUp={onPlacementUp}
                />
              )}
            </div>
          ))}
        </div>
      </div>
      {pageCount > 1 && (
        <div style={styles.pager}>
          <button type="button" style={styles.button} disabled={page === 0} onClick={() => goToPage(page - 1)}>
            ‹ Prev
          </button>
          <span>
            Page {page + 1} / {pageCount}
          </span>
          <button type="button" style={styles.button} disabled={page >= pageCount - 1} onClick={() => goToPage(page + 1)}>
            Next ›
          </button>
        </div>
      )}
    </div>
  );
}

const styles = {
  overlay: {
    position: 'fixed',
    inset: 0,
    zIndex: 50,
    display: 'flex',
    flexDirection: 'column',
    background: '#f4f6f8',
  },
  toolbar: {
    display: 'flex',
    flexWrap: 'wrap',
    alignItems: 'center',
    gap: 5,
    padding: '8px 8px',
    background: '#fff',
    borderBottom: '1px solid #d8dee4',
  },
  stamps: { display: 'inline-flex', flexWrap: 'wrap', alignItems: 'center', gap: 6 },
  button: {
    font: 'inherit',
    fontSize: 13,
    padding: '4px 7px',
    borderRadius: 8,
    border: '2px solid #d8dee4',
    background: '#fff',
    color: '#101a20',
    cursor: 'pointer',
    whiteSpace: 'nowrap',
  },
  nowrap: { whiteSpace: 'nowrap', display: 'inline-flex', alignItems: 'center', gap: 4 },
  hint: { padding: '6px 14px', background: '#e6f4f1', color: '#134e4a' },
  status: { padding: '6px 14px', color: '#1f2937' },
  scroller: { flex: 1, overflow: 'auto', padding: 16 },
  handle: {
    position: 'absolute',
    right: -7,
    bottom: -7,
    width: 14,
    height: 14,
    background: colors.accent,
    cursor: 'nwse-resize',
  },
  pager: { display: 'flex', justifyContent: 'center', alignItems: 'center', gap: 12, padding: 10, background: '#fff' },
} satisfies Record<string, CSSProperties>;
