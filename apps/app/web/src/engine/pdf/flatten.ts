// The form's fields made part of their pages, each drawn as its widgets show it now, so that anything drawn
// over the pages afterwards lies above them in every reader. The form itself is removed; other annotations
// (links, comments) stay.
import {
  PDFArray,
  PDFDict,
  PDFName,
  PDFNumber,
  PDFRef,
  PDFStream,
  concatTransformationMatrix,
  drawObject,
  popGraphicsState,
  pushGraphicsState,
} from 'pdf-lib';
import type { PDFDocument, PDFObject, PDFPage } from 'pdf-lib';

const HIDDEN = 1 << 1;
const NO_VIEW = 1 << 5;

type Matrix = [number, number, number, number, number, number];

function numbers(value: PDFObject | undefined, count: number): number[] | undefined {
  if (!(value instanceof PDFArray) || value.size() !== count) return undefined;
  const out: number[] = [];
  for (let i = 0; i < count; i++) {
    const n = value.get(i);
    if (!(n instanceof PDFNumber)) return undefined;
    out.push(n.asNumber());
  }
  return out;
}

const apply = ([a, b, c, d, e, f]: Matrix, x: number, y: number): [number, number] => [
  a * x + c * y + e,
  b * x + d * y + f,
];

/**
 * Where a widget's appearance goes on the page: its bounding box, transformed by its own matrix, is fitted to
 * the widget's rectangle (the placement every reader uses).
 */
export function placement(rect: number[], bbox: number[], matrix: Matrix): Matrix | undefined {
  const [rx0 = 0, ry0 = 0, rx1 = 0, ry1 = 0] = rect;
  const [bx0 = 0, by0 = 0, bx1 = 0, by1 = 0] = bbox;
  const corners = [apply(matrix, bx0, by0), apply(matrix, bx1, by0), apply(matrix, bx0, by1), apply(matrix, bx1, by1)];
  const xs = corners.map(([x]) => x);
  const ys = corners.map(([, y]) => y);
  const [x0, x1, y0, y1] = [Math.min(...xs), Math.max(...xs), Math.min(...ys), Math.max(...ys)];
  if (x1 - x0 <= 0 || y1 - y0 <= 0) return undefined;
  const left = Math.min(rx0, rx1);
  const bottom = Math.min(ry0, ry1);
  const sx = Math.abs(rx1 - rx0) / (x1 - x0);
  const sy = Math.abs(ry1 - ry0) / (y1 - y0);
  return [sx, 0, 0, sy, left - sx * x0, bottom - sy * y0];
}

// The appearance a reader shows for the widget now: its normal look, or of a box the look of its state.
function shownAppearance(doc: PDFDocument, widget: PDFDict): PDFRef | PDFStream | undefined {
  const ap = widget.lookup(PDFName.of('AP'));
  if (!(ap instanceof PDFDict)) return undefined;
  const normalEntry = ap.get(PDFName.of('N'));
  const normal = doc.context.lookup(normalEntry);
  if (normal instanceof PDFStream) return normalEntry instanceof PDFRef ? normalEntry : normal;
  if (!(normal instanceof PDFDict)) return undefined;
  const state = widget.lookup(PDFName.of('AS'));
  if (!(state instanceof PDFName)) return undefined;
  const entry = normal.get(state);
  const stream = doc.context.lookup(entry);
  if (!(stream instanceof PDFStream)) return undefined;
  return entry instanceof PDFRef ? entry : stream;
}

function drawWidget(doc: PDFDocument, page: PDFPage, widget: PDFDict): void {
  const flags = widget.lookup(PDFName.of('F'));
  if (flags instanceof PDFNumber && (flags.asNumber() & (HIDDEN | NO_VIEW)) !== 0) return;
  const appearance = shownAppearance(doc, widget);
  if (appearance === undefined) return;
  const stream = doc.context.lookup(appearance);
  if (!(stream instanceof PDFStream)) return;
  const rect = numbers(widget.lookup(PDFName.of('Rect')), 4);
  const bbox = numbers(stream.dict.lookup(PDFName.of('BBox')), 4);
  if (rect === undefined || bbox === undefined) return;
  const matrix = (numbers(stream.dict.lookup(PDFName.of('Matrix')), 6) ?? [1, 0, 0, 1, 0, 0]) as Matrix;
  const at = placement(rect, bbox, matrix);
  if (at === undefined) return;
  const ref = appearance instanceof PDFRef ? appearance : doc.context.register(appearance);
  const name = page.node.newXObject('FlatWidget', ref);
  page.pushOperators(pushGraphicsState(), concatTransformationMatrix(...at), drawObject(name), popGraphicsState());
}

/** Draws every form widget into its page and removes the widgets and the form. */
export function flattenFields(doc: PDFDocument): void {
  if (doc.catalog.getAcroForm() === undefined) return;
  const annotsKey = PDFName.of('Annots');
  for (const page of doc.getPages()) {
    const annots = page.node.lookup(annotsKey);
    if (!(annots instanceof PDFArray)) continue;
    const kept: PDFObject[] = [];
    for (let i = 0; i < annots.size(); i++) {
      const entry = annots.get(i);
      const annot = doc.context.lookup(entry);
      if (annot instanceof PDFDict && annot.lookup(PDFName.of('Subtype')) === PDFName.of('Widget')) {
        drawWidget(doc, page, annot);
      } else {
        kept.push(entry);
      }
    }
    if (kept.length > 0) page.node.set(annotsKey, doc.context.obj(kept));
    else page.node.delete(annotsKey);
  }
  doc.catalog.delete(PDFName.of('AcroForm'));
}
