// A form held open while the live view shows it: one pdf.js document and one reading of its fields for the
// document's life, so a page turn or a zoom only draws that page (a protected form is not decrypted again), and
// a drawing that a newer one overtakes is cancelled.
import { ParseSpeeds } from 'pdf-lib';

import type { PdfBytes } from '../pdf-bytes';
import { openPdfJs } from '../pdfjs';
import type { PdfJsDocument } from '../pdfjs';
import { Drawings, quiet, release } from './held-document';
import { loadPdf } from './load';
import { READ_REFUSALS, underLock } from './protection';
import type { PdfLock } from './protection';
import { DEFAULT_PAGE_SCALE, draw, fitScale, pageWidget } from './render';
import type { PageWidget, PdfCanvas, RenderedPage, WidgetAnnotation } from './render';
import { widgetFields } from './widget-fields';
import type { WidgetField } from './widget-fields';

export type FormPage = RenderedPage & { fields: PageWidget[] };

export interface FormView {
  /**
   * The page without its widgets (the live view draws its own inputs), and where each widget lies. A newer
   * call cancels this one, which then rejects.
   */
  renderPage(pageIndex: number, canvas: PdfCanvas, scale?: number, fitWidth?: number): Promise<FormPage>;
  /** Releases the document; a render still going, and any later one, rejects. */
  close(): Promise<void>;
}

type Fields = Map<string, WidgetField> | undefined;
interface Source {
  fields: Fields;
  doc: Promise<PdfJsDocument>;
}

/**
 * Opens the form for the view. Each widget is named and valued by its field as the form's writer reads it,
 * found by the widget's object; when the writer cannot read the document, by what the renderer reads. An
 * owner-restricted document is read through `lock`, and then drawn from the same plain copy, so that its
 * objects are the ones the fields were read from.
 */
export function openFormView(bytes: PdfBytes, lock?: PdfLock): FormView {
  // The writer reads the fields while the renderer's worker parses the document.
  const original = quiet(openPdfJs(bytes));
  let source: Source | undefined;
  const settled: Promise<Source> = readWidgetFields(bytes, lock).then((read) => {
    const doc = read === undefined || read.document === bytes ? original : quiet(openPdfJs(read.document));
    source = { fields: read?.fields, doc };
    return source;
  });
  const drawings = new Drawings();
  let originalReleased = false;

  return {
    async renderPage(pageIndex, canvas, scale = DEFAULT_PAGE_SCALE, fitWidth) {
      const signal = drawings.begin();
      // Before the fields are read, the page is drawn from the document as given meanwhile.
      const known = source;
      const doc = known?.doc ?? original;
      let drawn = await drawFormPage(await doc, pageIndex, canvas, scale, fitWidth, signal);
      const { fields, doc: from } = known ?? (await settled);
      if (from !== doc) drawn = await drawFormPage(await from, pageIndex, canvas, scale, fitWidth, signal);
      const widgets = await pageFields(drawn.widgets, fields);
      signal.throwIfAborted();
      // The newest drawing has moved to the plain copy, and every later one starts there: the document as
      // given is no longer drawn from.
      if (from !== original && !originalReleased) {
        originalReleased = true;
        void release(original);
      }
      return { width: drawn.width, height: drawn.height, numPages: drawn.numPages, fields: widgets };
    },
    async close() {
      drawings.close();
      const { doc } = await settled;
      await Promise.all([release(original), release(doc)]);
    },
  };
}

/** The live view's page of a document opened for this one drawing. */
export async function renderFormPage(
  bytes: PdfBytes,
  pageIndex: number,
  canvas: PdfCanvas,
  scale: number = DEFAULT_PAGE_SCALE,
  fitWidth?: number,
  lock?: PdfLock,
): Promise<FormPage> {
  const view = openFormView(bytes, lock);
  try {
    return await view.renderPage(pageIndex, canvas, scale, fitWidth);
  } finally {
    await view.close();
  }
}

async function drawFormPage(
  doc: PdfJsDocument,
  pageIndex: number,
  canvas: PdfCanvas,
  scale: number,
  fitWidth: number | undefined,
  signal: AbortSignal,
) {
  const page = await doc.getPage(pageIndex + 1);
  signal.throwIfAborted();
  const used = fitScale(page.getViewport({ scale: 1 }).width, fitWidth, scale);
  const viewport = await draw(page, canvas, used, false, signal);
  let annotations: WidgetAnnotation[] = [];
  try {
    annotations = (await page.getAnnotations()) as WidgetAnnotation[];
  } catch {
    annotations = [];
  }
  const widgets: Array<{ annotation: WidgetAnnotation; widget: PageWidget }> = [];
  for (const annotation of annotations) {
    const widget = pageWidget(annotation, (rect) => viewport.convertToViewportRectangle(rect) as number[]);
    if (widget !== null) widgets.push({ annotation, widget });
  }
  return { width: viewport.width, height: viewport.height, numPages: doc.numPages, widgets };
}

async function pageFields(drawn: Array<{ annotation: WidgetAnnotation; widget: PageWidget }>, byWidget: Fields) {
  const fields: PageWidget[] = [];
  for (const { annotation, widget } of drawn) {
    if (byWidget === undefined) {
      fields.push(widget);
      continue;
    }
    const field = annotation.id === undefined ? undefined : byWidget.get(annotation.id);
    // A widget the writer knows no fillable field for would take edits that go nowhere.
    if (field !== undefined) fields.push(await withField(widget, field));
  }
  return fields;
}

/** The fields by widget, and the document they were read from (a plain copy of a protected one). */
async function readWidgetFields(
  bytes: PdfBytes,
  lock: PdfLock | undefined,
): Promise<{ fields: Map<string, WidgetField>; document: PdfBytes } | undefined> {
  try {
    return await underLock(bytes, lock, READ_REFUSALS, async (document) => ({
      // Read in one go: the parser's default pauses between batches of objects only add waiting here.
      fields: widgetFields(await loadPdf(document, { parseSpeed: ParseSpeeds.Fastest, updateMetadata: false })),
      document,
    }));
  } catch {
    return undefined;
  }
}

async function withField(widget: PageWidget, field: WidgetField): Promise<PageWidget> {
  const out: PageWidget = {
    name: field.name,
    kind: field.kind,
    value: field.value,
    left: widget.left,
    top: widget.top,
    width: widget.width,
    height: widget.height,
  };
  if (field.options !== undefined) out.options = field.options;
  if (field.optionValues !== undefined) out.optionValues = field.optionValues;
  if (field.optionValue !== undefined) out.optionValue = field.optionValue;
  const image = await field.picture?.();
  if (image !== undefined) out.image = image;
  return out;
}
