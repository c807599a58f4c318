// Pages drawn and read with pdf.js: the preview, the sign pad's and live view's pages, their widgets and text.
import type { PdfBytes } from '../pdf-bytes';
import { pdfjs, withPdfJs } from '../pdfjs';
import type { PdfJsPage } from '../pdfjs';

/** What the engine needs of a canvas; a canvas without a 2D context is sized but left undrawn. */
export interface PdfCanvas {
  width: number;
  height: number;
  getContext(contextId: '2d'): CanvasRenderingContext2D | null;
}

export interface RenderedPage {
  width: number;
  height: number;
  numPages: number;
}

export type WidgetKind = 'text' | 'radio' | 'check' | 'dropdown';

/** What one widget's field shows and takes, however it was read. */
export interface WidgetValue {
  name: string;
  kind: WidgetKind;
  value: string;
  /** Choice widgets: each option's display value, else its export value. */
  options?: string[];
  /** Choice widgets: each option's export value, the value the field holds when that option is chosen. */
  optionValues?: string[];
  /** Radio widgets: the export value this button stands for. */
  optionValue?: string;
}

export interface PageWidget extends WidgetValue {
  /** Text widgets without text that are drawn with a picture: the picture as a data URL. */
  image?: string;
  left: number;
  top: number;
  width: number;
  height: number;
}

export interface PageTextItem {
  page: number;
  x: number;
  y: number;
  w: number;
  h: number;
  s: string;
}

export const PREVIEW_SCALE = 1.2;
export const DEFAULT_PAGE_SCALE = 1.3;
const MIN_FIT_SCALE = 0.5;
const MAX_FIT_SCALE = 2.5;
const MIN_WIDGET_PIXELS = 2;

/** Draws the page; an abort of `signal` cancels the drawing, which then rejects. */
export async function draw(
  page: PdfJsPage,
  canvas: PdfCanvas,
  scale: number,
  annotations: boolean,
  signal?: AbortSignal,
) {
  const viewport = page.getViewport({ scale });
  canvas.width = Math.floor(viewport.width);
  canvas.height = Math.floor(viewport.height);
  const context = canvas.getContext('2d');
  if (context !== null) {
    signal?.throwIfAborted();
    const task = page.render({
      canvasContext: context,
      viewport,
      annotationMode: annotations ? pdfjs.AnnotationMode.ENABLE : pdfjs.AnnotationMode.DISABLE,
    });
    const cancel = () => task.cancel();
    signal?.addEventListener('abort', cancel);
    try {
      await task.promise;
    } finally {
      signal?.removeEventListener('abort', cancel);
    }
  }
  return viewport;
}

/** Page 1 at preview scale, form widgets with their stored appearances. */
export async function renderPreview(bytes: PdfBytes, canvas: PdfCanvas): Promise<void> {
  await withPdfJs(bytes, async (doc) => {
    await draw(await doc.getPage(1), canvas, PREVIEW_SCALE, true);
  });
}

export async function renderPage(
  bytes: PdfBytes,
  pageIndex: number,
  canvas: PdfCanvas,
  scale: number = DEFAULT_PAGE_SCALE,
): Promise<RenderedPage> {
  return withPdfJs(bytes, async (doc) => {
    const viewport = await draw(await doc.getPage(pageIndex + 1), canvas, scale, true);
    return { width: viewport.width, height: viewport.height, numPages: doc.numPages };
  });
}

/** The scale for a page `pageWidth` units wide shown `fitWidth` pixels wide, kept readable and bounded. */
export function fitScale(pageWidth: number, fitWidth: number | undefined, scale: number): number {
  if (fitWidth === undefined || !(fitWidth > 0) || !(pageWidth > 0)) return scale;
  return Math.min(MAX_FIT_SCALE, Math.max(MIN_FIT_SCALE, fitWidth / pageWidth));
}

/** The parts of a pdf.js widget annotation that the live view uses. */
export interface WidgetAnnotation {
  id?: string;
  subtype?: string;
  fieldName?: string;
  fieldType?: string;
  hidden?: boolean;
  checkBox?: boolean;
  radioButton?: boolean;
  pushButton?: boolean;
  rect?: number[];
  fieldValue?: unknown;
  exportValue?: unknown;
  buttonValue?: unknown;
  options?: Array<{ exportValue?: unknown; displayValue?: unknown }>;
}

/** A widget as the renderer reads it; push buttons and signatures take no value and give none. */
export function pageWidget(a: WidgetAnnotation, toCanvas: (rect: number[]) => number[]): PageWidget | null {
  if (a.subtype !== 'Widget' || !a.fieldName || a.hidden === true || !Array.isArray(a.rect)) return null;
  if (a.fieldType === 'Sig' || (a.fieldType === 'Btn' && a.checkBox !== true && a.radioButton !== true)) return null;
  const [x1 = 0, y1 = 0, x2 = 0, y2 = 0] = toCanvas(a.rect);
  const width = Math.abs(x2 - x1);
  const height = Math.abs(y2 - y1);
  if (width < MIN_WIDGET_PIXELS || height < MIN_WIDGET_PIXELS) return null;
  const kind: WidgetKind =
    a.fieldType === 'Btn' ? (a.checkBox === true ? 'check' : 'radio') : a.fieldType === 'Ch' ? 'dropdown' : 'text';
  const widget: PageWidget = {
    name: a.fieldName,
    kind,
    // A check box is on when its value is its own on-state, whatever that state is called.
    value: kind === 'check' ? (isOn(a) ? 'Yes' : 'Off') : textOf(a.fieldValue),
    left: Math.min(x1, x2),
    top: Math.min(y1, y2),
    width,
    height,
  };
  if (kind === 'dropdown') {
    const options = a.options ?? [];
    widget.options = options.map((o) => nonEmptyText(o.displayValue) ?? nonEmptyText(o.exportValue) ?? '');
    widget.optionValues = options.map((o) => nonEmptyText(o.exportValue) ?? nonEmptyText(o.displayValue) ?? '');
  }
  if (kind === 'radio') widget.optionValue = textOf(a.buttonValue);
  return widget;
}

function isOn(a: WidgetAnnotation): boolean {
  const value = textOf(a.fieldValue);
  return value !== '' && value !== 'Off' && value === textOf(a.exportValue);
}

function textOf(value: unknown): string {
  if (typeof value === 'string') return value;
  if (value === null || value === undefined) return '';
  return String(value);
}

function nonEmptyText(value: unknown): string | undefined {
  return typeof value === 'string' && value !== '' ? value : undefined;
}

/** Every non-empty text run of every page (or of the `pages` given, 0-based), in page order, in PDF units. */
export async function pageTextItems(bytes: PdfBytes, pages?: ReadonlySet<number>): Promise<PageTextItem[]> {
  return withPdfJs(bytes, async (doc) => {
    const items: PageTextItem[] = [];
    for (let n = 1; n <= doc.numPages; n++) {
      if (pages !== undefined && !pages.has(n - 1)) continue;
      const content = await (await doc.getPage(n)).getTextContent();
      for (const item of content.items) {
        if (!('str' in item)) continue;
        const s = item.str.trim();
        if (s === '') continue;
        const t = item.transform as number[];
        items.push({ page: n - 1, x: t[4] ?? 0, y: t[5] ?? 0, w: item.width, h: item.height || 10, s });
      }
    }
    return items;
  });
}
