// Where a field's widgets lie: their page among the document's pages and their rectangle in PDF units.
import type { PDFDocument, PDFField } from 'pdf-lib';

import type { Rect } from './images';

export interface WidgetPlace {
  /** Index of the widget's page among the document's pages; −1 when it names none that is there. */
  page: number;
  rect: Rect;
}

export function widgetPlaces(doc: PDFDocument, field: PDFField): WidgetPlace[] {
  const pages = doc.getPages();
  return field.acroField.getWidgets().map((widget) => {
    const ref = widget.P();
    const page = ref === undefined ? -1 : pages.findIndex((p) => p.ref === ref || p.ref.toString() === ref.toString());
    let rect: Rect = { x: 0, y: 0, width: 0, height: 0 };
    try {
      rect = widget.getRectangle();
    } catch {
      // a widget without a rectangle: zeros
    }
    return { page, rect };
  });
}
