// What "Done" stamps: one overlay per page that has ink or a placed image, in page order, each the size of its
// ink (the page as drawn) and carrying that page's images by source, to be loaded before they are drawn.
import type { OverlayImage } from './overlay-draw';
import { pagesToFlatten, placementsOn, type Placement } from './sign-pad-state';

export interface FlatPage<Ink> {
  index: number;
  width: number;
  height: number;
  ink: Ink | null;
  images: OverlayImage<string>[];
}

/** A page with no stored ink takes `pageSize`, the size of the page shown now. */
export function flatten<Ink extends { width: number; height: number }>(
  inks: ReadonlyMap<number, Ink>,
  placements: readonly Placement[],
  pageCount: number,
  pageSize: { width: number; height: number },
): FlatPage<Ink>[] {
  return pagesToFlatten(inks.keys(), placements, pageCount).map((index) => {
    const ink = inks.get(index) ?? null;
    return {
      index,
      width: ink?.width ?? pageSize.width,
      height: ink?.height ?? pageSize.height,
      ink,
      images: placementsOn(placements, index).map((p) => ({ image: p.src, x: p.x, y: p.y, w: p.w, h: p.h })),
    };
  });
}
