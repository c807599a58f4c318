// The sign pad's state changes that need no canvas: placements, undo history, text size, pointer mapping.

/** A placed image, in canvas pixels of its page. */
export interface Placement {
  id: number;
  page: number;
  src: string;
  x: number;
  y: number;
  w: number;
  h: number;
}

/** One undo step: the page it was taken on, that page's ink at the time (null: none yet) and every placement. */
export interface UndoEntry<Ink> {
  page: number;
  ink: Ink | null;
  placements: readonly Placement[];
}

export const UNDO_LIMIT = 40;
export const PLACED_WIDTH = 180;
export const PLACED_MIN_HEIGHT = 40;
export const RESIZE_MIN_WIDTH = 24;
export const RESIZE_MIN_HEIGHT = 16;
export const PEN_MIN = 1;
export const PEN_MAX = 24;

/** The history with `entry` pushed; beyond the limit the oldest entries go first. */
export function pushUndo<Ink>(history: readonly UndoEntry<Ink>[], entry: UndoEntry<Ink>): UndoEntry<Ink>[] {
  const next = [...history, entry];
  return next.length > UNDO_LIMIT ? next.slice(next.length - UNDO_LIMIT) : next;
}

/** The latest entry and the history without it; null when there is nothing to undo. */
export function popUndo<Ink>(
  history: readonly UndoEntry<Ink>[],
): { entry: UndoEntry<Ink>; rest: UndoEntry<Ink>[] } | null {
  const entry = history[history.length - 1];
  return entry === undefined ? null : { entry, rest: history.slice(0, -1) };
}

/** A new image placement centred on (x, y): 180 wide, in the image's proportions, never under 40 high. */
export function placeImage(
  at: { id: number; page: number; src: string; x: number; y: number },
  imageWidth: number,
  imageHeight: number,
): Placement {
  const ratio = imageWidth > 0 && imageHeight > 0 ? imageHeight / imageWidth : 0;
  const h = Math.max(PLACED_MIN_HEIGHT, PLACED_WIDTH * ratio);
  return { id: at.id, page: at.page, src: at.src, x: at.x - PLACED_WIDTH / 2, y: at.y - h / 2, w: PLACED_WIDTH, h };
}

export function movePlacement(start: Placement, dx: number, dy: number): Placement {
  return { ...start, x: start.x + dx, y: start.y + dy };
}

/** Dragging the lower-right handle by dx: the upper-left corner stays, proportions are kept, within minimums. */
export function resizePlacement(start: Placement, dx: number): Placement {
  const w = Math.max(RESIZE_MIN_WIDTH, start.w + dx);
  const h = Math.max(RESIZE_MIN_HEIGHT, start.w > 0 ? (start.h * w) / start.w : start.h);
  return { ...start, w, h };
}

/** Typed text is drawn in proportion to the pen size, never below 11 pixels. */
export function textFontPx(size: number): number {
  return Math.max(11, size * 4.5);
}

export function textFont(size: number): string {
  return `${textFontPx(size)}px system-ui, sans-serif`;
}

export function clampPenSize(size: number): number {
  return Number.isFinite(size) ? Math.min(PEN_MAX, Math.max(PEN_MIN, Math.round(size))) : PEN_MIN;
}

/** A pointer position on screen as canvas pixels (the canvas may be shown at another size than its pixels). */
export function toCanvasPoint(
  clientX: number,
  clientY: number,
  rect: { left: number; top: number; width: number; height: number },
  canvas: { width: number; height: number },
): { x: number; y: number } {
  const sx = rect.width > 0 ? canvas.width / rect.width : 1;
  const sy = rect.height > 0 ? canvas.height / rect.height : 1;
  return { x: (clientX - rect.left) * sx, y: (clientY - rect.top) * sy };
}

export function placementsOn(placements: readonly Placement[], page: number): Placement[] {
  return placements.filter((p) => p.page === page);
}

/** Pages that get an overlay at export: every page with stored ink or with a placement, in page order. */
export function pagesToFlatten(
  inkPages: Iterable<number>,
  placements: readonly Placement[],
  pageCount: number,
): number[] {
  const wanted = new Set<number>([...inkPages, ...placements.map((p) => p.page)]);
  return [...wanted].filter((p) => p >= 0 && p < pageCount).sort((a, b) => a - b);
}

/** What the pad opens with: a tool, or a stamp of the kind that was asked for. */
export type PadStart = 'pen' | 'text' | 'signature' | 'image';

const SIGNATURE_KEY = /sign/i;

/**
 * The stamp that "Signature" or "Image" puts in hand: the first whose key names a signature, or the first that
 * does not; any stamp when the vault has only the other kind. Null for the tools, or when there is no stamp.
 */
export function startingStamp<S extends { key: string }>(stamps: readonly S[], start: PadStart): S | null {
  if (start === 'pen' || start === 'text') return null;
  const wanted = stamps.find((stamp) => SIGNATURE_KEY.test(stamp.key) === (start === 'signature'));
  return wanted ?? stamps[0] ?? null;
}

/** The text box's position over the page: its baseline, where the text is drawn, sits at the click. */
export function textBoxTop(clickY: number, size: number): number {
  return clickY - textFontPx(size);
}
