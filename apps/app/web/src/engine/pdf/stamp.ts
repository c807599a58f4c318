// Per-page PNG overlays (signatures, ink) drawn into the pages, upright as each page is displayed.
import { degrees } from 'pdf-lib';

import type { PdfBytes } from '../pdf-bytes';
import { appearanceFinisher } from './finish';
import { flattenFields } from './flatten';
import { dataUrlBytes, isPngDataUrl } from './images';
import { loadPdf } from './load';
import { plainError } from './open-errors';
import { FILL_FORBIDDEN_ERROR, underLock } from './protection';
import type { PdfLock, Refusals } from './protection';

export const ENCRYPTED_STAMP_ERROR = "This PDF is encrypted, so it can't be annotated or signed here.";
export const UNREADABLE_OVERLAY_ERROR = 'The marks for a page could not be read, so the signed copy was not made.';

// Writing plain content into an encrypted file gives a document no viewer can read: a protected document is
// stamped on its plain copy, and only when its lock can give that copy its protection back.
const STAMP_REFUSALS: Refusals = {
  encrypted: ENCRYPTED_STAMP_ERROR,
  password: ENCRYPTED_STAMP_ERROR,
  forbidden: FILL_FORBIDDEN_ERROR,
};

/** Page index (decimal text) → PNG data URL. */
export type PageOverlays = ReadonlyMap<string, string> | Readonly<Record<string, string>>;

export interface Box {
  x: number;
  y: number;
  width: number;
  height: number;
}

export interface Placement {
  x: number;
  y: number;
  width: number;
  height: number;
  rotate: number;
}

/** The page rotation as a quarter turn in 0, 90, 180, 270. */
export function quarterTurn(angle: number): number {
  return (((Math.round(angle / 90) * 90) % 360) + 360) % 360;
}

/**
 * Where an overlay goes so that, drawn turned counter-clockwise about its lower-left corner, it covers the
 * visible box the right way up as the page is displayed.
 */
export function overlayPlacement(box: Box, angle: number): Placement {
  const { x, y, width: w, height: h } = box;
  switch (quarterTurn(angle)) {
    case 90:
      return { x: x + w, y, width: h, height: w, rotate: 90 };
    case 180:
      return { x: x + w, y: y + h, width: w, height: h, rotate: 180 };
    case 270:
      return { x, y: y + h, width: h, height: w, rotate: 270 };
    default:
      return { x, y, width: w, height: h, rotate: 0 };
  }
}

export async function stampPages(bytes: PdfBytes, overlays: PageOverlays, lock?: PdfLock): Promise<Uint8Array> {
  return underLock(bytes, lock, STAMP_REFUSALS, async (document, seal) => seal(await stamping(document, overlays)));
}

async function stamping(bytes: PdfBytes, overlays: PageOverlays): Promise<Uint8Array> {
  const doc = await loadPdf(bytes);
  // The marks go above the fields, as the pad showed them: the fields become part of the pages first.
  await appearanceFinisher(doc, true)();
  flattenFields(doc);
  const pages = doc.getPages();
  const entries = overlays instanceof Map ? [...overlays.entries()] : Object.entries(overlays);
  for (const [key, url] of entries) {
    const page = /^\d+$/.test(key) ? pages[Number(key)] : undefined;
    if (page === undefined || typeof url !== 'string' || url === '') continue;
    if (!isPngDataUrl(url)) continue;
    let image;
    try {
      image = await doc.embedPng(dataUrlBytes(url));
    } catch (err) {
      throw plainError(UNREADABLE_OVERLAY_ERROR, err);
    }
    const at = overlayPlacement(page.getCropBox(), page.getRotation().angle);
    page.drawImage(image, { x: at.x, y: at.y, width: at.width, height: at.height, rotate: degrees(at.rotate) });
  }
  return doc.save({ updateFieldAppearances: false });
}
