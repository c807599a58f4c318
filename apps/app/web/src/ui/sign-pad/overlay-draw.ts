// One page's flattened overlay: its ink with the page's placed images drawn over it. Shared by the window and
// the encoding workers so that both draw exactly the same picture.

export interface OverlayImage<Source> {
  image: Source;
  x: number;
  y: number;
  w: number;
  h: number;
}

export interface OverlayPage<Source> {
  width: number;
  height: number;
  ink: ImageData | null;
  images: readonly OverlayImage<Source>[];
}

type Drawable = CanvasImageSource;

interface Context2D {
  putImageData(data: ImageData, x: number, y: number): void;
  drawImage(image: Drawable, x: number, y: number, w: number, h: number): void;
}

export function drawOverlay(context: Context2D, page: OverlayPage<Drawable>): void {
  if (page.ink !== null) context.putImageData(page.ink, 0, 0);
  for (const p of page.images) context.drawImage(p.image, p.x, p.y, p.w, p.h);
}
